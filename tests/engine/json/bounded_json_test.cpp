/*
 * Checks a JSON parser that enforces limits on text size, nesting depth and number range, and that
 * reports failures by place and reason. A table of inputs drives one parameterised test, in which
 * accepted text must give the same tree as nlohmann's own parser and rejected text must leave the
 * output untouched. Separate tests cover the form of the error text, the limits at their exact
 * edges, and number types. The file tests write into a temporary directory made for each test and
 * expect errors to begin with the path or with a message that quotes it.
 */
#include "engine/json/bounded_json.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {
namespace {

using nlohmann::json;

std::string NestedArrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Each level adds five characters, so the brace of level n stands at column 5(n - 1) + 1. For
// level 65 that is 321, the column the table expects.
std::string NestedObjects(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "{\"a\":";
  text += "1";
  text += std::string(depth, '}');
  return text;
}

// The name doubles as the test's suffix in the suite below, so it has to be unique and made of
// characters GoogleTest allows in names. errorPart is not read when ok is true.
struct ParseCase {
  const char* name;
  std::string text;
  bool ok;
  // For a bad input, a substring the error must contain (place and reason).
  std::string errorPart;
};

// Lets GoogleTest print a case by its name instead of dumping the struct, whose text can be 100000
// characters long.
std::ostream& operator<<(std::ostream& os, const ParseCase& c) { return os << c.name; }

class BoundedJsonParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(BoundedJsonParseTest, Parse_Input_AcceptsOrNamesPlaceAndReason) {
  const ParseCase& c = GetParam();
  // A marker value that no failing case may overwrite.
  json out = "untouched";
  std::string error;
  const bool ok = ParseJsonBounded(c.text, out, error, {}, "level.json");
  if (c.ok) {
    EXPECT_TRUE(ok) << error;
    EXPECT_EQ(out, json::parse(c.text));
    return;
  }
  EXPECT_FALSE(ok);
  // The part is searched for directly behind the source name, so each errorPart has to begin with
  // the place, not just with the reason.
  EXPECT_NE(error.find("level.json: " + c.errorPart), std::string::npos)
      << "error: " << error << "\nexpected to contain: " << c.errorPart;
  EXPECT_EQ(out, json("untouched")) << "a failed parse must leave the output alone";
}

// The two ends of the accepted integer range; the table also tries the values one step beyond
// them.
const std::string kInt64Max = std::to_string(std::numeric_limits<int64_t>::max());
const std::string kInt64Min = std::to_string(std::numeric_limits<int64_t>::min());

// Lines and columns count from 1 and point at the start of an offending number or repeated key, or
// one past the end for truncated text: 11 characters give column 12. Integers outside int64_t are
// errors even where they would fit uint64_t, and so is a float that overflows, while one that
// underflows is accepted. Columns count characters, not bytes: the accented letter takes two
// bytes, so a byte count would give 13 instead of 12. A key may recur in different objects, but
// not within one.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundedJsonParseTest,
    testing::Values(
        ParseCase{"Object", R"({"name": "guard", "speed": 2.5, "tags": ["a", "b"], "x": null})",
                  true, ""},
        ParseCase{"Scalar", "true", true, ""},
        ParseCase{"ArraysDepth64", NestedArrays(64), true, ""},
        ParseCase{"ObjectsDepth64", NestedObjects(64), true, ""},
        ParseCase{"ArraysDepth65", NestedArrays(65), false,
                  "line 1, column 65: nesting deeper than 64 levels"},
        ParseCase{"ObjectsDepth65", NestedObjects(65), false,
                  "line 1, column 321: nesting deeper than 64 levels"},
        ParseCase{"HugeDepthUnclosed", std::string(100000, '['), false,
                  "line 1, column 65: nesting deeper than 64 levels"},
        ParseCase{"Int64Max", kInt64Max, true, ""}, ParseCase{"Int64Min", kInt64Min, true, ""},
        ParseCase{"Int64MaxPlusOne", "[1, 9223372036854775808]", false,
                  "line 1, column 5: number out of range: 9223372036854775808"},
        ParseCase{"Uint64Max", "18446744073709551615", false,
                  "line 1, column 1: number out of range"},
        ParseCase{"BeyondUint64", "{\"hp\": 123456789012345678901234}", false,
                  "line 1, column 8: number out of range: 123456789012345678901234"},
        ParseCase{"Int64MinMinusOne", "-9223372036854775809", false,
                  "line 1, column 1: number out of range"},
        ParseCase{"FloatOverflow", "[0, 1e400]", false,
                  "line 1, column 5: number out of range: 1e400"},
        ParseCase{"NegativeFloatOverflow", "-1e400", false,
                  "line 1, column 1: number out of range: -1e400"},
        ParseCase{"FloatUnderflowIsZero", "1e-400", true, ""},
        ParseCase{"NaNLiteral", "[NaN]", false, "line 1, column 2: syntax error"},
        ParseCase{"TrailingGarbage", "{} x", false,
                  "line 1, column 4: syntax error: invalid literal"},
        ParseCase{"SecondValue", "[1, 2]]", false,
                  "line 1, column 7: syntax error: unexpected ']'"},
        ParseCase{"Truncated", "{\"a\": [1, 2", false,
                  "line 1, column 12: syntax error: unexpected end of input"},
        ParseCase{"Empty", "", false, "line 1, column 1: syntax error: unexpected end of input"},
        ParseCase{"TrailingComma", "[1, 2,]", false,
                  "line 1, column 7: syntax error: unexpected ']'"},
        ParseCase{"MisplacedLiteral", "[1 true]", false,
                  "line 1, column 4: syntax error: unexpected true"},
        ParseCase{"Comment", "// note\n1", false, "line 1, column 1: syntax error"},
        ParseCase{"InvalidUtf8", "[\"ok\", \"b\xff\"]", false,
                  "line 1, column 10: syntax error: invalid string: ill-formed UTF-8 byte"},
        ParseCase{"MultiLine", "{\n  \"a\": 1,\n  \"b\": [1, 2,, 3]\n}", false,
                  "line 3, column 14: syntax error: unexpected ','"},
        ParseCase{"ColumnsCountCharacters", "{\"n\u00e9e\": tru}", false,
                  "line 1, column 12: syntax error: invalid literal"},
        ParseCase{"DuplicateKey", R"({"a": 1, "b": 2, "a": 3})", false,
                  "line 1, column 18: duplicate key 'a'"},
        ParseCase{"DuplicateKeyNested", "{\"x\": {\n  \"k\": 1,\n  \"k\": [2]}}", false,
                  "line 3, column 3: duplicate key 'k'"},
        ParseCase{"SameKeyInSiblingObjects", R"([{"k": 1}, {"k": 2}, {"x": {"k": 3}, "k": 4}])",
                  true, ""},
        ParseCase{"RawNewlineInString", "[\n\"ab\ncd\"]", false,
                  "line 2, column 4: syntax error: invalid string: control character"}),
    [](const testing::TestParamInfo<ParseCase>& param) { return std::string(param.param.name); });

