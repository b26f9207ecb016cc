/*
 * Drives the remote config code through a simulated game launch and checks which values the game
 * ends up with. Most tests describe a source (none, a JSON file or a local HTTP server), start the
 * launch, then run frames until a log line or a changed value shows that the fetch has ended.
 * Results are read from RemoteConfigManager's static getters, so the tests tell apart three sets
 * of values: those held at start, the registered defaults and those sent by the source. The list
 * parser and the fetch completion handler are also called directly.
 */
#include "game/services/remote_config_manager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "game/frame/game_utils.h"
#include "game/services/analytics_service_manager.h"
#include "tests/support/services_fixture.h"
#include "tests/support/http_test_server.h"
#include "tests/support/test_runtime.h"

namespace remote_config_manager_test {
namespace {

using services_testing::Journal;
using services_testing::Launch;
using testing_support::HttpReply;
using testing_support::HttpTestServer;

// Expected when a fetch succeeds but the reply has no rating list. The list is empty at start, so
// seeing these levels shows that the registered defaults were applied.
const std::vector<int> kThirteenLevels = {6, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65};

TEST(RemoteConfigManagerTest, ParseLevelList) {
  struct Case {
    const char* text;
    std::vector<int> levels;
  };
  // Parsing stops at the first entry that is not a whole number and keeps what came before it:
  // "6,10,x,15" gives 6 and 10, while "x,6" gives nothing. Spaces around a number and a single
  // plus sign are accepted. "1.5" is refused outright rather than read as 1, and so is a number
  // too large for a 32-bit int.
  const Case cases[] = {
      {"6,10,15", {6, 10, 15}},
      {" 9", {9}},
      {"+9", {9}},
      {"9 , 12 ", {9, 12}},
      {"-3,4", {-3, 4}},
      {"6,10,x,15", {6, 10}},
      {"x,6", {}},
      {"6,,10", {6}},
      {"7,", {7}},
      {"", {}},
      {"1.5,2", {}},
      {"99999999999,3", {}},
      {"+-4", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RemoteConfigManager::ParseLevelList(c.text), c.levels) << c.text;
}

// Everyone who heard AnalyticsServiceMessage.
class Listener : public engine::Behaviour {
 public:
  void On(const GameMessages::AnalyticsServiceMessage& m) {
    heard.push_back(m.AnalyticsServiceMessageAction);
  }
  // Kept in order of arrival, so a test that compares the whole vector also notices a repeated
  // message.
  std::vector<GameMessages::AnalyticsServiceAction> heard;
};

class RemoteConfigManagerLaunch : public ::testing::Test {
 protected:
  // The source and the listener must both be in place before Start(), because the launch makes its
  // own first fetch and may publish its message from it.
  void StartWith(sdk::LocalRemoteConfigSource source) {
    launch.RemoteConfigFrom(std::move(source));
    listener = engine::GameObject::Create("Listener")->AddComponent<Listener>();
    GameUtils::AddHandler(listener, &Listener::On);
    manager = launch.Start();
  }
  // Runs frames until the fetch's completion has been logged.
  void UntilFetchEnded() {
    // Matches success, error and cancel lines alike, so the caller must check which one it got. A
    // line left from an earlier fetch would end the wait at once, so clear the log before waiting
    // for another. A failed ASSERT leaves only this helper, not the test.
    ASSERT_TRUE(launch.FramesUntil([&] { return launch.log.ContainsSubstring("Fetch "); }));
    launch.rt.RunFrames(3);  // the activation's completion
  }
  std::string File(const std::string& text) {
    const std::string path = testing_support::MakeTempDir("remote") + "/remote.json";
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before anyone gets the path.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // The state before any config is activated. A failed fetch must leave all of it alone, including
  // the ready flag and the listener, which must have heard nothing.
  void ExpectStartValues() {
    EXPECT_EQ(RemoteConfigManager::interstitialCappingTime(), 30);
    EXPECT_EQ(RemoteConfigManager::interstitialStartLevel(), 2);
    EXPECT_EQ(RemoteConfigManager::IntersConfigPosition(), 0);
    EXPECT_EQ(RemoteConfigManager::StartShowSelectSkill(), 3);
    EXPECT_TRUE(RemoteConfigManager::enableBooster());
    EXPECT_TRUE(RemoteConfigManager::enableSelectSkill());
    EXPECT_TRUE(RemoteConfigManager::levelRateGamePopUp().empty());
    EXPECT_FALSE(manager->IsRemoteConfigReady);
    EXPECT_TRUE(listener->heard.empty());
  }

  Journal journal;
  // Built from journal, so it must stay declared after it.
  Launch launch{journal};
  Listener* listener = nullptr;
  AnalyticsServiceManager* manager = nullptr;
};

TEST_F(RemoteConfigManagerLaunch, Offline_StartValuesStay) {
  StartWith({});
  UntilFetchEnded();
  EXPECT_TRUE(launch.log.Contains(engine::LogLevel::Info, "Fetch encountered an error."));
  EXPECT_TRUE(launch.log.Contains(engine::LogLevel::Info, "Fetch failed for unknown reason"));
  ExpectStartValues();
}

TEST_F(RemoteConfigManagerLaunch, ServerWithoutKeys_TheRegisteredDefaultsApply) {
  HttpTestServer server;
  server.Route("/config", HttpReply{200, "{}"});
  sdk::LocalRemoteConfigSource s;
  s.url = server.Url("/config");
  StartWith(s);
  // The rating list is empty until values are applied, which makes it a usable signal that
  // activation is over.
  ASSERT_TRUE(
      launch.FramesUntil([&] { return !RemoteConfigManager::levelRateGamePopUp().empty(); }));
  // The start value is 30 and the registered default is 0, so this line proves the defaults took
  // over. The 3 and the true below are the same before and after and could not show it.
  EXPECT_EQ(RemoteConfigManager::interstitialCappingTime(), 0);
  EXPECT_EQ(RemoteConfigManager::levelRateGamePopUp(), kThirteenLevels);
  EXPECT_EQ(RemoteConfigManager::StartShowSelectSkill(), 3);
  EXPECT_TRUE(RemoteConfigManager::enableBooster());
  EXPECT_TRUE(manager->IsRemoteConfigReady);
  EXPECT_EQ(listener->heard, std::vector<GameMessages::AnalyticsServiceAction>{
                                 GameMessages::AnalyticsServiceAction::Initialized});
  for (const char* line : {"Fetch completed successfully!", "Fetch Success"})
    EXPECT_TRUE(launch.log.Contains(engine::LogLevel::Info, line)) << line;
  EXPECT_TRUE(launch.log.ContainsSubstring("Remote data loaded and ready (last fetch time 20"));
  EXPECT_EQ(server.RequestCount("/config"), 1u) << "one fetch per launch";
}

TEST_F(RemoteConfigManagerLaunch, ServerValues_AreCopiedIntoTheFields) {
  sdk::LocalRemoteConfigSource s;
  // Numbers and booleans may arrive as JSON strings: "5" is read as 5 and "false" as false. The
  // rating list goes through the parser, so " 3,+8, 12,later" becomes 3, 8, 12 and ends at the
  // word.
  s.file =
      File(R"({"ad_capping_time": 20, "inters_config_position": 1, "config_start_select_skill": "5",
                    "enable_booster": false, "enable_select_skill": "false", "inters_start_level": 4,
                    "popup_rate_us_level": " 3,+8, 12,later"})");
  StartWith(s);
  ASSERT_TRUE(
      launch.FramesUntil([&] { return !RemoteConfigManager::levelRateGamePopUp().empty(); }));
  EXPECT_EQ(RemoteConfigManager::interstitialCappingTime(), 20);
  EXPECT_EQ(RemoteConfigManager::IntersConfigPosition(), 1);
  EXPECT_EQ(RemoteConfigManager::StartShowSelectSkill(), 5);
  EXPECT_EQ(RemoteConfigManager::interstitialStartLevel(), 4);
  EXPECT_FALSE(RemoteConfigManager::enableBooster());
  EXPECT_FALSE(RemoteConfigManager::enableSelectSkill());
  EXPECT_EQ(RemoteConfigManager::levelRateGamePopUp(), (std::vector<int>{3, 8, 12}));
  EXPECT_TRUE(RemoteConfigManager::levelConfig().empty());
}

TEST_F(RemoteConfigManagerLaunch, UntrustedValuesOutOfRange_AreLoggedAndTheFieldsKept) {
  sdk::LocalRemoteConfigSource s;
  s.file =
      File(R"({"ad_capping_time": -5, "popup_rate_us_level": "never,6", "enable_booster": "maybe",
                    "config_start_select_skill": 7, "inters_config_position": 2})");
  StartWith(s);
  // Waits for the one changed value that shows itself here, 3 becoming 7. It also shows that a
  // refused value does not hold up the valid ones beside it. The rating list cannot serve as the
  // signal because it stays empty.
  ASSERT_TRUE(launch.FramesUntil([&] { return RemoteConfigManager::StartShowSelectSkill() == 7; }));
  // A refused value leaves the field as it was, at 30; it does not fall back to the registered
  // default of 0.
  EXPECT_EQ(RemoteConfigManager::interstitialCappingTime(), 30);
  EXPECT_TRUE(RemoteConfigManager::levelRateGamePopUp().empty());
  EXPECT_TRUE(RemoteConfigManager::enableBooster());
  EXPECT_EQ(RemoteConfigManager::IntersConfigPosition(), 2)
      << "any position is the server's to say";
  EXPECT_TRUE(
      launch.log.Contains(engine::LogLevel::Warning,
                          "Remote config: ad_capping_time = '-5' is not a whole number from 0 "
                          "to 86400; keeping 30"));
  EXPECT_TRUE(
      launch.log.ContainsSubstring("popup_rate_us_level = 'never,6' holds no level number"));
  EXPECT_TRUE(launch.log.ContainsSubstring("enable_booster = 'maybe' is not true or false"));
}

TEST_F(RemoteConfigManagerLaunch, BadServers_LeaveTheStartValues) {
  HttpTestServer server;
  server.Route("/500", HttpReply{500, "{}"});
  server.Route("/slow", HttpReply{200, R"({"ad_capping_time": 1})", "application/json", 3000});
  // Well-formed JSON with status 200, so its size of over 300,000 characters is the only reason to
  // refuse it.
  server.Route("/big", HttpReply{200, "{\"k\":\"" + std::string(300000, 'x') + "\"}"});
  // Cut off after a readable pair. The capping time must still be 30 afterwards, not 1, so nothing
  // is taken from a broken body.
  server.Route("/bad", HttpReply{200, R"({"ad_capping_time": 1,)"});
  sdk::LocalRemoteConfigSource s;
  s.fetchTimeoutMs = 300;
  s.url = server.Url("/500");
  StartWith(s);
  UntilFetchEnded();
  ExpectStartValues();
  for (const char* path : {"/slow", "/big", "/bad"}) {
    s.url = server.Url(path);
    launch.RemoteConfigFrom(s);
    // Without this the error line of the previous fetch would end the wait immediately and satisfy
    // the check below.
    launch.log.Clear();
    AnalyticsServiceManager::FetchData([] { FAIL() << "no success"; });
    UntilFetchEnded();
    EXPECT_TRUE(launch.log.Contains(engine::LogLevel::Info, "Fetch encountered an error.")) << path;
    ExpectStartValues();
  }
}

TEST_F(RemoteConfigManagerLaunch, AThrottledFetch_SaysUntilWhen) {
  sdk::LocalRemoteConfigSource s;
  s.file = File("{}");
  // One hour in milliseconds. The launch's own fetch uses up the allowance, so the second fetch
  // falls inside the interval and is throttled.
  s.minimumFetchIntervalMs = 3600 * 1000;
  StartWith(s);
  ASSERT_TRUE(launch.FramesUntil([&] { return manager->IsRemoteConfigReady; }));
  AnalyticsServiceManager::FetchData(nullptr);
  ASSERT_TRUE(
      launch.FramesUntil([&] { return launch.log.ContainsSubstring("Fetch throttled until 20"); }));
}

// A service whose fetch information says whatever the test wants.
class ScriptedConfig : public sdk::LocalRemoteConfig {
 public:
  ScriptedConfig() : LocalRemoteConfig({}) {}
  sdk::FetchInfo Info() const override { return info; }
  sdk::FetchInfo info;
};

TEST_F(RemoteConfigManagerLaunch, FetchComplete_PendingAndUnknownStatus) {
  auto owned = std::make_unique<ScriptedConfig>();
  // Install takes over ownership, so a plain pointer is kept first to let the test change the
  // reported status later.
  ScriptedConfig* config = owned.get();
  sdk::RemoteConfig::Install(std::move(owned));
  RemoteConfigManager m;
  config->info.lastFetchStatus = sdk::LastFetchStatus::Pending;
  // The task's state and the service's last fetch status are reported separately, so this one call
  // logs both a cancel line and a pending line.
  m.FetchComplete(sdk::ConfigTask{sdk::TaskState::Canceled, false, ""});
  EXPECT_TRUE(launch.log.Contains(engine::LogLevel::Info, "Fetch canceled."));
  EXPECT_TRUE(launch.log.Contains(engine::LogLevel::Info, "Latest Fetch call still pending."));
  // A value meant to match no known status. FetchComplete must throw on it rather than pass over
  // it.
  config->info.lastFetchStatus = sdk::LastFetchStatus(7);
  EXPECT_THROW(m.FetchComplete(sdk::ConfigTask{}), std::logic_error);
}

}  // namespace
}  // namespace remote_config_manager_test
