#pragma once
// BoostType: the three boosters a rewarded video can buy in the middle of a level. The value
// is also the index ItemFactory::Create takes to make the matching item.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum class BoostType : int32_t { HP = 0, Speed = 1, Armor = 2 };

namespace engine {
template <class T>
struct EnumNames;

template <>
struct EnumNames<BoostType> {
  static std::vector<std::pair<std::string, int32_t>> Get() {
    return {{"HP", 0}, {"Speed", 1}, {"Armor", 2}};
  }
};
}  // namespace engine
