#pragma once
// MainSkill: the weapon the player carries. `Default` is the bare parasite; the others
// are the weapons that skill selection can hand out for one level.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum class MainSkill : int32_t {
  Default = 0,
  Sword = 1,
  Kunai = 2,
  SpikedMace = 3,
  LaserSword = 4,
  Axe = 5,
  Baseball_bat = 6,
  Hammer = 7,
  Helmet = 8,
  Knife = 9,
  Nhu_y_stick = 10,
};

namespace engine {
template <class T>
struct EnumNames;

template <>
struct EnumNames<MainSkill> {
  static std::vector<std::pair<std::string, int32_t>> Get() {
    return {{"Default", 0},    {"Sword", 1}, {"Kunai", 2},        {"SpikedMace", 3},
            {"LaserSword", 4}, {"Axe", 5},   {"Baseball_bat", 6}, {"Hammer", 7},
            {"Helmet", 8},     {"Knife", 9}, {"Nhu_y_stick", 10}};
  }
};
}  // namespace engine
