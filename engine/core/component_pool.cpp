/*
 * Works out a block's size class from its rounded size alone, so blocks carry no header and Free
 * must get the size that Allocate got. One mutex guards the free lists, the slab cursors and the
 * slab list. Requests above kMaxPooledSize go past all of these in both directions.
 */
#include "engine/core/component_pool.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_POOL_ASAN 1
#endif
#endif

#ifdef ENGINE_POOL_ASAN
#include <sanitizer/asan_interface.h>
#define ENGINE_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ENGINE_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ENGINE_POOL_POISON(p, n) ((void)(p), (void)(n))
#define ENGINE_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace engine {

namespace {
size_t Rounded(size_t size) {
  return (size + ComponentPool::kGranule - 1) / ComponentPool::kGranule * ComponentPool::kGranule;
}
}  // namespace

ComponentPool::~ComponentPool() {
  for (char* slab : slabs_) {
    ENGINE_POOL_UNPOISON(slab, kSlabBytes);
    ::operator delete(slab, std::align_val_t(kSlabAlign));
  }
}

ComponentPool& ComponentPool::Shared() {
  static ComponentPool* pool = new ComponentPool();
  return *pool;
}

void* ComponentPool::Allocate(size_t size) {
  if (size == 0) size = 1;
  if (size > kMaxPooledSize) return ::operator new(size);
  const size_t block = Rounded(size);
  std::lock_guard<std::mutex> lock(mutex_);
  // Raising size 0 to 1 keeps this index from going below zero. A 40-byte request rounds to 48,
  // and 48 / 16 - 1 picks class 2.
  SizeClass& sc = classes_[block / kGranule - 1];
  void* p = nullptr;
  if (!sc.freeBlocks.empty()) {
    p = sc.freeBlocks.back();
    sc.freeBlocks.pop_back();
  } else {
    if (sc.next == nullptr || size_t(sc.end - sc.next) < block) {
      // Growing the vector first means push_back cannot throw after the slab is allocated, which
      // would leak it.
      slabs_.reserve(slabs_.size() + 1);
      slabs_.push_back(
          static_cast<char*>(::operator new(kSlabBytes, std::align_val_t(kSlabAlign))));
      sc.next = slabs_.back();
      sc.end = sc.next + kSlabBytes;
      ENGINE_POOL_POISON(sc.next, kSlabBytes);
    }
    p = sc.next;
    sc.next += block;
  }
  ENGINE_POOL_UNPOISON(p, block);
  return p;
}

void ComponentPool::Free(void* p, size_t size) {
  if (!p) return;
  if (size == 0) size = 1;
  if (size > kMaxPooledSize) {
    ::operator delete(p, size);
    return;
  }
  const size_t block = Rounded(size);
  std::lock_guard<std::mutex> lock(mutex_);
  ENGINE_POOL_POISON(p, block);
  classes_[block / kGranule - 1].freeBlocks.push_back(p);
}

}  // namespace engine
