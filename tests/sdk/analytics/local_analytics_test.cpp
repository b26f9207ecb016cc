/*
 * Drives LocalAnalytics against a store file in a temporary directory and a local HTTP server,
 * checking what is kept, sent, retried and dropped. A test sets up its route and config first,
 * then builds the LocalAnalytics and logs events, which land in the store as pending rows. Uploads
 * progress while the test runs frames on the shared runtime, so the upload tests pump frames until
 * the pending count is zero and only then read the requests the server saw. Rows outlive both the
 * upload and the object, which is what the restart and full-store tests rely on.
 */
#include "sdk/analytics/local_analytics.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "tests/support/frames_until.h"
#include "tests/support/http_test_server.h"
#include "tests/support/test_runtime.h"

namespace local_analytics_test {
namespace {

using sdk::LocalAnalytics;
using sdk::LocalAnalyticsConfig;
using testing_support::FramesUntil;
using testing_support::HttpReply;
using testing_support::HttpRequestSeen;
using testing_support::HttpTestServer;

// GoogleTest builds a new fixture for each test, so no store, log or server state carries over. A
// LocalAnalytics local to a test body is destroyed before the runtime and server held here.
class LocalAnalyticsTest : public ::testing::Test {
 protected:
  // No collector is set, so events stay pending unless a test adds a URL. The path is the same on
  // each call within a test, so a second instance opens the first one's store.
  LocalAnalyticsConfig Config() {
    LocalAnalyticsConfig c;
    c.storePath = dir + "/analytics.sqlite";
    c.flushDelaySeconds = 0;
    c.firstRetrySeconds = 0.5f;
    c.maxBackoffSeconds = 2;
    c.uploadTimeoutMs = 300;
    return c;
  }
  // Event names a collector request carried, in order.
  static std::vector<std::string> Names(const HttpRequestSeen& r) {
    std::vector<std::string> out;
    // A body that isn't JSON, or lacks "events" or "name", throws here and fails the test.
    const nlohmann::json body = nlohmann::json::parse(r.body);
    for (auto& e : body.at("events")) out.push_back(e.at("name"));
    return out;
  }

  std::string dir = testing_support::MakeTempDir("analytics");
  engine::Runtime rt{testing_support::QuietOptions()};
  engine::LogCapture log;
  HttpTestServer server;
};

TEST_F(LocalAnalyticsTest, EventsAndPropertiesAreStoredWithTypedParameters) {
  LocalAnalytics a(Config());
  // The level is text and the 5 an integer, so the stored JSON must quote "12" but not 5. The keys
  // must also keep this order; sorting them would put "ImpdauPassed" first.
  a.LogEvent("win_level", {{"level", std::string("12")}, {"ImpdauPassed", int64_t(5)}, {"t", 1.5}});
  a.SetUserProperty("days_playing", "2");
  a.SendEvent("impdau_inter_passed", {{"ImpdauPassed", "5"}});
  auto rows = a.store().All();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].kind, "event");
  EXPECT_EQ(rows[0].name, "win_level");
  EXPECT_EQ(rows[0].params, R"({"level":"12","ImpdauPassed":5,"t":1.5})");
  EXPECT_EQ(rows[1].kind, "user_property");
  EXPECT_EQ(rows[1].params, R"({"value":"2"})");
  EXPECT_EQ(rows[2].kind, "attribution");
  EXPECT_EQ(rows[2].params, R"({"ImpdauPassed":"5"})");
  EXPECT_FALSE(rows[0].sent);
  EXPECT_EQ(a.store().PendingCount(), 3u) << "no collector: everything waits";
}

