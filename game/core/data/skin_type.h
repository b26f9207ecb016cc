#pragma once
// SkinType: the parasite's skins in the shop. The progress store saves the worn skin by
// its name ("skin1" ... "skin7"), so these names are part of every player's save.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum class SkinType : int32_t {
  skin1 = 0,
  skin2 = 1,
  skin3 = 2,
  skin4 = 3,
  skin5 = 4,
  skin6 = 5,
  skin7 = 6,
};

namespace engine {
template <class T>
struct EnumNames;

template <>
struct EnumNames<SkinType> {
  static std::vector<std::pair<std::string, int32_t>> Get() {
    return {{"skin1", 0}, {"skin2", 1}, {"skin3", 2}, {"skin4", 3},
            {"skin5", 4}, {"skin6", 5}, {"skin7", 6}};
  }
};
}  // namespace engine
