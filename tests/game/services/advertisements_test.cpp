// The ads facade and its mediation adapter: capping between interstitials (also against
// remote values that would lift it), the first interstitial of a launch, rewarded videos
// closed early or watched, adverts switched off, the load back-off and its one extra try on
// focus, the 0.5 s real-time delayed show, the paused game behind an advert, display
// failures that still answer the caller, the paid-impression event and the banner flow.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/prefs/preferences_store.h"
#include "engine/ui/ui_system.h"
#include "game/core/game_controller.h"
#include "game/services/ads_services.h"
#include "tests/support/ads_fixture.h"

namespace {

using ads_testing::AdsFixture;

// Plays whole advert flows against the local mediation service, on simulated frames. Tests get a
// loaded facade from `ReadyAds`, request an advert, step past the show delay, then close it or let
// it end, and check the callbacks, the time scale and `ResumeFromAds`. Settings such as `fill` and
// `displayFailure` make loading or showing fail. When they are set matters: before `ReadyAds` they
// also affect the first loads, after it they affect what follows.
class AdvertisementsTest : public AdsFixture {
 protected:
  // Shows one interstitial and waits until its callback ran.
  void ShowAndClose(Advertisements* ads) {
    bool closed = false;
    ads->ShowInterstitial([&] { closed = true; }, "WIN", true);
    // Passes the 0.5 s delay between the request and the advert appearing.
    Seconds(0.6);
    // A failed assertion here leaves this helper only; the calling test still goes on.
    ASSERT_TRUE(sdk().IsShowingAd());
    sdk().CloseShowingAd();
    // The callback comes 1 s after the close, so 1.1 s is enough to see it.
    Seconds(1.1);
    ASSERT_TRUE(closed);
  }
};

struct CappingCase {
  const char* name;
  std::optional<int> remoteCapping;  // nothing: no remote value yet (30 s)
  double gap;                        // seconds between the close and the next request
  bool shows;
};

class CappingTest : public AdvertisementsTest, public ::testing::WithParamInterface<CappingCase> {};

TEST_P(CappingTest, AnInterstitialWithinTheCappingTimeIsRefusedAtOnce) {
  const CappingCase& c = GetParam();
  // Set before the facade is made. With no value the hook stays as it was, and the default of 30 s
  // applies.
  if (c.remoteCapping)
    AdsServices::Get().interstitialCappingTime = [v = *c.remoteCapping] { return v; };
  Advertisements* ads = ReadyAds();
  ShowAndClose(ads);
  // The gap counts from the close, so a gap of 31 s waits another 29.9 s here.
  Seconds(c.gap - 1.1);  // ShowAndClose waited 1.1 s after the close
  // With an advert loaded, a refusal below can only come from the capping, not from an empty
  // stock.
  ASSERT_TRUE(ads->IsInterstitialAvailable());

  // Capturing starts here so that the loads made during start-up do not satisfy the check for a
  // new load.
  engine::LogCapture log;
  int calls = 0;
  ads->ShowInterstitial([&] { ++calls; }, "WIN", true);
  if (c.shows) {
    EXPECT_EQ(calls, 0) << "the callback waits for the advert";
    Seconds(0.6);
    EXPECT_TRUE(sdk().IsShowingAd());
  } else {
    EXPECT_EQ(calls, 1) << "refused: the caller goes on at once";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info,
                             "Interstitial not available or not ready Capping-Time"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "CustomMediationAds Load Interstitial"))
        << "a refused request starts a load";
    Seconds(0.6);
    EXPECT_FALSE(sdk().IsShowingAd());
  }
}

