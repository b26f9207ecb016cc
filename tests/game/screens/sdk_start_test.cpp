// The start-up of the outside services on reachability, the no-connection notice, the
// no-advert notice, and the reachability service itself.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/settings.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "game/frame/game_messages.h"
#include "game/frame/game_utils.h"
#include "game/screens/notices.h"
#include "game/screens/sdk_auto_initializer.h"
#include "game/services/sdk_services.h"
#include "sdk/net/connection_probe.h"
#include "tests/support/test_runtime.h"

namespace {

// Drives the start-up of the services on a simulated clock. The fixture boots a runtime over a
// temporary data folder, makes the probe's answer depend on unscaled time against `onlineAt_`, and
// records analytics starts and connection messages. A test sets `onlineAt_`, launches the
// initializer and steps frames, then compares the recorded times with the moment the connection
// came. The `ReachabilityTest` cases work without the fixture, on probes of their own or on real
// loopback sockets.
class SdkStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startedAt_.clear();
    messages_.clear();
    dir_ = testing_support::MakeTempDir("sdkstart");
    engine::RuntimeOptions o = testing_support::QuietOptions();
    o.dataDir = dir_;
    rt_ = std::make_unique<engine::Runtime>(o);
    engine::RunBootHooks();
    // The lambda reads `onlineAt_` on each call, so a test may still set it after `SetUp`. The
    // default 0 means online from the first frame.
    sdk::ConnectionProbe::Current().answer = [this] {
      return engine::Time::unscaledTime() >= onlineAt_;
    };
    SdkServices::Get().startAnalytics = [this] {
      startedAt_.push_back(engine::Time::unscaledTime());
    };
    sub_ = GameUtils::AsObservable<GameMessages::InternetMessage>().Subscribe(
        [this](const GameMessages::InternetMessage& m) { messages_.push_back(m.isConnected); });
  }
  void TearDown() override {
    // The handler captures the fixture, so the subscription ends first. The folder goes last
    // because the runtime uses it as its data folder.
    sub_.Dispose();
    rt_.reset();
    std::filesystem::remove_all(dir_);
  }
  SdkAutoInitializer* Launch() {
    auto* init = engine::GameObject::Create("Services")->AddComponent<SdkAutoInitializer>();
    init->initAppOpenAd = false;
    init->initAdvertisement = false;
    return init;
  }
  // Runs 60 frames per second. Adding 0.5 rounds to the nearest frame, since a plain cast would
  // lose one when the product lands just under a whole number.
  void Seconds(double s) { rt_->RunFrames(int64_t(s * 60 + 0.5)); }
  bool NoticeShown() { return InternetNotAvailable::Instance().overlay.Shown(); }

  double onlineAt_ = 0;
  std::vector<double> startedAt_;
  std::vector<bool> messages_;
  engine::Disposable sub_;
  std::string dir_;
  std::unique_ptr<engine::Runtime> rt_;
};

TEST_F(SdkStartTest, OnlineLaunchStartsTheServicesAfterAboutOneSecond) {
  Launch();
  Seconds(0.9);
  EXPECT_TRUE(startedAt_.empty());
  Seconds(0.2);
  ASSERT_EQ(startedAt_.size(), 1u);
  EXPECT_NEAR(startedAt_[0], 1.0, 0.05);
  EXPECT_FALSE(NoticeShown());
  Seconds(5);
  EXPECT_EQ(startedAt_.size(), 1u) << "started once";
  EXPECT_TRUE(messages_.empty());
}

