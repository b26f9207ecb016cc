/*
 * Checks what the static AnalyticsManager calls send, and how AnalyticsServiceManager holds events
 * back while its dependency check is pending or has failed. A Launch is built around a Journal and
 * carries an engine runtime and a log; Start brings the services up, the calls are made, and the
 * journal is compared with the expected messages. Events need a ready service, while attribution
 * messages go out regardless. The counters live in the preferences of the data folder, so tests
 * that span several launches hand the same folder to each of them.
 */
#include "game/services/analytics_manager.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/prefs/preferences_store.h"
#include "game/services/analytics_service_manager.h"
#include "game/services/analytics_string_event.h"
#include "game/services/attribution_manager.h"
#include "sdk/analytics/local_analytics.h"
#include "tests/support/services_fixture.h"
#include "tests/support/test_runtime.h"

namespace analytics_manager_test {
namespace {

using services_testing::Journal;
using services_testing::Launch;
using services_testing::Sent;

// The parameters are JSON text compared as written, so key order and quoting count: {"Level":3}
// and {"level":"3"} are different expectations.
Sent Event(const char* name, const char* params = "{}") { return {"event", name, params, {}}; }
Sent Attribution(const char* name, const char* params = "{}") {
  return {"attribution", name, params, {}};
}
// Wraps the value the way a user property is journalled, so "8" becomes {"value":"8"}. Nothing is
// escaped, so a value with a quote or backslash would give broken JSON.
Sent Property(const char* name, const char* value) {
  return {"user_property", name, std::string("{\"value\":\"") + value + "\"}", {}};
}

// Runs one call per row in a launch of its own, so no row sees the messages or counters of the row
// before it. The two impdau rows rely on this: both expect a count of 1.
TEST(AnalyticsManagerTest, EveryOperation_SendsItsEventsAndParametersInOrder) {
  struct Case {
    const char* what;
    std::function<void()> call;
    // The complete journal after the call, in sending order. An extra, missing or swapped message
    // fails the row.
    std::vector<Sent> expected;
  };
  // Similar calls differ in ways the rows pin down. The level is text in play_level, win_level and
  // lose_level but a number in the level_ events, and the one-argument forms use the key "Level"
  // where the two-argument forms use "level". An advert count of 0 gives has_ads "No", while 3 or
  // the default gives "Yes". The impdau count goes to analytics as the number 1 and to attribution
  // as the text "1". Second arguments of play, win and lose do not show up in the parameters.
  const Case cases[] = {
      {"open", [] { AnalyticsManager::LogEventOpenApp(); }, {Event("open_app")}},
      {"play",
       [] { AnalyticsManager::LogEventPlayLevel(4, 2); },
       {Event("play_level", R"({"level":"4"})")}},
      {"win",
       [] { AnalyticsManager::LogEventWinLevel(12, 0); },
       {Event("win_level", R"({"level":"12"})")}},
      {"lose",
       [] { AnalyticsManager::LogEventLoseLevel(7, 3); },
       {Event("lose_level", R"({"level":"7"})")}},
      {"show inter",
       [] { AnalyticsManager::LogEventShowInterstitial(); },
       {Event("show_interstitial_ads",
              R"({"has_ads":"Yes","internet_available":"Yes","placement":""})"),
        Attribution("show_interstitial_ads")}},
      {"show inter 0",
       [] { AnalyticsManager::LogEventShowInterstitial(0, "WIN"); },
       {Event("show_interstitial_ads",
              R"({"has_ads":"No","internet_available":"Yes","placement":"WIN"})"),
        Attribution("show_interstitial_ads")}},
      {"show reward",
       [] { AnalyticsManager::LogEventShowReward(); },
       {Event("show_rewarded_ads",
              R"({"has_ads":"Yes","internet_available":"Yes","placement":""})"),
        Attribution("show_rewarded_ads")}},
      {"show reward 3",
       [] { AnalyticsManager::LogEventShowReward(3, "skin"); },
       {Event("show_rewarded_ads",
              R"({"has_ads":"Yes","internet_available":"Yes","placement":"skin"})"),
        Attribution("show_rewarded_ads")}},
      {"impdau inter",
       [] { AnalyticsManager::LogEventImpdauInterPassed(); },
       {Event("impdau_inter_passed", R"({"ImpdauPassed":1})"),
        Attribution("impdau_inter_passed", R"({"ImpdauPassed":"1"})")}},
      {"impdau reward",
       [] { AnalyticsManager::LogEventImpdauRewardPassed(); },
       {Event("impdau_reward_passed", R"({"ImpdauPassed":1})"),
        Attribution("impdau_reward_passed", R"({"ImpdauPassed":"1"})")}},
      {"click inter",
       [] { AnalyticsManager::LogEventClickInterAds(); },
       {Event("ad_click_interstitial")}},
      {"click reward",
       [] { AnalyticsManager::LogEventClickRewardedVideoAds(); },
       {Event("ad_click_reward")}},
      {"click banner",
       [] { AnalyticsManager::LogEventClickBannerAds(); },
       {Event("ad_click_banner")}},
      {"click aoa",
       [] { AnalyticsManager::LogEventClickAOAAds(); },
       {Event("ad_OnAdDidRecordImpression_aoa")}},
      {"engage win",
       [] { AnalyticsManager::LogEventLevelEngage(5, 1); },
       {Event("level_engage", R"({"Level":5,"Result":"Win"})")}},
      {"engage lose",
       [] { AnalyticsManager::LogEventLevelEngage(5, 0); },
       {Event("level_engage", R"({"Level":5,"Result":"Lose"})")}},
      {"engage passed",
       [] { AnalyticsManager::LogEventLevelEngagePassed(9); },
       {Event("level_engage_passed", R"({"EngageWithLevel":9})")}},
      {"start",
       [] { AnalyticsManager::LogEventLevelStart(3); },
       {Event("level_start", R"({"Level":3})")}},
      {"start gold",
       [] { AnalyticsManager::LogEventLevelStart(3, 250); },
       {Event("level_start", R"({"level":3,"current_gold":250})")}},
      {"passed",
       [] { AnalyticsManager::LogEventLevelPassed(8); },
       {Event("level_passed", R"({"Level":8})"), Property("level_reach", "8")}},
      {"passed time",
       [] { AnalyticsManager::LogEventLevelPassed(8, 95); },
       {Event("level_passed", R"({"level":8,"time_played":95})"), Property("level_reach", "8")}},
      {"failed",
       [] { AnalyticsManager::LogEventLevelFailed(6); },
       {Event("level_failed", R"({"Level":6})")}},
      {"failed count",
       [] { AnalyticsManager::LogEventLevelFailed(6, 2); },
       {Event("level_failed", R"({"level":6,"fail_count":2})")}},
      {"inter available",
       [] { AnalyticsManager::LogEventInterstitialAvailable(); },
       {Event("ad_inter_load"), Attribution("af_inters_api_called")}},
      {"inter fail",
       [] { AnalyticsManager::LogEventInterstitialFailToShow("no fill"); },
       {Event("ad_inter_fail", R"({"errormsg":"no fill"})")}},
      {"reward available",
       [] { AnalyticsManager::LogEventRewardVideoAvailable(); },
       {Event("ads_reward_offer"), Attribution("af_rewarded_api_called")}},
      {"reward fail",
       [] { AnalyticsManager::LogEventRewardVideoFailToShow("timeout"); },
       {Event("ads_reward_fail", R"({"errormsg":"timeout"})")}},
      {"reward complete",
       [] { AnalyticsManager::LogEventRewardAdComplete(); },
       {Attribution("af_rewarded_ad_completed")}},
  };
  for (const Case& c : cases) {
    // Declared before the launch that writes to it, so it is destroyed after that launch.
    Journal journal;
    Launch launch(journal);
    // The service has to be ready before the call is made, or the events would be dropped and only
    // the attribution messages would arrive.
    launch.Start(false);
    journal.sent.clear();  // the day counter's property
    c.call();
    // A failed expectation does not stop the loop, so the label is what tells which row went
    // wrong.
    EXPECT_EQ(journal.sent, c.expected) << c.what;
  }
}

TEST(AnalyticsManagerTest, PlayWinLose_WriteTheirLogLines) {
  Journal journal;
  Launch launch(journal);
  launch.Start(false);
  AnalyticsManager::LogEventPlayLevel(1, 0);
  AnalyticsManager::LogEventWinLevel(1, 0);
  AnalyticsManager::LogEventLoseLevel(1, 0);
  for (const char* line : {"Event Play", "Event Win", "Event Loses"})
    EXPECT_TRUE(launch.log.Contains(engine::LogLevel::Info, line)) << line;
}

// The answer is the text "Yes" or "No" rather than a bool, the same form the advert events carry
// in internet_available.
TEST(AnalyticsManagerTest, HasInternet_FollowsTheDeviceReachability) {
  Journal journal;
  Launch launch(journal);
  EXPECT_EQ(AnalyticsManager::HasInternet(), "Yes");
  // Swapped in the middle of a launch: the second answer must change, so the first one may not be
  // remembered.
  sdk::Reachability::Install(
      std::make_unique<sdk::FixedNetworkReachability>(sdk::NetworkReachability::NotReachable));
  EXPECT_EQ(AnalyticsManager::HasInternet(), "No");
}

// "days_playing" values the launch sent.
std::vector<std::string> DaysPlayingSent(const Journal& journal) {
  std::vector<std::string> out;
  // Other user properties, such as level_reach, are journalled under the same kind, hence the
  // second filter by name. The result holds the JSON text, not the bare number.
  for (const Sent& s : journal.Of("user_property"))
    if (s.name == AnalyticsStringEvent::daysPlaying) out.push_back(s.params);
  return out;
}

// One complete launch on a given calendar day. The runtime is gone again on return, so the next
// call with the same folder acts as a restart that finds the saved day and count.
std::vector<std::string> LaunchOn(const std::string& dataDir, int day, int year) {
  Journal journal;
  Launch launch(journal, dataDir);
  // Has to come before Start, because the day is counted while the services start and not by a
  // later call.
  AnalyticsManager::SetClock([=] { return AnalyticsManager::LocalDay{day, year}; });
  launch.Start(false);
  return DaysPlayingSent(journal);
}

// Day 40 sends 1, a second launch on day 40 sends nothing, and day 41 sends 2. The value is the
// number of different days played, not the number of launches.
TEST(AnalyticsManagerTest, DaysPlaying_OncePerCalendarDay) {
  const std::string dir = testing_support::MakeTempDir("days");
  EXPECT_EQ(LaunchOn(dir, 40, 2026), std::vector<std::string>{R"({"value":"1"})"});
  EXPECT_EQ(LaunchOn(dir, 40, 2026), std::vector<std::string>{}) << "the same day again";
  EXPECT_EQ(LaunchOn(dir, 41, 2026), std::vector<std::string>{R"({"value":"2"})"});
}

// Day 100 of 2027 has the same day number as the stored day 100 of 2026. Only the stored year
// tells them apart, so comparing the day alone would leave the count at 1.
TEST(AnalyticsManagerTest, DaysPlaying_TheSameDayAYearLaterCounts) {
  const std::string dir = testing_support::MakeTempDir("days-year");
  EXPECT_EQ(LaunchOn(dir, 100, 2026), std::vector<std::string>{R"({"value":"1"})"});
  EXPECT_EQ(LaunchOn(dir, 100, 2027), std::vector<std::string>{R"({"value":"2"})"});
  // A bare runtime on the same folder, with no analytics started, reads what the two launches left
  // in the preferences.
  engine::Runtime rt(services_testing::Launch::Options(dir));
  EXPECT_EQ(rt.prefs().GetInt(AnalyticsManager::kLatestDayKey), 100) << "kept as stored";
  EXPECT_EQ(rt.prefs().GetInt(AnalyticsManager::kLatestDayYearKey), 2027);
  EXPECT_EQ(rt.prefs().GetInt(AnalyticsManager::kDaysPlayedKey), 2);
}

// With a count of 7, day 200 and no year stored, a launch on day 200 must send nothing and one on
// day 201 must send 8. Treating the missing year as a different year would count day 200 twice.
TEST(AnalyticsManagerTest, DaysPlaying_AStoreWithoutTheYearTakesItsDayAsThisYears) {
  const std::string dir = testing_support::MakeTempDir("days-old");
  {
    // The inner scope ends this runtime before LaunchOn opens the same folder. The year key is
    // left out on purpose, as that is the case under test.
    engine::Runtime rt(services_testing::Launch::Options(dir));
    rt.prefs().SetInt(AnalyticsManager::kDaysPlayedKey, 7);
    rt.prefs().SetInt(AnalyticsManager::kLatestDayKey, 200);
  }
  EXPECT_EQ(LaunchOn(dir, 200, 2026), std::vector<std::string>{});
  EXPECT_EQ(LaunchOn(dir, 201, 2026), std::vector<std::string>{R"({"value":"8"})"});
}

// Three calls in the first launch and two in the second must give 5, which holds only if the count
// is read back from the preferences.
TEST(AnalyticsManagerTest, InterstitialCounter_GrowsAcrossLaunches) {
  const std::string dir = testing_support::MakeTempDir("impdau");
  Journal journal;
  {
    // Scoped so that the first launch is torn down before the second one opens the folder.
    Launch first(journal, dir);
    first.Start(false);
    for (int i = 0; i < 3; ++i) AnalyticsManager::LogEventImpdauInterPassed();
  }
  journal.sent.clear();
  Launch second(journal, dir);
  second.Start(false);
  AnalyticsManager::LogEventImpdauInterPassed();
  AnalyticsManager::LogEventImpdauInterPassed();
  // Guards the index below: with fewer than two entries, size() - 2 would wrap round to a huge
  // unsigned number.
  ASSERT_GE(journal.sent.size(), 2u);
  // Each call sends the event and then its attribution copy, so the last two entries belong to the
  // fifth call.
  EXPECT_EQ(journal.sent[journal.sent.size() - 2],
            Event("impdau_inter_passed", R"({"ImpdauPassed":5})"));
  EXPECT_EQ(journal.sent.back(), Attribution("impdau_inter_passed", R"({"ImpdauPassed":"5"})"));
  EXPECT_EQ(second.rt.prefs().GetInt(AnalyticsManager::kImpdauRewardKey, 0), 0) << "its own key";
}

// Initialize is called directly and no frame is run, which keeps the service in the state between
// asking for the check and handling its answer.
TEST(AnalyticsServiceManagerTest, BeforeTheCheckEnds_CallsAreDroppedButAttributionGoesOut) {
  Journal journal;
  Launch launch(journal);
  AnalyticsServiceManager* m = AnalyticsServiceManager::Instance();
  m->enableRemoteConfig = false;
  m->Initialize();
  // The check's answer waits for the worker-results step: no frame has run yet.
  EXPECT_FALSE(m->IsServiceReady());
  AnalyticsManager::LogEventWinLevel(3, 0);
  // The count still goes up while the event itself is dropped: the attribution message already
  // carries 1.
  AnalyticsManager::LogEventImpdauInterPassed();
  EXPECT_EQ(journal.sent,
            (std::vector<Sent>{Attribution("impdau_inter_passed", R"({"ImpdauPassed":"1"})")}));
  EXPECT_TRUE(launch.log.ContainsSubstring("Analytics is not ready; win_level not sent"));
  EXPECT_TRUE(launch.log.Contains(engine::LogLevel::Info, "Initialize AnalyticsServiceManager"));
  ASSERT_TRUE(launch.FramesUntil([&] { return m->IsServiceReady(); }));
  AnalyticsManager::LogEventWinLevel(3, 0);
  // Only the last entry is compared, since becoming ready sends the day property first.
  EXPECT_EQ(journal.sent.back(), Event("win_level", R"({"level":"3"})"));
}

// The day property is sent as part of handling the check's answer, so the thread the journal
// recorded for it shows where that answer was handled.
TEST(AnalyticsServiceManagerTest, CheckResult_IsHandledOnTheMainThread) {
  Journal journal;
  Launch launch(journal);
  launch.Start(false);
  const auto props = journal.Of("user_property");
  ASSERT_EQ(props.size(), 1u);
  EXPECT_EQ(props[0].name, "days_playing");
  EXPECT_EQ(props[0].thread, std::this_thread::get_id());
  EXPECT_TRUE(
      launch.log.Contains(engine::LogLevel::Info, "Analytics dependency status: Available"));
}

TEST(AnalyticsServiceManagerTest, CheckFailed_OneErrorAndAnalyticsStaysOff) {
  Journal journal;
  Launch launch(journal, "", sdk::DependencyStatus::UnavailableMissing);
  AnalyticsServiceManager* m = launch.Start();
  // Extra frames give a repeated error or a late change to ready the chance to appear before the
  // checks.
  launch.rt.RunFrames(5);
  EXPECT_FALSE(m->IsServiceReady());
  EXPECT_EQ(launch.log.Count(engine::LogLevel::Error), 1u);
  EXPECT_TRUE(launch.log.Contains(
      engine::LogLevel::Error, "Could not resolve all analytics dependencies: UnavailableMissing"));
  AnalyticsManager::LogEventOpenApp();
  AnalyticsManager::LogEventRewardVideoAvailable();
  // The journal was never cleared, so this also shows that no days_playing property was sent. The
  // open_app event has no attribution copy and leaves no trace.
  EXPECT_EQ(journal.sent, (std::vector<Sent>{Attribution("af_rewarded_api_called")}));
  EXPECT_FALSE(launch.log.ContainsSubstring("Fetch")) << "no remote configuration either";
}

TEST(AnalyticsServiceManagerTest, WithTheLocalService_EventsLandInTheEventStore) {
  Journal unused;
  Launch launch(unused);
  // Placed after the launch is built and before Start, so that the start-up messages already go to
  // the local services.
  sdk::Analytics::Install(nullptr);  // back to the local services
  sdk::Analytics::InstallAttribution(nullptr);
  launch.Start(false);
  AnalyticsManager::LogEventWinLevel(12, 0);
  AnalyticsManager::LogEventImpdauInterPassed();
  // The cast is valid only because the local service was put back above; with another service
  // installed it would be undefined behaviour.
  auto& local = static_cast<sdk::LocalAnalytics&>(sdk::Analytics::Current());
  std::vector<std::string> rows;
  for (auto& r : local.store().All()) rows.push_back(r.kind + " " + r.name + " " + r.params);
  // Events, properties and attribution messages share one store and keep their sending order. The
  // day property comes first because it is sent during start-up.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      R"(user_property days_playing {"value":"1"})",
                      R"(event win_level {"level":"12"})",
                      R"(event impdau_inter_passed {"ImpdauPassed":1})",
                      R"(attribution impdau_inter_passed {"ImpdauPassed":"1"})",
                  }));
}

TEST(AttributionTest, InertServicesStartQuietly) {
  Journal journal;
  Launch launch(journal);
  AttributionManager::Instance()->Initialize();
  EXPECT_TRUE(launch.log.Contains(engine::LogLevel::Info, "Initialize AttributionManager"));
  AppTrackingTransparency* att = AppTrackingTransparency::Instance();
  att->Initialize();
  // Initialize does not finish the step itself; the count moves from 0 to 1 only when a frame
  // runs.
  EXPECT_EQ(att->finishedSteps, 0);
  launch.rt.Frame();
  EXPECT_EQ(att->finishedSteps, 1) << "one frame later";
  EXPECT_TRUE(journal.sent.empty());
  EXPECT_STREQ(AttributionEventKeys::ad_impression, "");
}

}  // namespace
}  // namespace analytics_manager_test
