#pragma once
// Memory for scripts: scripts made together (one scene file, one template) sit next to each other,
// in the order the frame loop visits them, instead of wherever the general heap puts them. Freed
// blocks are reused by later scripts of the same size. Owned by the engine; single-threaded.

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

namespace muatan {

class SceneScript;

class ScriptArena {
 public:
  ScriptArena() = default;
  ScriptArena(const ScriptArena&) = delete;
  ScriptArena& operator=(const ScriptArena&) = delete;

  void* Allocate(size_t size, size_t align);
  void Free(void* block, size_t size);

 private:
  static constexpr size_t kChunk = 64 * 1024;
  static constexpr size_t kAlign = 64;
  static size_t Rounded(size_t size) { return (size + 15) / 16 * 16; }
  struct AlignedDelete {
    void operator()(std::byte* p) const { ::operator delete[](p, std::align_val_t(kAlign)); }
  };
  std::vector<std::unique_ptr<std::byte[], AlignedDelete>> chunks_;
  std::byte* next_ = nullptr;
  std::byte* end_ = nullptr;
  std::unordered_map<size_t, std::vector<void*>> free_;
};

// Destroys a script and gives its memory back to the arena it came from.
struct ScriptDeleter {
  ScriptArena* arena = nullptr;
  size_t size = 0;
  void operator()(SceneScript* script) const;
};
using ScriptPtr = std::unique_ptr<SceneScript, ScriptDeleter>;

}  // namespace muatan
