#pragma once
// Shared by the advert tests: a booted quiet runtime over the frame's fixture content with
// a data folder of its own, the local mediation service tuned for short runs, and builders
// for the ads facade and the app-open manager as a start-up scene configures them.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/scene/scene_manager.h"
#include "game/services/advertisements.h"
#include "game/services/app_open_ad_manager.h"
#include "game/services/custom_mediation_ads.h"
#include "sdk/ads/mediation.h"
#include "tests/support/frame_test_runtime.h"
#include "tests/support/test_runtime.h"

namespace ads_testing {

class AdsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::MakeTempDir("ads");
    Start();
  }
  void TearDown() override {
    rt_.reset();
    std::filesystem::remove_all(dir_);
  }

  // A new runtime over the same data folder (a new launch of the game).
  void Start() {
    rt_.reset();
    engine::RuntimeOptions o = frame_testing::FrameOptions();
    o.dataDir = dir_;
    rt_ = std::make_unique<engine::Runtime>(o);
    engine::RunBootHooks();
    frame_testing::LoadEmptyScene(*rt_);
    sdk::MediationSettings& s = sdk().settings;
    s.fill = 1;
    s.loadLatency = 0.5f;
    s.startLatency = 0.2f;
    s.displayFailure = 0;
    s.interstitialSeconds = 5;
    s.rewardedSeconds = 15;
    s.appOpenSeconds = 3;
  }

  sdk::Mediation& sdk() { return sdk::Mediation::Current(); }

  // The facade with the mediation adapter and one set of ad units.
  Advertisements* MakeAds(bool enableAds = true) {
    Advertisements* ads = Advertisements::Instance();
    ads->enableAds = enableAds;
    ads->typeAdvertiser = SupportedAdvertisers::Mediation;
    Advertiser a;
    a.advertiser = SupportedAdvertisers::Mediation;
    a.advertiserSettings = {
        AdvertiserSettings{SupportedPlatforms::IOS, "ios", "b-ios", "i-ios", "r-ios"},
        AdvertiserSettings{SupportedPlatforms::Android, "app", "banner-1", "inter-1",
                           "rewarded-1"}};
    ads->advertisers = {a};
    return ads;
  }

  // The facade started with the service already up and both full-screen formats loaded.
  Advertisements* ReadyAds() {
    Advertisements* ads = MakeAds();
    sdk().InitializeSdk();
    ads->Initialize();
    Seconds(1);
    return ads;
  }

  AppOpenAdManager* MakeAppOpen(bool enableAds = true) {
    AppOpenAdManager* m = AppOpenAdManager::Instance();
    m->enableAds = enableAds;
    m->typeAdvertiser = SupportedAdvertisers::Mediation;
    m->appOpenAdvertiserSettings = {AppOpenAdvertiserSettings{
        SupportedPlatforms::Android, "sdk-key", "aoa-1", "aoa-2", "aoa-3"}};
    return m;
  }

  CustomMediationAds* Adapter(Advertisements* ads) {
    return dynamic_cast<CustomMediationAds*>(ads->selectedAdvertiser);
  }

  // Runs whole frames covering `seconds` of the unscaled clock (1/60 s each).
  void Seconds(double seconds) { rt_->RunFrames(int64_t(seconds * 60 + 0.5)); }

  std::string dir_;
  std::unique_ptr<engine::Runtime> rt_;
};

}  // namespace ads_testing
