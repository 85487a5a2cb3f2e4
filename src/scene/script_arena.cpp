#include "scene/script_arena.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "scene/script.h"

#if defined(MUATAN_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#define MUATAN_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define MUATAN_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define MUATAN_POISON(p, n) ((void)(p), (void)(n))
#define MUATAN_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace muatan {

void ScriptArena::ChunkDelete::operator()(std::byte* p) const {
  MUATAN_UNPOISON(p, kChunk);
  ::operator delete[](p, std::align_val_t(kAlign));
}

void* ScriptArena::Allocate(size_t size, size_t align) {
  align = std::max(align, kMinAlign);
  size = Rounded(size);
  if (align > kAlign) return ::operator new(size, std::align_val_t(align));
  if (auto it = free_.find(PoolKey(size, align)); it != free_.end() && !it->second.empty()) {
    void* block = it->second.back();
    it->second.pop_back();
    MUATAN_UNPOISON(block, size);
    return block;
  }
  if (size > kChunk) throw std::bad_alloc();
  auto misalign = reinterpret_cast<uintptr_t>(next_) % align;
  std::byte* at = next_ ? next_ + (misalign ? align - misalign : 0) : nullptr;
  if (!at || at + size > end_) {
    chunks_.emplace_back(new (std::align_val_t(kAlign)) std::byte[kChunk]);
    at = chunks_.back().get();
    end_ = at + kChunk;
    MUATAN_POISON(at, kChunk);
  }
  next_ = at + size;
  MUATAN_UNPOISON(at, size);
  return at;
}

void ScriptArena::Free(void* block, size_t size, size_t align) {
  align = std::max(align, kMinAlign);
  size = Rounded(size);
  if (align > kAlign) {
    ::operator delete(block, std::align_val_t(align));
    return;
  }
  MUATAN_POISON(block, size);
  free_[PoolKey(size, align)].push_back(block);
}

void ScriptDeleter::operator()(SceneScript* script) const {
  script->~SceneScript();
  arena->Free(script, size, align);
}

}  // namespace muatan
