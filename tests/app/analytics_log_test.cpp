/*
 * Runs the whole app in temporary data folders to check the analytics log option and the settings
 * of the online services. The first test fills an event database itself and then lets the app
 * print it; the second gives the app a folder with no database; the third passes service settings
 * and looks at the exit code alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/runner.h"
#include "sdk/analytics/event_store.h"
#include "tests/support/run_support.h"
#include "tests/support/test_runtime.h"

namespace analytics_log_test {
namespace {

TEST(Runner_AnalyticsLog, PrintsTheStoredEventsOldestFirst) {
  const std::string dir = testing_support::MakeTempDir("analytics-log");
  {
    // The inner scope destroys this store before app::Run reads the same database file.
    sdk::EventStore store;
    ASSERT_TRUE(store.Open(dir + "/data/analytics.sqlite"));
    store.Append("event", "win_level", R"({"level":"12"})", 0);
    const int64_t sent = store.Append("user_property", "days_playing", R"({"value":"1"})", 0);
    // Marking one of the two events makes the output show both states and count one as not
    // uploaded.
    store.MarkSent({sent});
  }
  app::RunOptions o = testing_support::HeadlessOptions(dir);
  o.analyticsLog = true;
  testing::internal::CaptureStdout();
  EXPECT_EQ(app::Run(o), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  const size_t win = out.find(R"(event win_level {"level":"12"} (pending))");
  const size_t days = out.find(R"(user_property days_playing {"value":"1"} (sent))");
  EXPECT_NE(win, std::string::npos) << out;
  EXPECT_NE(days, std::string::npos) << out;
  // Both values are offsets into the output, so the smaller one was printed first.
  EXPECT_LT(win, days) << out;
  EXPECT_NE(out.find("2 analytics event(s), 1 not uploaded"), std::string::npos) << out;
  std::filesystem::remove_all(dir);
}

TEST(Runner_AnalyticsLog, AnEmptyDataFolderSaysSo) {
  const std::string dir = testing_support::MakeTempDir("analytics-log");
  app::RunOptions o = testing_support::HeadlessOptions(dir);
  o.analyticsLog = true;
  testing::internal::CaptureStdout();
  EXPECT_EQ(app::Run(o), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("no analytics events"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir + "/data/analytics.sqlite")) << "nothing is created";
  std::filesystem::remove_all(dir);
}

TEST(Runner_AnalyticsLog, TheServiceSettingsAreSettings) {
  const std::string dir = testing_support::MakeTempDir("analytics-set");
  app::RunOptions o = testing_support::HeadlessOptions(dir);
  o.frames = 1;
  // An unknown key makes Run return 2, so exit code 0 shows that these keys exist, even though the
  // file named here need not.
  o.settings = {"analytics.collectorUrl=http://127.0.0.1:9/collect",
                "remoteConfig.url=", "remoteConfig.file=/nowhere.json",
                "analytics.dependencyStatus=UnavailableMissing"};
  EXPECT_EQ(app::Run(o), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace analytics_log_test
