#pragma once
// MyStrings::ScoreShow: the short text of a coin amount. Up to four whole digits show as
// they are; past that the value moves up a thousand at a time, keeping one decimal that is
// cut, not rounded: 9999 -> "9999", 12345 -> "12.3k", 1000000 -> "1000k", 10^7 -> "10M".
// A whole value shows no decimal ("10k" for 10050). Suffixes: k, M, B, T, then aa..az and
// ba..bz; past the last one the value keeps its digits.

#include <array>
#include <string>

struct MyStrings {
  static constexpr int kSuffixCount = 57;
  // Step 0 has none.
  static const std::array<const char*, kSuffixCount>& Suffixes();
  static std::string ScoreShow(double Score);
};
