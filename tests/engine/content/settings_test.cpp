// Game settings: Settings/Game.json read into flat key-value pairs, overrides only of the
// keys it declares, and typed reads that fall back to the caller's default (with an error
// naming the key) when the text is no value of that type.

#include "engine/content/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "tests/support/test_runtime.h"

namespace {

// Each test gets its own runtime and, through LoadFrom, a temporary content folder that TearDown
// deletes. Tests that check load errors create their LogCapture before loading, so that it is
// listening when the errors are logged.
class SettingsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  // Call it once per test: dir_ remembers one folder, and that is the one TearDown removes.
  engine::Settings LoadFrom(const std::string& gameJson) {
    dir_ = testing_support::MakeTempDir("settings");
    std::filesystem::create_directories(dir_ + "/Settings");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Load reads it.
    std::ofstream(dir_ + "/Settings/Game.json") << gameJson;
    engine::Settings s;
    s.Load(dir_);
    return s;
  }
  engine::Runtime rt_{testing_support::QuietOptions()};
  std::string dir_;
};

TEST_F(SettingsTest, Load_TakesStringsNumbersAndBools_AndNamesAKeyOfAnyOtherType) {
  engine::LogCapture log;
  engine::Settings s = LoadFrom(
      R"({"render.quality": "high", "ads.fill": 0.5, "net.offline": true, "bad": [1]})");
  EXPECT_EQ(s.GetString("render.quality"), "high");
  EXPECT_FLOAT_EQ(s.GetFloat("ads.fill"), 0.5f);
  EXPECT_TRUE(s.GetBool("net.offline"));
  EXPECT_FALSE(s.Has("bad"));
  EXPECT_TRUE(log.ContainsSubstring("key 'bad' must be a string, number or bool")) << "logged";
}

TEST_F(SettingsTest, Load_OfAFileThatIsNotAnObject_IsAnErrorNamingTheFile_AndNoSettings) {
  engine::LogCapture log;
  engine::Settings s = LoadFrom(R"([1, 2])");
  EXPECT_TRUE(s.all().empty());
  EXPECT_TRUE(log.ContainsSubstring("Game.json: expected an object of key-value pairs"));
}

TEST_F(SettingsTest, Load_WithoutAGameJson_HasNoSettings_AndLogsNothing) {
  engine::LogCapture log;
  dir_ = testing_support::MakeTempDir("settings");
  engine::Settings s;
  s.Load(dir_);
  EXPECT_TRUE(s.all().empty());
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

TEST_F(SettingsTest, Override_ChangesOnlyTheKeysGameJsonHas_AndNamesThoseThereAre) {
  engine::Settings s = LoadFrom(R"({"render.quality": "high", "ads.fill": 1})");
  std::string err;
  EXPECT_TRUE(s.Override("render.quality=low", err)) << err;
  EXPECT_EQ(s.GetString("render.quality"), "low");
  EXPECT_FALSE(s.Override("render.qualty=low", err));
  EXPECT_NE(err.find("no setting 'render.qualty'"), std::string::npos) << err;
  // The keys come in name order, not file order: the JSON above declares render.quality first.
  EXPECT_NE(err.find("ads.fill, render.quality"), std::string::npos)
      << "names the settings there are: " << err;
  EXPECT_FALSE(s.Has("render.qualty"));
  // One text has no '=' at all, the other has no key before it.
  for (const char* bad : {"render.quality", "=low"}) {
    EXPECT_FALSE(s.Override(bad, err)) << bad;
    EXPECT_NE(err.find("expected key=value"), std::string::npos) << err;
  }
  EXPECT_TRUE(s.Override("render.quality=", err)) << "an empty value is a value";
  // The fallback "x" is not used, because the key is present even though its value is empty.
  EXPECT_EQ(s.GetString("render.quality", "x"), "");
}

// Each typed read of a text that is not its type: the default, and an error naming the key.
TEST_F(SettingsTest, TypedReads_OfTextsNotOfTheirType_GiveTheDefault_AndNameTheKey) {
  engine::Settings s = LoadFrom(R"({})");
  // Where an Ok flag is false the value beside it is ignored and the caller's default is expected.
  // 2147483648 is one past the largest 32-bit int, so it reads as a float but not as an int; 1e39
  // exceeds even the float range.
  struct Case {
    const char* text;
    bool intOk;
    int asInt;
    bool floatOk;
    float asFloat;
    bool boolOk;
    bool asBool;
  } cases[] = {
      {"7", true, 7, true, 7.0f, false, false},
      {"1", true, 1, true, 1.0f, true, true},
      {"0", true, 0, true, 0.0f, true, false},
      {"-3", true, -3, true, -3.0f, false, false},
      {"2.5", false, 0, true, 2.5f, false, false},
      {"2147483648", false, 0, true, 2147483648.0f, false, false},
      {"1e39", false, 0, false, 0, false, false},
      {"7 apples", false, 0, false, 0, false, false},
      {"true", false, 0, false, 0, true, true},
      {"", false, 0, false, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Set accepts a key the file never declared, which Override would refuse.
    s.Set("k", c.text);
    engine::LogCapture log;
    EXPECT_EQ(s.GetInt("k", 42), c.intOk ? c.asInt : 42);
    EXPECT_EQ(log.ContainsSubstring("'k'"), !c.intOk);
    // All three reads name the same key, so without clearing, the int error for "2.5" would be
    // taken for a float error.
    log.Clear();
    EXPECT_FLOAT_EQ(s.GetFloat("k", 4.5f), c.floatOk ? c.asFloat : 4.5f);
    EXPECT_EQ(log.ContainsSubstring("'k'"), !c.floatOk);
    log.Clear();
    // For "1" and "true" the default equals the value, so there the log check tells a real read
    // from a fallback.
    EXPECT_EQ(s.GetBool("k", true), c.boolOk ? c.asBool : true);
    EXPECT_EQ(log.ContainsSubstring("'k'"), !c.boolOk);
  }
  engine::LogCapture log;
  EXPECT_EQ(s.GetInt("absent", 9), 9);
  EXPECT_EQ(s.GetString("absent", "d"), "d");
  EXPECT_EQ(log.Entries().size(), 0u) << "an absent key is no error";
}

}  // namespace
