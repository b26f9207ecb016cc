#pragma once
// App-open adverts: a full-screen advert when the game starts and each time the player
// comes back to it from another app. `AppOpenAdManager` decides when to try; its adapter
// `CustomMediationAppOpenAds` talks to the mediation service, and is also the one that
// starts that service for every kind of advert.
//
// During the splash screen the manager tries every 0.2 s until one is shown, and closing
// it ends the splash wait (`LoadOpenAdsAfterLoadFlashScreen`); the first advert loaded
// in a launch shows at once; coming back to the game shows one unless the game's own
// full-screen content had the focus (`ResumeFromAds`). Failed loads are retried with the
// same back-off as the other adverts (2^min(6, n) s, at most 10 in a row, one more on
// focus), so an offline phone does not spin.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/timing/disposable.h"
#include "game/frame/game_messages.h"
#include "game/frame/i_service.h"
#include "game/frame/tovane_singleton.h"
#include "game/screens/scene_loading.h"
#include "game/services/advertisements.h"

struct AppOpenAdvertiserSettings {
  SupportedPlatforms platform = SupportedPlatforms::Android;
  std::string appId;  // the mediation service's key of the advertising account
  std::string ID_TIER_1, ID_TIER_2, ID_TIER_3;  // only tier 1 is used
};

class ICustomAppOpenAds {
 public:
  virtual ~ICustomAppOpenAds() = default;
  virtual void InitializeAds(const AppOpenAdvertiserSettings& settings, bool enableTestAd) = 0;
  virtual bool IsAppOpenAdAvailable() = 0;
  virtual void LoadAppOpenAd(std::function<void()> actionLoadDone) = 0;
  virtual bool ShowAppOpenAd(std::function<void()> AppOpenAdClosed) = 0;
};

class BaseAppOpenAds : public engine::Behaviour {
 public:
  std::string appId, ID_TIER_1, ID_TIER_2, ID_TIER_3, ID_TEST;
  bool isShowingAd = false;
  int32_t tierIndex = 1;
  bool enableTestAd = false;
  bool initialized = false;
  std::function<void()> appOpenAdClosed;
  std::function<void()> appOpenAdLoaded;
};

class CustomMediationAppOpenAds : public BaseAppOpenAds, public ICustomAppOpenAds {
 public:
  int32_t currentRetry = 0;  // load attempts since the last successful load
  int32_t maxRetryCount() const { return 10; }

  void InitializeAds(const AppOpenAdvertiserSettings& settings, bool enableTestAdFlag) override;
  bool IsAppOpenAdAvailable() override;
  void LoadAppOpenAd(std::function<void()> actionLoadDone) override;
  bool ShowAppOpenAd(std::function<void()> AppOpenAdClosed) override;

  void Start() override;
  void OnDestroy() override;
  void OnApplicationFocus(bool focused) override;

 private:
  void OnSdkInitialized();
  void LoadTier1();
  void OnAppOpenAdMessage(const GameMessages::AppOpenAdMessage& message);

  bool subscribedToSdk_ = false;
  bool loading_ = false;
  engine::Disposable retry_;
};

struct AppOpenAdvertiser {
  ICustomAppOpenAds* adapter = nullptr;
  AppOpenAdvertiserSettings settings;
};

class AppOpenAdManager : public Tovane::Singleton<AppOpenAdManager>, public IService {
 public:
  bool enableAds = false;
  bool isTestAds = false;
  SupportedAdvertisers typeAdvertiser = SupportedAdvertisers::None;
  std::vector<AppOpenAdvertiserSettings> appOpenAdvertiserSettings;
  // Set while the game's own full-screen content (adverts, consent, review) has the
  // focus: coming back to the game then shows no app-open advert.
  bool ResumeFromAds = false;
  bool initialized = false;
  AppOpenAdvertiser advertiser;
  bool didShowAoALoadingTime = false;
  float lastCheck = 0;  // engine seconds of the last splash attempt

  void Initialize() override;
  bool ShowAppOpenAd(std::function<void()> appOpenAdClosed);
  // Every progress report of the splash loader: one attempt every 0.2 s until one shows.
  void ShowAOAIfLoadedInLoadingTime();
  void LoadAOAIfNotAvailable();
  bool IsAppOpenAdAvailable();

  void OnApplicationPause(bool paused) override;
};

// Next to the splash scene's loader: offers the app-open advert on each progress report
// and ends the splash wait when the advert closes.
class LoadOpenAdsAfterLoadFlashScreen : public engine::Behaviour {
 public:
  // The splash loader (empty: the one on this object, taken on the first frame).
  engine::Ref<SceneAutoLoad> sceneAutoLoad;

  void Start() override;
  void OnDestroy() override;
  // What the loader's progress event calls.
  void OnLoadingProgress(float progress);
  // Lets the loaded scene activate without waiting out the minimum time.
  void SkipFlashScreen();

 private:
  void OnAppOpenAdMessage(const GameMessages::AppOpenAdMessage& message);
};