TEST_F(SdkStartTest, OfflineLaunchShowsTheNoticeAndStartsWithinTheMinuteOnly) {
  struct Case {
    double onlineAt;
    bool starts;
  } cases[] = {{30, true}, {90, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.onlineAt);
    // The framework has already run `SetUp` once. Rebuilding here gives each case a fresh runtime
    // whose clock starts again, so `onlineAt` can be read as seconds since launch.
    TearDown();
    SetUp();
    onlineAt_ = c.onlineAt;
    Launch();
    Seconds(1.05);
    EXPECT_TRUE(NoticeShown()) << "within a second of the start";
    // Stops 0.1 s before the connection comes: for 30 that is 28.85 s more, reaching 29.9 s.
    Seconds(c.onlineAt - 1.05 - 0.1);
    EXPECT_TRUE(NoticeShown());
    EXPECT_TRUE(startedAt_.empty());
    Seconds(1.1);
    EXPECT_FALSE(NoticeShown()) << "hidden at the first online sample";
    // One message per change of state, not one per sample, although the connection was sampled
    // many times.
    EXPECT_EQ(messages_, (std::vector<bool>{false, true}));
    if (c.starts) {
      ASSERT_EQ(startedAt_.size(), 1u);
      // The tolerance leaves room for the connection to be noticed at the next sample, up to about
      // a second late.
      EXPECT_NEAR(startedAt_[0], c.onlineAt, 1.05);
    } else {
      EXPECT_TRUE(startedAt_.empty()) << "no connection in the first minute";
    }
  }
}

TEST_F(SdkStartTest, NoAdvertNoticeStaysOneSecondAfterTheLastShow) {
  AdsNotAvailable& n = AdsNotAvailable::Instance();
  n.Show();
  Seconds(0.5);
  n.Show();
  // Now at 1.4 s. The first show alone would have ended at 1.0 s, so the second one at 0.5 s must
  // have restarted the second, which ends at 1.5 s.
  Seconds(0.9);
  EXPECT_TRUE(n.overlay.Shown());
  Seconds(0.2);
  EXPECT_FALSE(n.overlay.Shown());
}

TEST_F(SdkStartTest, LoadingBlockerShowsAndHides) {
  LoadingAdsCanvas& c = LoadingAdsCanvas::Instance();
  c.HideLoading();  // nothing made yet: nothing to do
  EXPECT_FALSE(c.overlay.obj);
  c.ShowLoading();
  EXPECT_TRUE(c.overlay.Shown());
  c.HideLoading();
  EXPECT_FALSE(c.overlay.Shown());
}

TEST(ReachabilityTest, ForcedOfflineNeverAsks) {
  engine::Runtime rt(testing_support::QuietOptions());
  sdk::ConnectionProbe r;
  r.forcedOffline = true;
  r.answer = [] { return true; };
  // The answer would be true, so a false result can come only from the flag.
  EXPECT_FALSE(r.Sample());
  r.forcedOffline = false;
  EXPECT_TRUE(r.Sample());
}

TEST(ReachabilityTest, OfflineSettingForcesNoConnection) {
  engine::Runtime rt(testing_support::QuietOptions());
  EXPECT_FALSE(sdk::ConnectionProbe().forcedOffline) << "Game.json declares it off";
  engine::Settings::Current().Set("net.offline", "1");
  // Needs a new probe, because the setting is taken up when a probe is constructed.
  EXPECT_TRUE(sdk::ConnectionProbe().forcedOffline);
}

TEST(ReachabilityTest, ProbeConnectsToAListeningHost) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port was left at zero, so the system picks a free one and `getsockname` reads it back.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // No `accept` is needed: the system completes the handshake for a connection waiting in the
  // backlog.
  ASSERT_EQ(listen(fd, 1), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  EXPECT_TRUE(sdk::ConnectionProbe::Probe("127.0.0.1", ntohs(addr.sin_port), 500));
  close(fd);
}

TEST(ReachabilityTest, ProbeOfAClosedLocalPortFailsQuickly) {
  // Nothing is expected to listen on port 1, so the loopback refuses the connection instead of
  // letting it wait.
  EXPECT_FALSE(sdk::ConnectionProbe::Probe("127.0.0.1", 1, 200));
}

}  // namespace