TEST_F(LocalAnalyticsTest, Upload_BatchesGoToTheCollectorAndAreMarkedSent) {
  server.Route("/collect", HttpReply{200, "{}"});
  auto c = Config();
  c.collectorUrl = server.Url("/collect");
  // Three events at two per batch must give two requests, a and b, then c. All three are logged
  // before the first frame is pumped.
  c.batchSize = 2;
  LocalAnalytics a(c);
  for (const char* name : {"a", "b", "c"}) a.LogEvent(name);
  ASSERT_TRUE(FramesUntil(rt, [&] { return a.store().PendingCount() == 0; }));
  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(Names(seen[0]), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Names(seen[1]), (std::vector<std::string>{"c"}));
  EXPECT_EQ(a.store().Count(), 3u) << "sent rows stay for the log";
}

TEST_F(LocalAnalyticsTest, ConsentRefused_EventsStayOnTheDevice_UntilItIsGiven) {
  server.Route("/collect", HttpReply{200, "{}"});
  auto c = Config();
  c.collectorUrl = server.Url("/collect");
  LocalAnalytics a(c);
  a.SetConsent(false);
  a.LogEvent("a");
  a.LogEvent("b");
  // An upload that must not happen can't be waited for, so a fixed run of frames stands in; the
  // flush delay is 0, so nothing else holds the events back.
  for (int i = 0; i < 30; ++i) rt.Frame();
  EXPECT_TRUE(server.Requests().empty()) << "nothing leaves the device without consent";
  EXPECT_EQ(a.store().PendingCount(), 2u);
  a.SetConsent(true);
  ASSERT_TRUE(FramesUntil(rt, [&] { return a.store().PendingCount() == 0; }));
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(Names(server.Requests()[0]), (std::vector<std::string>{"a", "b"}));
}

TEST_F(LocalAnalyticsTest, Upload_FailuresAreRetriedWithBackOffUntilAccepted) {
  // A 500, then a server too slow for the time limit, then acceptance.
  std::atomic<int> calls{0};
  server.Route("/collect", [&](const HttpRequestSeen&) {
    // The post-increment gives the first request 0, the second 1 and later ones 2 or more. The
    // second reply is delayed 2000 ms against the config's 300 ms limit, so it counts as a failure
    // despite its status 200.
    switch (calls++) {
      case 0:
        return HttpReply{500, "down"};
      case 1:
        return HttpReply{200, "{}", "application/json", 2000};
      default:
        return HttpReply{200, "{}"};
    }
  });
  auto c = Config();
  // The key is put in the query so that the log check at the end has something to look for.
  c.collectorUrl = server.Url("/collect") + "?key=SECRET";
  LocalAnalytics a(c);
  a.LogEvent("open_app");
  ASSERT_TRUE(FramesUntil(rt, [&] { return a.failedUploads() == 1; }));
  const int64_t firstFailureFrame = rt.time().frameCount;
  ASSERT_TRUE(FramesUntil(rt, [&] { return a.failedUploads() == 2; }));
  // The retry waited for its delay (0.5 s of real time = 30 headless frames).
  EXPECT_GE(rt.time().frameCount - firstFailureFrame, 30);
  ASSERT_TRUE(FramesUntil(rt, [&] { return a.store().PendingCount() == 0; }));
  // The count covers failures since the last success: it reached 2 and the accepted upload resets
  // it. Three calls in total show that nothing was sent again after acceptance.
  EXPECT_EQ(a.failedUploads(), 0);
  EXPECT_EQ(calls.load(), 3);
  EXPECT_TRUE(log.ContainsSubstring("Analytics: upload of 1 event(s) to http://127.0.0.1:"));
  EXPECT_TRUE(log.ContainsSubstring("HTTP status 500"));
  EXPECT_FALSE(log.ContainsSubstring("SECRET")) << "the collector's key never reaches the log";
}

