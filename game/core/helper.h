#pragma once
// Helper: small list tools. DisruptiveListFree shuffles a list in place with the runtime's
// random source (so a seeded run shuffles the same way) and hands the same list back:
// as many swaps as the list has elements, each of two positions picked independently.

#include <utility>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/runtime.h"

struct Helper {
  template <class T>
  static std::vector<T>& DisruptiveListFree(std::vector<T>& list) {
    engine::RandomSource& random = engine::Runtime::Current().random();
    const int count = int(list.size());
    for (int i = 0; i < count; ++i) {
      const int a = random.Range(0, count);
      const int b = random.Range(0, count);
      std::swap(list[size_t(a)], list[size_t(b)]);
    }
    return list;
  }
};
