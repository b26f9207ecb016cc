#pragma once
// CharacterType: the key of a character kind in the character catalogue (stats, boss
// stats) and in the sound catalogue (voices). One letter per kind, A to Z; which letter
// is which kind (the parasite, each enemy, each boss) is listed in docs/data.md.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum class CharacterType : int32_t {
  A = 0,
  B = 1,
  C = 2,
  D = 3,
  E = 4,
  F = 5,
  G = 6,
  H = 7,
  I = 8,
  J = 9,
  K = 10,
  L = 11,
  M = 12,
  N = 13,
  O = 14,
  P = 15,
  Q = 16,
  R = 17,
  S = 18,
  T = 19,
  U = 20,
  V = 21,
  W = 22,
  X = 23,
  Y = 24,
  Z = 25,
};

namespace engine {
template <class T>
struct EnumNames;

// Content names the letters ("characterType": "D").
template <>
struct EnumNames<CharacterType> {
  static std::vector<std::pair<std::string, int32_t>> Get() {
    std::vector<std::pair<std::string, int32_t>> names;
    for (int32_t v = 0; v < 26; ++v) names.emplace_back(std::string(1, char('A' + v)), v);
    return names;
  }
};
}  // namespace engine
