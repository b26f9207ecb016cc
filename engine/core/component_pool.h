#pragma once
// Internal: where components live. The frame walks its update lists in Start order, which
// for most levels is close to creation order; components from the general heap sit between
// game objects, names, transforms and vectors, so each step of a walk is a cache miss. The
// pool keeps blocks of one size (in practice: components of one type) together in slabs,
// handed out in address order, so components made one after another are neighbours and the
// walk reads memory nearly in sequence.
//
// Sizes are rounded up to 16 bytes; blocks larger than kMaxPooledSize come from the
// general heap. Freed blocks are reused first (last freed, first reused); slabs are never
// returned. Under AddressSanitizer freed and not yet used blocks are poisoned, so touching a
// destroyed component's memory is still reported until the block is reused.

#include <cstddef>
#include <mutex>
#include <vector>

namespace engine {

class ComponentPool {
 public:
  static constexpr size_t kGranule = 16;
  static constexpr size_t kMaxPooledSize = 1024;
  static constexpr size_t kSlabBytes = 64 * 1024;
  // Slabs start on a cache line, so a 64-byte component takes exactly one.
  static constexpr size_t kSlabAlign = 64;

  ComponentPool() = default;
  ~ComponentPool();
  ComponentPool(const ComponentPool&) = delete;
  ComponentPool& operator=(const ComponentPool&) = delete;

  void* Allocate(size_t size);
  // `size` is the size given to Allocate.
  void Free(void* p, size_t size);

  // The one pool every Component is allocated from (never destroyed, so components freed
  // during static destruction still find it).
  static ComponentPool& Shared();

 private:
  struct SizeClass {
    std::vector<void*> freeBlocks;
    char* next = nullptr;  // the unused rest of the newest slab
    char* end = nullptr;
  };
  static constexpr size_t kClasses = kMaxPooledSize / kGranule;

  std::mutex mutex_;
  SizeClass classes_[kClasses];
  std::vector<char*> slabs_;
};

}  // namespace engine
