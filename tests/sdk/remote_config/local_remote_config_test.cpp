/*
 * Checks how LocalRemoteConfig layers its values: defaults first, fetched values only after
 * activation, and a static value for a key that nobody set. The fixture tests fill a
 * LocalRemoteConfigSource with a file, a URL or nothing, then call Fetch, which starts the request
 * and runs frames of the shared runtime until the completion arrives. The outcome is then read
 * from the task, from Info() or from the captured log. The text conversions of ConfigValue need no
 * runtime and are checked from a table.
 */
#include "sdk/remote_config/local_remote_config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "tests/support/frames_until.h"
#include "tests/support/http_test_server.h"
#include "tests/support/test_runtime.h"

namespace local_remote_config_test {
namespace {

using sdk::ConfigTask;
using sdk::ConfigValue;
using sdk::LastFetchStatus;
using sdk::LocalRemoteConfig;
using sdk::LocalRemoteConfigSource;
using sdk::ValueSource;
using testing_support::FramesUntil;
using testing_support::HttpReply;
using testing_support::HttpTestServer;

class LocalRemoteConfigTest : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of its statement, so the text is on disk before the
  // path is returned. The name is fixed, so a second call in one test replaces the first file.
  std::string WriteFile(const std::string& text) {
    const std::string path = dir + "/remote.json";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Gives back the task passed to the completion, or an empty optional, with a test failure
  // recorded, when none arrives while the frames run.
  std::optional<ConfigTask> Fetch(LocalRemoteConfig& config) {
    std::optional<ConfigTask> got;
    config.FetchAsync(0, [&](const ConfigTask& t) { got = t; });
    EXPECT_FALSE(got) << "a completion never runs inside the call";
    EXPECT_TRUE(FramesUntil(rt, [&] { return got.has_value(); }));
    return got;
  }

  std::string dir = testing_support::MakeTempDir("remote-config");
  engine::Runtime rt{testing_support::QuietOptions()};
  engine::LogCapture log;
  HttpTestServer server;
};

TEST_F(LocalRemoteConfigTest, DefaultsThenFetchedValuesAfterActivation) {
  LocalRemoteConfigSource s;
  s.file = WriteFile(R"({"ad_capping_time": 20, "enable_booster": false, "name": "x"})");
  LocalRemoteConfig config(s);
  config.SetDefaultsAsync({{"ad_capping_time", int64_t(0)},
                           {"enable_booster", true},
                           {"popup", std::string("6,10")},
                           {"ratio", 0.5}});
  // LongValue also gives 0 for text that is not a whole number, so the Source check on the next
  // line is what proves the default was found.
  EXPECT_EQ(config.GetValue("ad_capping_time").LongValue(), 0);
  EXPECT_EQ(config.GetValue("ad_capping_time").Source(), ValueSource::DefaultValue);
  EXPECT_EQ(config.GetValue("ratio").DoubleValue(), 0.5);
  EXPECT_EQ(config.GetValue("unknown").Source(), ValueSource::StaticValue);

  auto fetched = Fetch(config);
  ASSERT_TRUE(fetched);
  EXPECT_TRUE(fetched->IsCompleted());
  EXPECT_EQ(config.Info().lastFetchStatus, LastFetchStatus::Success);
  EXPECT_GT(config.Info().fetchTimeMs, 0);
  EXPECT_EQ(config.GetValue("ad_capping_time").LongValue(), 0) << "not active before activation";

  // Activation reports through a completion too, so frames have to run before the new values are
  // read.
  std::optional<ConfigTask> activated;
  config.ActivateAsync([&](const ConfigTask& t) { activated = t; });
  ASSERT_TRUE(FramesUntil(rt, [&] { return activated.has_value(); }));
  EXPECT_TRUE(activated->activated);
  EXPECT_EQ(config.GetValue("ad_capping_time").LongValue(), 20);
  EXPECT_EQ(config.GetValue("ad_capping_time").Source(), ValueSource::RemoteValue);
  // The default is true, so false can only come from the fetched file.
  EXPECT_FALSE(config.GetValue("enable_booster").BooleanValue());
  EXPECT_EQ(config.GetValue("popup").StringValue(), "6,10")
      << "keys the server lacks keep defaults";
}

TEST_F(LocalRemoteConfigTest, FromAUrl_GoodAndBadAnswersOfALoopbackServer) {
  // The number is sent as a JSON string here and bare in the file test; both forms are accepted.
  server.Route("/good", HttpReply{200, R"({"ad_capping_time": "25"})"});
  // The 3000 is ten times the fetchTimeoutMs of 300 set in the loop, so this route has to end in a
  // timeout.
  server.Route("/slow", HttpReply{200, R"({"ad_capping_time": 1})", "application/json", 3000});
  server.Route("/500", HttpReply{500, "{}"});
  // The body is well-formed JSON of 300009 bytes (7 + 300000 + 2), so size alone is the reason for
  // its refusal.
  server.Route("/big", HttpReply{200, "{\"k\": \"" + std::string(300000, 'x') + "\"}"});
  server.Route("/bad", HttpReply{200, R"({"ad_capping_time": )"});
  // Valid JSON with an object at the top, yet one nested value fails the whole fetch.
  server.Route("/nested", HttpReply{200, R"({"ad_capping_time": {"a": 1}})"});
  server.Route("/array", HttpReply{200, R"([1, 2])"});
  struct Case {
    const char* path;
    bool ok;
    const char* logged;  // part of the warning
  };
  const Case cases[] = {
      {"/good", true, ""},
      {"/slow", false, "timed out"},
      {"/500", false, "HTTP status 500"},
      {"/big", false, "larger than"},
      {"/bad", false, "line 1"},
      {"/nested", false, "key 'ad_capping_time' must be a string, number or boolean"},
      {"/array", false, "expected an object"},
  };
  for (const Case& c : cases) {
    LocalRemoteConfigSource s;
    s.url = server.Url(c.path);
    s.fetchTimeoutMs = 300;
    LocalRemoteConfig config(s);
    // Drops the warnings of earlier cases, so that a match below can only come from this route.
    // The config is new for each case as well, so no fetch status carries over.
    log.Clear();
    auto t = Fetch(config);
    ASSERT_TRUE(t) << c.path;
    EXPECT_EQ(t->IsCompleted(), c.ok) << c.path << ": " << t->error;
    EXPECT_EQ(config.Info().lastFetchStatus,
              c.ok ? LastFetchStatus::Success : LastFetchStatus::Failure)
        << c.path;
    if (!c.ok) {
      EXPECT_EQ(config.Info().lastFetchFailureReason, sdk::FetchFailureReason::Error) << c.path;
      EXPECT_TRUE(log.ContainsSubstring(c.logged)) << c.path;
    }
  }
}

TEST_F(LocalRemoteConfigTest, NoSource_FailsLikeAnOfflineDevice) {
  // The braces matter: with parentheses after the type name this line would declare a function
  // instead of an object.
  LocalRemoteConfig config(LocalRemoteConfigSource{});
  auto t = Fetch(config);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->IsFaulted());
  EXPECT_EQ(config.Info().lastFetchStatus, LastFetchStatus::Failure);
  EXPECT_EQ(config.Info().lastFetchFailureReason, sdk::FetchFailureReason::Error);
}

TEST_F(LocalRemoteConfigTest, FetchesCloserThanTheMinimumIntervalAreThrottled) {
  LocalRemoteConfigSource s;
  s.file = WriteFile("{}");
  // One minute, far longer than the gap between the two fetches below, so the second falls inside
  // the interval.
  s.minimumFetchIntervalMs = 60000;
  LocalRemoteConfig config(s);
  ASSERT_TRUE(Fetch(config)->IsCompleted());
  auto second = Fetch(config);
  EXPECT_TRUE(second->IsFaulted());
  EXPECT_EQ(config.Info().lastFetchFailureReason, sdk::FetchFailureReason::Throttled);
  // Allows one second of slack below the full 60000 ms.
  EXPECT_GE(config.Info().throttledEndTimeMs, config.Info().fetchTimeMs + 59000);
}

TEST_F(LocalRemoteConfigTest, MissingFile_IsAFailureNamingTheFile) {
  LocalRemoteConfigSource s;
  // The folder exists and only the file is absent, so the warning must come from opening the file.
  s.file = dir + "/absent.json";
  LocalRemoteConfig config(s);
  EXPECT_TRUE(Fetch(config)->IsFaulted());
  EXPECT_TRUE(log.ContainsSubstring("absent.json"));
}

TEST(ConfigValueTest, ConversionsOfTexts) {
  struct Case {
    const char* text;
    std::optional<int64_t> asLong;
    std::optional<bool> asBool;
  };
  // One leading space or sign is accepted, but "+-4" is not. Only "1" and "0" read as both a
  // number and a boolean. The 20-digit text is beyond int64_t, whose maximum has 19 digits, and
  // gives no value instead of a clamped one.
  const Case cases[] = {
      {"12", 12, std::nullopt},
      {" 9", 9, std::nullopt},
      {"+9", 9, std::nullopt},
      {"-4", -4, std::nullopt},
      {"+-4", std::nullopt, std::nullopt},
      {"1", 1, true},
      {"0", 0, false},
      {"true", std::nullopt, true},
      {"FALSE", std::nullopt, false},
      {"", std::nullopt, std::nullopt},
      {"3.5", std::nullopt, std::nullopt},
      {"abc", std::nullopt, std::nullopt},
      {"99999999999999999999", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    ConfigValue v(c.text, ValueSource::RemoteValue);
    EXPECT_EQ(v.TryLong(), c.asLong) << c.text;
    EXPECT_EQ(v.TryBoolean(), c.asBool) << c.text;
    // LongValue turns a failed conversion into 0, so "0" and "abc" look alike here and only
    // TryLong tells them apart.
    EXPECT_EQ(v.LongValue(), c.asLong.value_or(0)) << c.text;
  }
  // The text that TryLong refuses is fine as a double, and 3.5 is exact in binary, so plain
  // equality holds.
  EXPECT_EQ(ConfigValue("3.5", ValueSource::RemoteValue).DoubleValue(), 3.5);
}

}  // namespace
}  // namespace local_remote_config_test
