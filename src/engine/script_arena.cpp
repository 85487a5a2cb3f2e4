#include "engine/script_arena.h"

#include <new>

#include "engine/script.h"

namespace muatan {

void* ScriptArena::Allocate(size_t size, size_t align) {
  size = Rounded(size);
  if (align > kAlign) return ::operator new(size, std::align_val_t(align));
  if (auto it = free_.find(size); it != free_.end() && !it->second.empty()) {
    void* block = it->second.back();
    it->second.pop_back();
    return block;
  }
  if (size > kChunk) throw std::bad_alloc();
  auto misalign = reinterpret_cast<uintptr_t>(next_) % align;
  std::byte* at = next_ ? next_ + (misalign ? align - misalign : 0) : nullptr;
  if (!at || at + size > end_) {
    chunks_.emplace_back(new (std::align_val_t(kAlign)) std::byte[kChunk]);
    at = chunks_.back().get();
    end_ = at + kChunk;
  }
  next_ = at + size;
  return at;
}

void ScriptArena::Free(void* block, size_t size) { free_[Rounded(size)].push_back(block); }

void ScriptDeleter::operator()(SceneScript* script) const {
  script->~SceneScript();
  arena->Free(script, size);
}

}  // namespace muatan