TEST_F(LocalAnalyticsTest, PendingEventsSurviveARestartAndGoOutThen) {
  {
    // The inner scope destroys this instance before the next one opens the same file. Without a
    // collector both events are still pending by then.
    LocalAnalytics offline(Config());
    offline.LogEvent("play_level", {{"level", std::string("3")}});
    offline.LogEvent("win_level", {{"level", std::string("3")}});
  }
  server.Route("/collect", HttpReply{200, "{}"});
  auto c = Config();
  c.collectorUrl = server.Url("/collect");
  LocalAnalytics a(c);
  ASSERT_TRUE(FramesUntil(rt, [&] { return a.store().PendingCount() == 0; }));
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(Names(server.Requests()[0]), (std::vector<std::string>{"play_level", "win_level"}));
}

TEST_F(LocalAnalyticsTest, FullStore_DropsSentRowsFirstThenTheOldestPending) {
  auto c = Config();
  c.maxRows = 3;
  LocalAnalytics a(c);
  a.LogEvent("e1");
  // Marked by hand, as no collector is set; e1 is the only row so far. With room for three, e4
  // pushes out e1, which isn't counted as dropped because it was already sent. e5 then pushes out
  // the unsent e2, which is.
  a.store().MarkSent({a.store().All()[0].id});
  a.LogEvent("e2");
  a.LogEvent("e3");
  a.LogEvent("e4");  // the sent e1 goes
  EXPECT_EQ(a.store().dropped(), 0u);
  a.LogEvent("e5");  // now a pending one must go: e2
  std::vector<std::string> names;
  for (auto& r : a.store().All()) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"e3", "e4", "e5"}));
  EXPECT_EQ(a.store().dropped(), 1u);
  EXPECT_TRUE(log.ContainsSubstring("the event store is full"));
}

TEST_F(LocalAnalyticsTest, DamagedStore_IsMovedAsideNotOverwritten) {
  {
    // The stream closes at the end of this scope, so the bytes are on file before the store tries
    // to open it.
    std::ofstream f(dir + "/analytics.sqlite", std::ios::binary);
    f << "this is no database, but somebody's bytes";
  }
  LocalAnalytics a(Config());
  EXPECT_TRUE(a.store().IsOpen());
  a.LogEvent("open_app");
  EXPECT_EQ(a.store().Count(), 1u);
  std::ifstream aside(dir + "/analytics.sqlite.damaged-1", std::ios::binary);
  // The empty braces make the end-of-stream iterator, so the whole file is read.
  std::string kept((std::istreambuf_iterator<char>(aside)), {});
  EXPECT_EQ(kept, "this is no database, but somebody's bytes");
}

TEST_F(LocalAnalyticsTest, DependencyCheck_ContinuesOnAWorkerThreadWithTheSetStatus) {
  auto c = Config();
  c.dependencyStatus = sdk::DependencyStatus::UnavailableMissing;
  LocalAnalytics a(c);
  std::atomic<bool> done{false};
  std::thread::id on;
  sdk::DependencyStatus got = sdk::DependencyStatus::Available;
  // The flag is set last and is atomic, so once the test thread sees it, the plain variables
  // written before it can be read without a race.
  a.CheckAndFixDependenciesAsync([&](sdk::DependencyStatus s) {
    got = s;
    on = std::this_thread::get_id();
    done = true;
  });
  ASSERT_TRUE(FramesUntil(rt, [&] { return done.load(); }));
  EXPECT_EQ(got, sdk::DependencyStatus::UnavailableMissing);
  EXPECT_NE(on, std::this_thread::get_id());
}

TEST(DependencyStatusTest, NamesRoundTrip) {
  // The cast loop needs the enumerators to run without gaps from 0 to UnavailableOther; one added
  // after that would not be covered.
  for (int i = 0; i <= int(sdk::DependencyStatus::UnavailableOther); ++i) {
    sdk::DependencyStatus back{};
    ASSERT_TRUE(sdk::ParseDependencyStatus(sdk::ToString(sdk::DependencyStatus(i)), back));
    EXPECT_EQ(int(back), i);
  }
  sdk::DependencyStatus out{};
  EXPECT_FALSE(sdk::ParseDependencyStatus("available", out));
}

}  // namespace
}  // namespace local_analytics_test