TEST(BoundedJsonTest, Parse_BadByteInError_IsShownEscaped) {
  json out;
  std::string error;
  ASSERT_FALSE(ParseJsonBounded("\"ab\xfe\"", out, error));
  // The raw byte would make the message itself ill-formed UTF-8, so it must appear as the four
  // characters \xFE.
  EXPECT_EQ(error.find('\xfe'), std::string::npos) << error;
  EXPECT_NE(error.find("\\xFE"), std::string::npos) << error;
}

TEST(BoundedJsonTest, Parse_LongBadString_ErrorStaysShort) {
  json out;
  std::string error;
  // The opening quote and 100000 letters come before the control character, which puts it at
  // column 100002. The message has to give that place without quoting the whole string.
  const std::string text = "\"" + std::string(100000, 'a') + "\x01\"";
  ASSERT_FALSE(ParseJsonBounded(text, out, error));
  EXPECT_NE(error.find("line 1, column 100002: syntax error: invalid string"), std::string::npos)
      << error;
  EXPECT_LT(error.size(), 300u);
}

TEST(BoundedJsonTest, Parse_NoSourceName_StartsWithPlace) {
  json out;
  std::string error;
  ASSERT_FALSE(ParseJsonBounded("[1,]", out, error));
  // rfind with position 0 can match just at the start, so this is a prefix test.
  EXPECT_EQ(error.rfind("line 1, column 4: syntax error", 0), 0u) << error;
}

TEST(BoundedJsonTest, Parse_TextOverDefaultLimit_RejectedBeforeParsing) {
  json out;
  std::string error;
  // Not valid JSON either: the size check must come first.
  const std::string text(5000000, '[');
  ASSERT_FALSE(ParseJsonBounded(text, out, error, {}, "big.json"));
  // 4194304 is 4 * 1024 * 1024. If parsing had begun, the message would complain about the depth
  // at column 65 instead.
  EXPECT_EQ(error, "big.json: text is 5000000 bytes, over the limit of 4194304");
}