// The 45 s case would pass a limit of 30 s, so its refusal shows that the remote 60 is in force.
// The names must be unique and use just letters, digits and underscores, as the test framework
// requires.
INSTANTIATE_TEST_SUITE_P(
    Gaps, CappingTest,
    ::testing::Values(CappingCase{"Before_Remote_20s", std::nullopt, 20, false},
                      CappingCase{"Before_Remote_31s", std::nullopt, 31, true},
                      CappingCase{"Remote30_20s", 30, 20, false},
                      CappingCase{"Remote30_31s", 30, 31, true},
                      // A remote value cannot take the capping below the game's own floor.
                      CappingCase{"Remote0_20s", 0, 20, false},
                      CappingCase{"Remote60_45s", 60, 45, false},
                      CappingCase{"Remote60_61s", 60, 61, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(AdvertisementsTest, TheFirstInterstitialOfALaunchIsNeverCapped) {
  ShowAndClose(ReadyAds());
  Seconds(5);
  Start();  // the next launch, 5 s after the last interstitial
  // The relaunch needs a new facade. The last close is about 6 s back, well inside the 30 s limit,
  // so the advert shows only if the limit does not carry over to a new launch.
  Advertisements* ads = ReadyAds();
  bool closed = false;
  ads->ShowInterstitial([&] { closed = true; }, "WIN", true);
  Seconds(0.6);
  EXPECT_TRUE(sdk().IsShowingAd());
  EXPECT_FALSE(closed);
}

TEST_F(AdvertisementsTest, TheInterstitialShowsHalfASecondOfRealTimeLaterEvenWhileTheGameIsPaused) {
  Advertisements* ads = ReadyAds();
  engine::Time::SetTimeScale(0);  // a dialog already stopped the game
  ads->ShowInterstitial(nullptr, "WIN", true);
  // At 60 frames a second, 29 frames are 0.483 s and the next one completes 0.5 s. The time scale
  // is 0, so a delay on game time would never end.
  rt_->RunFrames(29);
  EXPECT_FALSE(sdk().IsShowingAd()) << "29 frames are less than 0.5 s";
  // The flag goes up when the advert appears, not when it is requested.
  EXPECT_FALSE(AppOpenAdManager::Instance()->ResumeFromAds);
  rt_->RunFrames(1);
  EXPECT_TRUE(sdk().IsShowingAd());
  EXPECT_TRUE(AppOpenAdManager::Instance()->ResumeFromAds);
}

TEST_F(AdvertisementsTest, TheGameStandsStillWhileAnInterstitialCoversItAndGoesOnAfter) {
  Advertisements* ads = ReadyAds();
  bool closed = false;
  ads->ShowInterstitial([&] { closed = true; }, "WIN", true);
  Seconds(0.6);
  EXPECT_EQ(engine::Time::timeScale(), 0.0f);
  // Frames keep running under the advert, but game time must not move during them.
  const float gameTime = engine::Time::time();
  Seconds(2);
  EXPECT_EQ(engine::Time::time(), gameTime);
  // The overlay's close button, pressed as the input script presses it.
  engine::GameObject* overlay = engine::GameObject::Find("AdOverlay");
  ASSERT_NE(overlay, nullptr);
  engine::Transform* close = overlay->transform().Find("Panel/CloseButton");
  ASSERT_NE(close, nullptr);
  engine::UISystem::Get().Click(close->gameObject());
  EXPECT_FALSE(sdk().IsShowingAd());
  // Closing restores the time scale at once. The callback and the clearing of `ResumeFromAds`
  // follow together 1 s later, so for that second the game runs with the flag still up.
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
  Seconds(0.9);
  EXPECT_FALSE(closed) << "the game goes on 1 s after the close";
  EXPECT_TRUE(AppOpenAdManager::Instance()->ResumeFromAds);
  Seconds(0.2);
  EXPECT_TRUE(closed);
  EXPECT_FALSE(AppOpenAdManager::Instance()->ResumeFromAds);
}

TEST_F(AdvertisementsTest, HeadlessAnAdvertEndsByItselfAfterItsLength) {
  Advertisements* ads = ReadyAds();
  bool closed = false;
  ads->ShowInterstitial([&] { closed = true; }, "WIN", true);
  // Stops at 5.4 s: the 0.5 s delay plus 4.9 s of a 5 s advert. The next step reaches 5.6 s, after
  // its end at 5.5 s, and the callback is due at about 6.5 s.
  Seconds(0.5 + 4.9);
  EXPECT_TRUE(sdk().IsShowingAd());
  Seconds(0.2);
  EXPECT_FALSE(sdk().IsShowingAd());
  Seconds(1.1);
  EXPECT_TRUE(closed);
}

struct RewardCase {
  const char* name;
  double watched;  // seconds before the close (the video is 15 s long)
  bool reward;
};

class RewardedTest : public AdvertisementsTest, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(RewardedTest, TheRewardIsPaidOnlyForAVideoWatchedToTheEnd) {
  const RewardCase& c = GetParam();
  Advertisements* ads = ReadyAds();
  std::vector<bool> results;
  int64_t closedAt = 0;
  // Unlike an interstitial, the video appears within this call, so the pause and the flag are
  // checked without stepping a frame.
  ASSERT_TRUE(ads->ShowRewardedVideo(
      [&](bool ok) {
        results.push_back(ok);
        closedAt = engine::Time::frameCount();
      },
      "CLICK_REVIVE"));
  EXPECT_EQ(engine::Time::timeScale(), 0.0f);
  EXPECT_TRUE(AppOpenAdManager::Instance()->ResumeFromAds);
  Seconds(c.watched);
  // After 15.1 s the video has already ended by itself; just the two early cases need closing.
  if (sdk().IsShowingAd()) sdk().CloseShowingAd();
  // The result is delivered as the video closes, with no 1 s wait like the interstitial's
  // callback.
  ASSERT_EQ(results, std::vector<bool>{c.reward});
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
  // Goes to the 59th frame after the callback, whenever that ran. An early close leaves 59 frames
  // to run; a video that ended at 15 s has used about 6 of them by now, leaving about 53.
  rt_->RunFrames(closedAt + 59 - engine::Time::frameCount());
  EXPECT_TRUE(AppOpenAdManager::Instance()->ResumeFromAds);
  rt_->RunFrames(1);
  EXPECT_FALSE(AppOpenAdManager::Instance()->ResumeFromAds) << "1 s after the close";
  EXPECT_EQ(results.size(), 1u) << "answered once";
}

INSTANTIATE_TEST_SUITE_P(Watching, RewardedTest,
                         ::testing::Values(RewardCase{"ClosedAfter3s", 3, false},
                                           RewardCase{"ClosedJustBeforeTheEnd", 14.9, false},
                                           RewardCase{"WatchedToTheEnd", 15.1, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(AdvertisementsTest, WithAdvertsOffEveryRewardIsGrantedAndNothingShows) {
  Advertisements* ads = MakeAds(false);
  sdk().InitializeSdk();
  ads->Initialize();
  Seconds(1);
  EXPECT_EQ(ads->selectedAdvertiser, nullptr);
  for (const char* placement : {"CLICK_REVIVE", "GET_X_REWARD_ENDGAME", "CLICK_ADD_COIN"}) {
    std::vector<bool> results;
    // The return value says whether a video is showing, and the callback says whether to pay. With
    // adverts off they differ: false is returned while the reward is granted.
    EXPECT_FALSE(ads->ShowRewardedVideo([&](bool ok) { results.push_back(ok); }, placement));
    EXPECT_EQ(results, std::vector<bool>{true}) << placement;
  }
  int closed = 0;
  ads->ShowInterstitial([&] { ++closed; }, "WIN", true);
  EXPECT_EQ(closed, 1);
  Seconds(1);
  EXPECT_FALSE(sdk().IsShowingAd());
}

TEST_F(AdvertisementsTest, TenFailedLoadsStopLoadingUntilTheFocusComesBackThenOneMoreTry) {
  // A fill of 0 makes the loads fail. It is set before `ReadyAds` so that the very first attempt
  // fails too.
  sdk().settings.fill = 0;
  Advertisements* ads = ReadyAds();
  CustomMediationAds* adapter = Adapter(ads);
  ASSERT_NE(adapter, nullptr);
  // Back-off 2, 4, 8, 16, 32, 64, 64, 64, 64 s between the ten attempts: 318 s.
  Seconds(300);
  EXPECT_LT(sdk().LoadRequests(sdk::AdFormat::Interstitial), 10);
  // Each attempt also takes about half a second to fail, so the tenth starts near 322.5 s: after
  // the check at 300 s and before this one at 330 s.
  Seconds(30);
  EXPECT_EQ(sdk().LoadRequests(sdk::AdFormat::Interstitial), 10);
  EXPECT_EQ(adapter->currentRetryInterstitial, 10);
  Seconds(600);
  EXPECT_EQ(sdk().LoadRequests(sdk::AdFormat::Interstitial), 10) << "loading has stopped";
  // Regaining focus starts one load at once. Its failure does not restart the back-off, so the
  // count stays at 11 for the next ten minutes.
  rt_->SendApplicationFocus(true);
  EXPECT_EQ(sdk().LoadRequests(sdk::AdFormat::Interstitial), 11);
  Seconds(600);
  EXPECT_EQ(sdk().LoadRequests(sdk::AdFormat::Interstitial), 11) << "exactly one more attempt";
  EXPECT_EQ(sdk().LoadRequests(sdk::AdFormat::Rewarded), 11) << "the rewarded video likewise";
}

TEST_F(AdvertisementsTest, ALoadThatSucceedsResetsTheAttemptCount) {
  sdk().settings.fill = 0;
  Advertisements* ads = ReadyAds();
  Seconds(10);  // attempts at 0, 2.5, 7 s
  EXPECT_EQ(Adapter(ads)->currentRetryInterstitial, 3);
  sdk().settings.fill = 1;
  // The third attempt fails at about 7.5 s and the next wait is 8 s, so the fourth runs near 15.5
  // s, now succeeds and sets the count back to 0.
  Seconds(16);
  EXPECT_EQ(Adapter(ads)->currentRetryInterstitial, 0);
  EXPECT_TRUE(ads->IsInterstitialAvailable());
}

TEST_F(AdvertisementsTest, ADisplayFailureStillAnswersTheWaitingCaller) {
  Advertisements* ads = ReadyAds();
  // Set after `ReadyAds`, so the adverts load normally and fail only when they are shown.
  sdk().settings.displayFailure = 1;
  int closed = 0;
  ads->ShowInterstitial([&] { ++closed; }, "WIN", true);
  // Just past the show delay: a failed display answers immediately, without the 1 s that follows a
  // normal close.
  Seconds(0.6);
  EXPECT_FALSE(sdk().IsShowingAd());
  EXPECT_EQ(closed, 1) << "the win flow goes on";
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
  EXPECT_FALSE(AppOpenAdManager::Instance()->ResumeFromAds);

  std::vector<bool> results;
  // The call still returns true, as the failure becomes known afterwards and reaches the caller as
  // a false result.
  EXPECT_TRUE(ads->ShowRewardedVideo([&](bool ok) { results.push_back(ok); }, "CLICK_REVIVE"));
  Seconds(0.1);
  EXPECT_EQ(results, std::vector<bool>{false}) << "nothing was watched, nothing is paid";
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
  EXPECT_FALSE(AppOpenAdManager::Instance()->ResumeFromAds);
  // Leaves time for a late second answer, which would raise the counts checked next.
  Seconds(1);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(results.size(), 1u);
}

TEST_F(AdvertisementsTest, NoAdvertLoaded_TheRewardedRequestShowsTheNoticeAndStartsALoad) {
  sdk().settings.fill = 0;
  Advertisements* ads = ReadyAds();
  int notices = 0;
  AdsServices::Get().showAdsNotAvailable = [&] { ++notices; };
  // Start-up has already made requests, so the check is for an increase over this count, not for a
  // fixed number.
  const int before = sdk().LoadRequests(sdk::AdFormat::Rewarded);
  bool called = false;
  EXPECT_FALSE(ads->ShowRewardedVideo([&](bool) { called = true; }, "CLICK_ADD_COIN"));
  EXPECT_EQ(notices, 1);
  // The caller learns of the refusal from the returned false; the callback stays silent. A refused
  // interstitial does the opposite and runs its callback.
  EXPECT_FALSE(called);
  EXPECT_GT(sdk().LoadRequests(sdk::AdFormat::Rewarded), before);
}

TEST_F(AdvertisementsTest, NoInterstitialInTheMiddleOfPlay) {
  Advertisements* ads = ReadyAds();
  GameController* game =
      engine::GameObject::Create("GameController")->AddComponent<GameController>();
  // An advert is loaded, so the game state alone decides here. The request is answered at once and
  // nothing shows until the state leaves `PLAYING`.
  game->gameState = GameState::PLAYING;
  int closed = 0;
  ads->ShowInterstitial([&] { ++closed; }, "WIN", true);
  EXPECT_EQ(closed, 1);
  Seconds(1);
  EXPECT_FALSE(sdk().IsShowingAd());
  game->gameState = GameState::IDLE;
  ads->ShowInterstitial([&] { ++closed; }, "WIN", true);
  Seconds(0.6);
  EXPECT_TRUE(sdk().IsShowingAd());
}

TEST_F(AdvertisementsTest, EveryPaidImpressionIsReportedAsAnAdImpression) {
  std::vector<AdImpression> paid;
  // Both hooks are in place before `ReadyAds`, so anything reported during loading would be
  // recorded as well.
  AdsServices::Get().logAdImpression = [&](const AdImpression& i) { paid.push_back(i); };
  std::vector<AdAnalyticsEvent> events;
  AdsServices::Get().logEvent = [&](AdAnalyticsEvent e) { events.push_back(e); };
  sdk().settings.revenue = 0.02;
  Advertisements* ads = ReadyAds();
  ads->ShowInterstitial(nullptr, "WIN", true);
  Seconds(0.6);
  // Clicked before the close, since the click goes to the advert on screen.
  sdk().ClickShowingAd();
  sdk().CloseShowingAd();
  ASSERT_EQ(paid.size(), 1u);
  EXPECT_EQ(paid[0].ad_platform, CustomMediationAds::kAdPlatform);
  EXPECT_EQ(paid[0].ad_source, sdk().settings.network);
  EXPECT_EQ(paid[0].ad_unit_name, "inter-1");
  EXPECT_DOUBLE_EQ(paid[0].value, 0.02);
  EXPECT_EQ(paid[0].currency, "USD");
  // The whole list is compared in order, so loading and closing must add no events of their own.
  EXPECT_EQ(events, (std::vector<AdAnalyticsEvent>{AdAnalyticsEvent::ShowInterstitial,
                                                   AdAnalyticsEvent::ImpdauInterPassed,
                                                   AdAnalyticsEvent::ClickInterAds}));
}

TEST_F(AdvertisementsTest, TheBannerComesUpAtTheBottomWithTheServiceAndHidesOnRequest) {
  Advertisements* ads = ReadyAds();
  EXPECT_TRUE(sdk().IsBannerVisible("banner-1")) << "shown without any call from the game";
  // `IsBannerOnScreen` follows banners the game asked for, so it can be false while the service
  // shows one. The game's own `ShowBanner` below turns it true.
  EXPECT_FALSE(ads->IsBannerOnScreen()) << "the start-up banner reports to nobody";
  ads->ShowBanner(BannerPosition::TOP, BannerType::Banner);
  Seconds(0.6);
  EXPECT_TRUE(ads->IsBannerOnScreen());
  EXPECT_EQ(Adapter(ads)->bannerPosition, BannerPosition::TOP);
  ads->HideBanner();
  EXPECT_FALSE(ads->IsBannerOnScreen());
  EXPECT_FALSE(sdk().IsBannerVisible("banner-1"));
}

TEST_F(AdvertisementsTest, ConsentIsAskedUntilAnswered) {
  EXPECT_TRUE(Advertisements::CanShowConsent());
  Advertisements::CanShowConsent(false);
  // The stored value is the reverse of the argument: false is kept as 1 and true as 0.
  EXPECT_EQ(rt_->prefs().GetInt(Advertisements::kCanShowConsentKey, -1), 1);
  EXPECT_FALSE(Advertisements::CanShowConsent());
  Advertisements::CanShowConsent(true);
  EXPECT_EQ(rt_->prefs().GetInt(Advertisements::kCanShowConsentKey, -1), 0);
  EXPECT_TRUE(Advertisements::CanShowConsent());
}

TEST_F(AdvertisementsTest, AnUnknownNetworkSetsNothingUp) {
  engine::LogCapture log;
  Advertisements* ads = MakeAds();
  // The network is chosen before `Initialize`, which picks the adapter from it.
  ads->typeAdvertiser = SupportedAdvertisers::None;
  ads->Initialize();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                           "Tovane - Failed to Set up Mobile Ads - UnKnow type Advertiser"));
  EXPECT_EQ(ads->selectedAdvertiser, nullptr);
  int closed = 0;
  ads->ShowInterstitial([&] { ++closed; }, "WIN", true);
  EXPECT_EQ(closed, 1) << "with no adapter the caller still goes on";
}

}  // namespace

namespace {

TEST_F(AdvertisementsTest, TheDebuggerFlagOpensTheServiceDebuggerOnceItIsUp) {
  Advertisements* ads = MakeAds();
  ads->enableDebugger = true;
  engine::LogCapture log;
  sdk().InitializeSdk();
  ads->Initialize();
  // `Initialize` returns before the service is up, so the debugger must wait for the service's
  // answer, which arrives within the next second.
  EXPECT_FALSE(log.ContainsSubstring("Mediation: debugger:")) << "not before the service is up";
  Seconds(1);
  EXPECT_TRUE(log.ContainsSubstring("Mediation: debugger: network LocalNetwork"));
  EXPECT_TRUE(sdk().verboseLogging());
}

TEST_F(AdvertisementsTest, TheOverlaysLearnMoreButtonIsTheAdvertsClick) {
  std::vector<AdAnalyticsEvent> events;
  AdsServices::Get().logEvent = [&](AdAnalyticsEvent e) { events.push_back(e); };
  Advertisements* ads = ReadyAds();
  ASSERT_TRUE(ads->ShowRewardedVideo(nullptr, "CLICK_BOOSTER"));
  engine::GameObject* overlay = engine::GameObject::Find("AdOverlay");
  ASSERT_NE(overlay, nullptr);
  engine::UISystem::Get().Click(overlay->transform().Find("Panel/LearnMore")->gameObject());
  // The last event is the one checked, because showing the video may have logged others first.
  EXPECT_EQ(events.back(), AdAnalyticsEvent::ClickRewardedVideoAds);
  EXPECT_TRUE(sdk().IsShowingAd()) << "a click does not close the advert";
}

}  // namespace

namespace {

TEST_F(AdvertisementsTest, AFailedBannerReportsOnceThenComesBackAtTheBottomWithoutAResult) {
  Advertisements* ads = ReadyAds();
  // The start-up banner has already loaded; from here on new loads fail, so the banner requested
  // next cannot appear.
  sdk().settings.fill = 0;
  engine::LogCapture log;
  ads->ShowBanner(BannerPosition::TOP, BannerType::Adaptive);
  Seconds(3);
  size_t failures = 0;
  // Counts the entries, where a plain search would not notice a repeated report.
  for (const auto& e : log.Entries())
    failures += e.text == "Banner failed to load -> trying another advertiser";
  EXPECT_EQ(failures, 1u) << "the recreated banner reports to nobody";
  EXPECT_FALSE(ads->IsBannerOnScreen());
  // The recreated banner drops what was asked for: `TOP` and `Adaptive` give way to `BOTTOM` and
  // `SmartBanner`.
  EXPECT_EQ(Adapter(ads)->bannerPosition, BannerPosition::BOTTOM);
  EXPECT_EQ(Adapter(ads)->bannerType, BannerType::SmartBanner);
  sdk().settings.fill = 1;
  Seconds(1);
  EXPECT_TRUE(sdk().IsBannerVisible("banner-1")) << "it keeps trying until one loads";
  // The banner is visible now, but it is the recreated one, so the facade still does not count it
  // as shown for the game.
  EXPECT_FALSE(ads->IsBannerOnScreen());
}

}  // namespace
