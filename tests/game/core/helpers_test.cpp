// The short number text of coin amounts and the in-place list shuffle.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/runtime.h"
#include "game/core/helper.h"
#include "game/core/my_strings.h"
#include "tests/support/test_runtime.h"

namespace {

// A larger suffix takes over once the scaled number reaches 10000, so 9999999 stays "9999.9k"
// while 1e7 becomes "10M". The decimals are cut to one and a zero is dropped: 10150 scales to
// 10.15 and prints "10.1k", 10050 scales to 10.05 and prints "10k".
TEST(MyStrings_ScoreShow, KeepsFourDigitsAndCutsToOneDecimal) {
  struct Case {
    double score;
    const char* want;
  };
  const Case cases[] = {
      {0, "0"},
      {-5, "-5"},
      {999, "999"},
      {9999, "9999"},
      {10000, "10k"},
      {10050, "10k"},
      {10150, "10.1k"},
      {12345, "12.3k"},
      {12399, "12.3k"},  // cut, not rounded
      {1e6, "1000k"},
      {9999999, "9999.9k"},
      {1e7, "10M"},
      {1e10, "10B"},
      {1e13, "10T"},
      {1e16, "10aa"},
      {1e19, "10ab"},
      {1.2345e91, "12.3az"},
      {1.2345e94, "12.3ba"},
      {1.2345e169, "12.3bz"},
      {2.5, "2.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(MyStrings::ScoreShow(c.score), c.want) << c.score;
}

// The index counts the divisions by 1000. Two-letter suffixes start at 5, with 26 for each first
// letter, so "ba" sits at 5 + 26 = 31 and "bz" at 31 + 25 = 56.
TEST(MyStrings_Suffixes, AreFiftySevenFromNoneToBz) {
  const auto& s = MyStrings::Suffixes();
  ASSERT_EQ(s.size(), 57u);
  EXPECT_STREQ(s[0], "");
  EXPECT_STREQ(s[4], "T");
  EXPECT_STREQ(s[5], "aa");
  EXPECT_STREQ(s[30], "az");
  EXPECT_STREQ(s[31], "ba");
  EXPECT_STREQ(s[56], "bz");
}

TEST(Helper_DisruptiveListFree, ShufflesInPlaceKeepingEveryElement) {
  engine::Runtime rt(testing_support::QuietOptions());
  std::vector<int> empty;
  EXPECT_EQ(&Helper::DisruptiveListFree(empty), &empty);
  EXPECT_TRUE(empty.empty());
  std::vector<int> one{7};
  EXPECT_EQ(Helper::DisruptiveListFree(one), std::vector<int>{7});

  std::vector<int> list;
  for (int i = 0; i < 20; ++i) list.push_back(i);
  const std::vector<int> before = list;
  std::vector<int>& out = Helper::DisruptiveListFree(list);
  EXPECT_EQ(&out, &list);
  EXPECT_NE(list, before) << "20 elements come back in their order with odds of about 1 in 10^18";
  // The input held the distinct values 0 to 19, so an equal sorted copy proves that no element was
  // lost or doubled.
  std::vector<int> sorted = list;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, before);
}

}  // namespace