TEST(BoundedJsonTest, Parse_CustomLimits_AppliedExactly) {
  JsonLimits limits;
  limits.maxBytes = 10;
  limits.maxDepth = 2;
  json out;
  std::string error;
  // Both limits are inclusive: exactly 10 bytes at depth 2 pass, and the next two calls go over
  // one limit each.
  EXPECT_TRUE(ParseJsonBounded("[[1],[22]]", out, error, limits)) << error;  // 10 bytes, depth 2
  EXPECT_FALSE(ParseJsonBounded("[[1],[222]]", out, error, limits));
  EXPECT_EQ(error, "text is 11 bytes, over the limit of 10");
  EXPECT_FALSE(ParseJsonBounded("[[[1]]]", out, error, limits));
  EXPECT_EQ(error, "line 1, column 3: nesting deeper than 2 levels");
  // Depth 0 leaves room for a bare scalar but not for an empty array, since the opening bracket
  // already counts as a level.
  limits.maxDepth = 0;
  EXPECT_TRUE(ParseJsonBounded("7", out, error, limits)) << error;
  EXPECT_FALSE(ParseJsonBounded("[]", out, error, limits));
}

TEST(BoundedJsonTest, Parse_Document_SameTreeAsPlainParser) {
  const std::string text = R"({
    "guards": [{"id": 1, "route": [[0, 0], [4.5, -2]], "alert": false},
               {"id": 2, "route": [], "notes": {"en": "night shift", "fr": "nuit"}}],
    "empty": {}, "big": 9223372036854775807, "small": -12
  })";
  json out;
  std::string error;
  ASSERT_TRUE(ParseJsonBounded(text, out, error)) << error;
  EXPECT_EQ(out, json::parse(text));
  // Equality in nlohmann's json treats 1 and 1.0 as equal, but they are dumped differently, so
  // comparing the text catches an integer that was stored as a float.
  EXPECT_EQ(out.dump(), json::parse(text).dump());  // also the same number types
}

class BoundedJsonFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's directory.
    dir_ = std::filesystem::temp_directory_path() /
           ("bounded_json_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  // Runs after each test, also after a failed assertion, and takes the written files with it.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = (dir_ / name).string();
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the caller opens it. Binary mode keeps the byte count equal to the text's
    // size.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  std::filesystem::path dir_;
};

TEST_F(BoundedJsonFileTest, ParseFile_GoodFile_Parses) {
  const std::string path = Write("ok.json", "{\"level\": 3}");
  json out;
  std::string error;
  ASSERT_TRUE(ParseJsonFile(path, out, error)) << error;
  EXPECT_EQ(out["level"], 3);
}

TEST_F(BoundedJsonFileTest, ParseFile_Missing_NamesFile) {
  // The directory exists but this file is not created, so the failure comes from reading and not
  // from the content.
  const std::string path = (dir_ / "missing.json").string();
  json out;
  std::string error;
  ASSERT_FALSE(ParseJsonFile(path, out, error));
  EXPECT_EQ(error.rfind("could not read '" + path + "'", 0), 0u) << error;
}

TEST_F(BoundedJsonFileTest, ParseFile_Directory_NamesFile) {
  json out;
  std::string error;
  // On POSIX systems a directory can often be opened for reading and fails just at the read, so
  // checking the open alone is not enough.
  ASSERT_FALSE(ParseJsonFile(dir_.string(), out, error));
  EXPECT_EQ(error.rfind("could not read '" + dir_.string() + "'", 0), 0u) << error;
}

TEST_F(BoundedJsonFileTest, ParseFile_SyntaxError_NamesFileLineAndColumn) {
  const std::string path = Write("bad.json", "{\n  \"a\": 1\n  \"b\": 2\n}");
  json out;
  std::string error;
  ASSERT_FALSE(ParseJsonFile(path, out, error));
  EXPECT_EQ(error.rfind(path + ": line 3, column 3: syntax error", 0), 0u) << error;
}

TEST_F(BoundedJsonFileTest, ParseFile_OverLimit_NamesFileAndSize) {
  // 1 + 100 + 1 = 102 bytes. The text is a valid empty array, so nothing but its size can get it
  // rejected.
  const std::string path = Write("big.json", "[" + std::string(100, ' ') + "]");
  JsonLimits limits;
  limits.maxBytes = 50;
  json out;
  std::string error;
  ASSERT_FALSE(ParseJsonFile(path, out, error, limits));
  EXPECT_EQ(error, path + ": text is 102 bytes, over the limit of 50");
}

}  // namespace
}  // namespace engine
