// App-open adverts: the cold start where the first loaded advert shows and closing it ends
// the splash wait, the 0.2 s splash attempts, coming back to the game with and without the
// game's own full-screen content having had the focus, adverts off, test mode, and load
// failures retried with the back-off instead of at once.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/services/ads_services.h"
#include "tests/support/ads_fixture.h"

namespace {

using ads_testing::AdsFixture;

class AppOpenAdsTest : public AdsFixture {
 protected:
  // The splash's advert part next to its loader; the loader is switched off (it would load
  // a scene), so these tests report the progress themselves.
  LoadOpenAdsAfterLoadFlashScreen* MakeSplash() {
    engine::GameObject* go = engine::GameObject::Create("Splash");
    loader = go->AddComponent<SceneAutoLoad>();
    loader->SetEnabled(false);
    return go->AddComponent<LoadOpenAdsAfterLoadFlashScreen>();
  }
  // Frames of a splash loader that reports its progress every frame.
  void Loading(LoadOpenAdsAfterLoadFlashScreen* splash, int frames) {
    for (int i = 0; i < frames; ++i) {
      splash->OnLoadingProgress(0.5f);
      rt_->RunFrames(1);
    }
  }
  SceneAutoLoad* loader = nullptr;
};

struct ColdStartCase {
  const char* name;
  float loadLatency;
};

class ColdStartTest : public AppOpenAdsTest, public ::testing::WithParamInterface<ColdStartCase> {};

TEST_P(ColdStartTest, TheFirstLoadedAdvertShowsAndClosingItEndsTheSplashWait) {
  sdk().settings.loadLatency = GetParam().loadLatency;
  AppOpenAdManager* manager = MakeAppOpen();
  LoadOpenAdsAfterLoadFlashScreen* splash = MakeSplash();
  rt_->RunFrames(1);  // the splash component subscribes on its first frame
  manager->Initialize();
  int frames = 0;
  while (!sdk().IsShowingAd() && frames < 600) {
    Loading(splash, 1);
    ++frames;
  }
  ASSERT_TRUE(sdk().IsShowingAd());
  EXPECT_EQ(sdk().showingFormat(), sdk::AdFormat::AppOpen);
  // 0.2 s to start the service, the load, and at most one frame more.
  EXPECT_LE(frames, int((0.2f + GetParam().loadLatency) * 60) + 2);
  Loading(splash, 30);  // the splash goes on asking while the advert is up
  EXPECT_EQ(sdk().showingFormat(), sdk::AdFormat::AppOpen);
  EXPECT_FALSE(loader->skipMinLoadingTime);
  sdk().CloseShowingAd();
  EXPECT_TRUE(loader->skipMinLoadingTime) << "the close ends the splash wait at once";
}

INSTANTIATE_TEST_SUITE_P(Networks, ColdStartTest,
                         ::testing::Values(ColdStartCase{"Fast", 0.05f},
                                           ColdStartCase{"Slow", 2.0f}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(AppOpenAdsTest, TheSplashTriesEveryFifthOfASecondUntilOneShows) {
  AppOpenAdManager* manager = MakeAppOpen();
  LoadOpenAdsAfterLoadFlashScreen* splash = MakeSplash();
  rt_->RunFrames(1);
  sdk().settings.fill = 0;  // nothing ever shows, so the splash keeps trying
  manager->Initialize();
  engine::LogCapture log;
  Loading(splash, 60);
  size_t attempts = 0;
  for (const auto& e : log.Entries())
    attempts += e.text == "AOA loaded from CustomMediationAppOpenAds";
  EXPECT_GE(attempts, 4u);
  EXPECT_LE(attempts, 5u) << "one attempt per 0.2 s of engine time over 1 s";
  EXPECT_FALSE(manager->didShowAoALoadingTime);
}

struct ResumeCase {
  const char* name;
  bool resumeFromAds;
  bool shows;
};

class ResumeTest : public AppOpenAdsTest, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(ResumeTest, ComingBackShowsAnAdvertUnlessOurOwnContentHadTheFocus) {
  AppOpenAdManager* manager = MakeAppOpen();
  manager->Initialize();
  Seconds(1);
  ASSERT_TRUE(sdk().IsShowingAd()) << "the cold-start advert";
  sdk().CloseShowingAd();
  Seconds(1);  // the next one loads
  manager->ResumeFromAds = GetParam().resumeFromAds;
  rt_->SendApplicationPause(true);
  rt_->SendApplicationPause(false);
  Seconds(0.1);
  EXPECT_EQ(sdk().IsShowingAd(), GetParam().shows);
}

INSTANTIATE_TEST_SUITE_P(Returns, ResumeTest,
                         ::testing::Values(ResumeCase{"FromTheHomeScreen", false, true},
                                           ResumeCase{"FromOurOwnAdvert", true, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(AppOpenAdsTest, ReturningFromAnInterstitialShowsNoAppOpenAdvert) {
  AppOpenAdManager* manager = MakeAppOpen();
  manager->isTestAds = false;
  Advertisements* ads = MakeAds();
  manager->Initialize();
  ads->Initialize();
  Seconds(1);
  sdk().CloseShowingAd();  // the cold-start advert
  Seconds(2);
  ads->ShowInterstitial(nullptr, "WIN", true);
  Seconds(0.6);
  ASSERT_EQ(sdk().showingFormat(), sdk::AdFormat::Interstitial);
  rt_->SendApplicationPause(true);  // the advert's page opened another app
  sdk().CloseShowingAd();
  rt_->SendApplicationPause(false);
  Seconds(0.5);
  EXPECT_FALSE(sdk().IsShowingAd());
  EXPECT_EQ(sdk().LoadRequests(sdk::AdFormat::AppOpen), 2) << "and no show was tried";
}

TEST_F(AppOpenAdsTest, WithAdvertsOffTheCallbackRunsAndTheSplashStopsAtOnce) {
  AppOpenAdManager* manager = MakeAppOpen(false);
  manager->Initialize();
  EXPECT_FALSE(manager->initialized);
  int closed = 0;
  EXPECT_TRUE(manager->ShowAppOpenAd([&] { ++closed; }));
  EXPECT_EQ(closed, 1);
  Seconds(0.25);  // the first splash attempt
  manager->ShowAOAIfLoadedInLoadingTime();
  EXPECT_TRUE(manager->didShowAoALoadingTime);
}

TEST_F(AppOpenAdsTest, TestModeNeverShowsAnAppOpenAdvert) {
  AppOpenAdManager* manager = MakeAppOpen();
  manager->isTestAds = true;
  LoadOpenAdsAfterLoadFlashScreen* splash = MakeSplash();
  rt_->RunFrames(1);
  manager->Initialize();
  Loading(splash, 300);
  EXPECT_FALSE(sdk().IsShowingAd());
  EXPECT_FALSE(manager->didShowAoALoadingTime);
  EXPECT_TRUE(manager->IsAppOpenAdAvailable()) << "loaded, never shown";
}

TEST_F(AppOpenAdsTest, LoadFailuresBackOffInsteadOfSpinning) {
  sdk().settings.fill = 0;
  sdk().settings.loadLatency = 0;  // an offline phone fails at once
  AppOpenAdManager* manager = MakeAppOpen();
  manager->Initialize();
  Seconds(60);
  // Attempts at 0.2, 2.2, 6.2, 14.2, 30.2 s (2^min(6, n) s apart).
  EXPECT_EQ(sdk().LoadRequests(sdk::AdFormat::AppOpen), 5);
  Seconds(600);
  EXPECT_EQ(sdk().LoadRequests(sdk::AdFormat::AppOpen), 10) << "at most ten in a row";
  rt_->SendApplicationFocus(true);
  EXPECT_EQ(sdk().LoadRequests(sdk::AdFormat::AppOpen), 11) << "one more on focus";
  Seconds(100);
  EXPECT_EQ(sdk().LoadRequests(sdk::AdFormat::AppOpen), 11);
}

TEST_F(AppOpenAdsTest, TheServiceGetsItsKeyAndTheAttributionIdentifierButNeverLogsTheKey) {
  AdsServices::Get().userIdentifier = [] { return "device-42"; };
  engine::LogCapture log;
  MakeAppOpen()->Initialize();
  Seconds(1);
  EXPECT_EQ(sdk().userId(), "device-42");
  EXPECT_TRUE(sdk().IsInitialized());
  EXPECT_FALSE(log.ContainsSubstring("sdk-key"));
  EXPECT_TRUE(
      log.Contains(engine::LogLevel::Info, "CustomMediationAppOpenAds Start Initialization"));
}

}  // namespace
