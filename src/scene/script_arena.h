#pragma once
// Memory for scripts: scripts made together (one scene file, one template) sit next to each other,
// in the order the frame loop visits them, instead of wherever the general heap puts them. Freed
// blocks are reused by later scripts of the same size and alignment. Every block honours the
// alignment asked for: up to kAlign from the chunks, above it from the aligned heap (not pooled).
// Owned by the engine; single-threaded.
//
// In AddressSanitizer builds a block that is free (never handed out, or given back) is poisoned,
// so a script used after its end is reported as it would be on the general heap.

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

// GCC and newer Clang say __SANITIZE_ADDRESS__; older Clang only answers __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define MUATAN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MUATAN_ADDRESS_SANITIZER 1
#endif
#endif

namespace muatan {

class SceneScript;

class ScriptArena {
 public:
  ScriptArena() = default;
  ScriptArena(const ScriptArena&) = delete;
  ScriptArena& operator=(const ScriptArena&) = delete;

  void* Allocate(size_t size, size_t align);
  // `size` and `align` as given to Allocate.
  void Free(void* block, size_t size, size_t align);

  static constexpr size_t kAlign = 64;
#if defined(MUATAN_ADDRESS_SANITIZER)
  static constexpr bool kPoisonsFreeBlocks = true;
#else
  static constexpr bool kPoisonsFreeBlocks = false;
#endif

 private:
  static constexpr size_t kChunk = 64 * 1024;
  static constexpr size_t kMinAlign = 16;
  static size_t Rounded(size_t size) { return (size + kMinAlign - 1) / kMinAlign * kMinAlign; }
  // Free lists by size and alignment: a block cut for a 16-byte aligned class may not suit a
  // 32-byte aligned one of the same size.
  static size_t PoolKey(size_t size, size_t align) { return Rounded(size) << 8 | align; }
  struct ChunkDelete {
    void operator()(std::byte* p) const;
  };
  std::vector<std::unique_ptr<std::byte[], ChunkDelete>> chunks_;
  std::byte* next_ = nullptr;
  std::byte* end_ = nullptr;
  std::unordered_map<size_t, std::vector<void*>> free_;
};

// Destroys a script and gives its memory back to the arena it came from.
struct ScriptDeleter {
  ScriptArena* arena = nullptr;
  size_t size = 0;
  size_t align = alignof(std::max_align_t);
  void operator()(SceneScript* script) const;
};
using ScriptPtr = std::unique_ptr<SceneScript, ScriptDeleter>;

}  // namespace muatan
