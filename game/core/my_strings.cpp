/*
 * Shortens large numbers by repeated division by a thousand; the number of divisions picks the
 * suffix from a table built on first use.
 */
#include "game/core/my_strings.h"

#include <cmath>
#include <cstdio>

const std::array<const char*, MyStrings::kSuffixCount>& MyStrings::Suffixes() {
  static const std::array<const char*, kSuffixCount> suffixes = [] {
    std::array<const char*, kSuffixCount> s{};
    // Static because the table keeps pointers into it after the lambda returns.
    static char twoLetter[52][3];
    s[0] = "";
    s[1] = "k";
    s[2] = "M";
    s[3] = "B";
    s[4] = "T";
    for (int i = 0; i < 52; ++i) {
      twoLetter[i][0] = char('a' + i / 26);
      // For example, i = 27 gives "bb", stored at index 32.
      twoLetter[i][1] = char('a' + i % 26);
      twoLetter[i][2] = '\0';
      s[size_t(5 + i)] = twoLetter[i];
    }
    return s;
  }();
  return suffixes;
}

std::string MyStrings::ScoreShow(double Score) {
  double value = Score;
  int step = 0;
  while (value >= 10000 && step < kSuffixCount - 1) {
    ++step;
    // Flooring at hundreds keeps one decimal: 12345 becomes 123, then 12.3.
    value = std::floor(value / 100) / 10;
  }
  char text[512];
  if (value != std::floor(value))
    std::snprintf(text, sizeof text, "%.1f%s", value, Suffixes()[size_t(step)]);
  else
    std::snprintf(text, sizeof text, "%.0f%s", value, Suffixes()[size_t(step)]);
  return text;
}
