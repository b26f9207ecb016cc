/*
 * Starts the mediation service and uses it to load and show app-open adverts.
 * AppOpenAdManager::Initialize adds the adapter and hands it the Android settings; when the
 * service reports itself ready, the adapter subscribes to the advert events and starts the first
 * load, which shows itself through the one-shot callback appOpenAdLoaded. Later adverts are loaded
 * ahead and shown when the manager asks, on splash progress or on return to the game. The splash
 * behaviour passes progress on to the manager and learns of a closed advert by message. Loads go
 * through LoadTier1, where the attempt count and the loading flag are kept.
 */
#include "game/services/app_open_ad_manager.h"

#include <algorithm>
#include <cstdio>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/core/type_name.h"
#include "engine/timing/timers.h"
#include "game/frame/game_utils.h"
#include "game/frame/service_factory.h"
#include "game/services/ads_services.h"
#include "sdk/ads/mediation.h"

ENGINE_REGISTER_RECORD(AppOpenAdvertiserSettings) {
  t.Field("platform", &AppOpenAdvertiserSettings::platform);
  t.Field("appId", &AppOpenAdvertiserSettings::appId);
  t.Field("ID_TIER_1", &AppOpenAdvertiserSettings::ID_TIER_1);
  t.Field("ID_TIER_2", &AppOpenAdvertiserSettings::ID_TIER_2);
  t.Field("ID_TIER_3", &AppOpenAdvertiserSettings::ID_TIER_3);
}

ENGINE_REGISTER_COMPONENT(AppOpenAdManager) {
  t.Field("enableAds", &AppOpenAdManager::enableAds);
  t.Field("isTestAds", &AppOpenAdManager::isTestAds);
  t.Field("typeAdvertiser", &AppOpenAdManager::typeAdvertiser);
  t.Field("appOpenAdvertiserSettings", &AppOpenAdManager::appOpenAdvertiserSettings);
  t.Method("Initialize", &AppOpenAdManager::Initialize);
}

ENGINE_REGISTER_COMPONENT(CustomMediationAppOpenAds) {
  t.Field("ID_TIER_1", &CustomMediationAppOpenAds::ID_TIER_1);
  t.Field("enableTestAd", &CustomMediationAppOpenAds::enableTestAd);
}

ENGINE_REGISTER_COMPONENT(LoadOpenAdsAfterLoadFlashScreen) {
  t.Field("sceneAutoLoad", &LoadOpenAdsAfterLoadFlashScreen::sceneAutoLoad);
  t.Method("SkipFlashScreen", &LoadOpenAdsAfterLoadFlashScreen::SkipFlashScreen);
}

namespace {
constexpr const char* kName = "CustomMediationAppOpenAds";
sdk::Mediation& Sdk() { return sdk::Mediation::Current(); }
}  // namespace

// The adapter.

void CustomMediationAppOpenAds::InitializeAds(const AppOpenAdvertiserSettings& settings,
                                              bool enableTestAdFlag) {
  enableTestAd = enableTestAdFlag;
  appId = settings.appId;
  ID_TIER_1 = settings.ID_TIER_1;
  ID_TIER_2 = settings.ID_TIER_2;
  ID_TIER_3 = settings.ID_TIER_3;
  // Subscribes once however often InitializeAds is called, and before InitializeSdk below, so a
  // service that is ready at once is still heard.
  if (!subscribedToSdk_) {
    subscribedToSdk_ = true;
    Sdk().OnSdkInitializedEvent.Subscribe(*this, [this](const sdk::SdkConfiguration&) {
      // A repeated ready event must not run the setup again: the advert handlers would be
      // subscribed twice and each would act twice.
      if (!initialized) OnSdkInitialized();
    });
  }
  Sdk().SetSdkKey(appId);  // never logged
  Sdk().SetUserId(AdsServices::UserIdentifier());
  Sdk().InitializeSdk();
  engine::Log::Info(std::string(kName) + " Start Initialization");
}

// Sets initialized first and starts the load last: LoadTier1 refuses to work without the flag, and
// the handlers must be in place before a result can arrive.
void CustomMediationAppOpenAds::OnSdkInitialized() {
  initialized = true;
  auto& e = Sdk().Events(sdk::AdFormat::AppOpen);
  e.OnAdHiddenEvent.Subscribe(*this, [this](const std::string&, const sdk::AdInfo&) {
    // Cleared before the message and the callback, so whoever reacts to them by asking for an
    // advert is not told that one is still on screen. The load at the end sets no callback, so the
    // next advert waits until it is asked for.
    isShowingAd = false;
    GameUtils::RaiseMessage(GameMessages::AppOpenAdMessage(GameMessages::AppOpenAdState::CLOSED));
    if (appOpenAdClosed) appOpenAdClosed();
    LoadTier1();
  });
  e.OnAdClickedEvent.Subscribe(*this, [](const std::string&, const sdk::AdInfo&) {
    engine::Log::Info("Recorded ad impression");
    AdsServices::Log(AdAnalyticsEvent::ClickAOAAds);
  });
  e.OnAdRevenuePaidEvent.Subscribe(*this, [](const std::string&, const sdk::AdInfo& info) {
    char value[32];
    std::snprintf(value, sizeof value, "%.4f", info.Revenue);
    engine::Log::Info("Received paid event. (currency: " + info.CreativeIdentifier +
                      ", value: " + value);
  });
  e.OnAdDisplayedEvent.Subscribe(*this, [this](const std::string&, const sdk::AdInfo&) {
    engine::Log::Info("Displayed app open ad");
    isShowingAd = true;
  });
  e.OnAdLoadedEvent.Subscribe(*this, [this](const std::string&, const sdk::AdInfo&) {
    loading_ = false;
    currentRetry = 0;
    // Moved out and cleared before it is called: it serves one load only, and a callback that it
    // sets in turn is not wiped out afterwards. The explicit null is needed because a moved-from
    // std::function has no guaranteed content.
    std::function<void()> loaded = std::move(appOpenAdLoaded);
    appOpenAdLoaded = nullptr;
    if (loaded) loaded();
  });
  e.OnAdLoadFailedEvent.Subscribe(*this, [this](const std::string&, const sdk::ErrorInfo& err) {
    loading_ = false;
    engine::Log::Warning(std::string(kName) +
                         " app open ad failed to load: " + std::to_string(err.Code));
    // Not at once: an offline phone would spin. The same back-off as the other adverts.
    retry_.Dispose();
    // LoadTier1 has already counted the failed attempt, so the first failure waits 2^1 = 2 s, the
    // second 4 s, and the sixth and later ones 64 s. After the tenth the timer still fires, but
    // LoadTier1 returns at once. The real clock keeps the wait going while the game's time stands
    // still.
    retry_ = engine::Runtime::Current().timers().After(
        this, float(1 << std::clamp(currentRetry, 0, 6)), [this] { LoadTier1(); },
        engine::Clock::Real);
  });
  // Display failures: nothing; the next attempt loads again.
  LoadAppOpenAd([this] { ShowAppOpenAd(nullptr); });
}

// Counts an attempt when it starts, not when it fails; only a successful load sets the count back
// to 0. With a limit of 10, the tenth start in a row without success is the last until the focus
// handler allows another.
void CustomMediationAppOpenAds::LoadTier1() {
  // The splash asks every 0.2 s; a load under way is no new attempt.
  // Before the service is up there is nothing to load from (and no one to hear the result).
  if (!initialized || ID_TIER_1.empty() || loading_ || currentRetry >= maxRetryCount()) return;
  loading_ = true;
  ++currentRetry;
  Sdk().LoadAd(sdk::AdFormat::AppOpen, ID_TIER_1);
}

bool CustomMediationAppOpenAds::IsAppOpenAdAvailable() {
  const bool ready = Sdk().IsAdReady(sdk::AdFormat::AppOpen, ID_TIER_1);
  engine::Log::Info(std::string("ready ") + (ready ? "true" : "false"));
  return ready;
}

// Replaces a callback that is still waiting. If a load is already under way no second one starts,
// and the new callback is run by that load's result.
void CustomMediationAppOpenAds::LoadAppOpenAd(std::function<void()> actionLoadDone) {
  appOpenAdLoaded = std::move(actionLoadDone);
  LoadTier1();
}

// True tells the splash to stop asking: an advert is on screen or has just been requested. False
// means nothing was shown, and the splash tries again later.
bool CustomMediationAppOpenAds::ShowAppOpenAd(std::function<void()> /*AppOpenAdClosed*/) {
  engine::Log::Info("ShowAppOpenAd " + std::string(engine::TypeName<CustomMediationAppOpenAds>()));
  if (enableTestAd) {
    if (appOpenAdClosed) appOpenAdClosed();
    return false;
  }
  // One is on screen already (the first load shows itself): the splash may stop asking.
  if (isShowingAd) return true;
  if (IsAppOpenAdAvailable()) {
    Sdk().ShowAd(sdk::AdFormat::AppOpen, ID_TIER_1, "");
    return true;
  }
  // Starts a load for a later request. No callback is set here, so the advert shows by itself only
  // if an earlier LoadAppOpenAd is still waiting for it.
  LoadTier1();
  return false;
}

void CustomMediationAppOpenAds::Start() {
  GameUtils::AddHandler(this, &CustomMediationAppOpenAds::OnAppOpenAdMessage);
}

void CustomMediationAppOpenAds::OnDestroy() {
  // The router may already be gone at shutdown, so it is looked up anew and tested.
  if (auto router = ServiceFactory::Instance().Resolve<MessageRouter>(true))
    router->RemoveHandler(this, &CustomMediationAppOpenAds::OnAppOpenAdMessage);
}

void CustomMediationAppOpenAds::OnAppOpenAdMessage(const GameMessages::AppOpenAdMessage& message) {
  // After the time-out an advert that arrives late is kept for later instead of popping up over
  // the game. The load itself goes on.
  if (message.AppOpenAdState == GameMessages::AppOpenAdState::TIME_OUT) appOpenAdLoaded = nullptr;
}

void CustomMediationAppOpenAds::OnApplicationFocus(bool focused) {
  if (!focused || !initialized) return;
  // Once the ten attempts are used up, each return of the focus gives one more: the count goes
  // from 10 to 9, and LoadTier1 raises it to 10 again. An advert that is ready needs no new load.
  if (currentRetry == maxRetryCount() && !Sdk().IsAdReady(sdk::AdFormat::AppOpen, ID_TIER_1)) {
    currentRetry = maxRetryCount() - 1;
    LoadTier1();
  }
}

// The manager.

void AppOpenAdManager::Initialize() {
  engine::Log::Info("Initialize " + std::string(engine::TypeName<AppOpenAdManager>()));
  // With enableAds off the adapter is never made, so the mediation service is not started from
  // here, and CustomMediationAds, which waits for its ready event, does not start either.
  if (!enableAds || initialized) return;
  AppOpenAdvertiserSettings settings;
  // The first Android entry wins. Without one the settings keep their empty ids, and LoadTier1
  // does nothing for an empty id.
  for (const AppOpenAdvertiserSettings& s : appOpenAdvertiserSettings)
    if (s.platform == SupportedPlatforms::Android) {
      settings = s;
      break;
    }
  switch (typeAdvertiser) {
    case SupportedAdvertisers::Mediation:
      advertiser =
          AppOpenAdvertiser{gameObject().AddComponent<CustomMediationAppOpenAds>(), settings};
      break;
    // No adapter for this choice: the manager still counts as initialized, and the calls below
    // test the adapter for null.
    case SupportedAdvertisers::Network1:
      break;
    default:
      engine::Log::Warning("Tovane - Failed to Set up AOA Ads - UnKnow type Advertiser");
      break;
  }
  if (advertiser.adapter) advertiser.adapter->InitializeAds(advertiser.settings, isTestAds);
  initialized = true;
}

bool AppOpenAdManager::ShowAppOpenAd(std::function<void()> appOpenAdClosed) {
  // With adverts off this answers true, so the splash notes the matter as done and does not ask
  // again; the caller's callback runs at once.
  if (!enableAds) {
    if (appOpenAdClosed) appOpenAdClosed();
    return true;
  }
  if (!initialized || !advertiser.adapter) return false;
  engine::Log::Info("AOA loaded from " + std::string(kName));
  return advertiser.adapter->ShowAppOpenAd(std::move(appOpenAdClosed));
}

void AppOpenAdManager::ShowAOAIfLoadedInLoadingTime() {
  if (didShowAoALoadingTime) return;
  const float now = engine::Time::time();
  // Progress reports can come every frame. With reports at 1.00, 1.10 and 1.25 s, attempts are
  // made at 1.00 and 1.25.
  if (now - lastCheck < 0.2f) return;
  lastCheck = now;
  // Stays true once set, as nothing here resets it, so the splash gets one advert per launch.
  didShowAoALoadingTime = ShowAppOpenAd(nullptr);
}

void AppOpenAdManager::LoadAOAIfNotAvailable() {
  if (!initialized || !advertiser.adapter) return;
  if (advertiser.adapter->IsAppOpenAdAvailable()) return;
  // An advert loaded on this request shows as soon as it arrives, unless a TIME_OUT message clears
  // the callback first.
  advertiser.adapter->LoadAppOpenAd([this] { ShowAppOpenAd(nullptr); });
}

bool AppOpenAdManager::IsAppOpenAdAvailable() {
  return advertiser.adapter && advertiser.adapter->IsAppOpenAdAvailable();
}

void AppOpenAdManager::OnApplicationPause(bool paused) {
  if (paused) return;
  // If none is ready, this only starts a load, and the advert then waits for the next return to
  // the game.
  if (!ResumeFromAds && enableAds) ShowAppOpenAd(nullptr);
}

// The splash screen's part.

void LoadOpenAdsAfterLoadFlashScreen::Start() {
  if (!sceneAutoLoad) sceneAutoLoad = gameObject().GetComponent<SceneAutoLoad>();
  // Without a loader there are no progress reports and so no offers from here; the message handler
  // below is registered all the same.
  if (sceneAutoLoad)
    sceneAutoLoad->onLoadingProgress.AddListener(*this, [this](float p) { OnLoadingProgress(p); });
  GameUtils::AddHandler(this, &LoadOpenAdsAfterLoadFlashScreen::OnAppOpenAdMessage);
}

void LoadOpenAdsAfterLoadFlashScreen::OnDestroy() {
  if (auto router = ServiceFactory::Instance().Resolve<MessageRouter>(true))
    router->RemoveHandler(this, &LoadOpenAdsAfterLoadFlashScreen::OnAppOpenAdMessage);
}

// The progress value does not matter, only that the report arrives; the manager limits how often
// it acts on it.
void LoadOpenAdsAfterLoadFlashScreen::OnLoadingProgress(float /*progress*/) {
  if (AppOpenAdManager* m = AppOpenAdManager::Instance()) m->ShowAOAIfLoadedInLoadingTime();
}

void LoadOpenAdsAfterLoadFlashScreen::SkipFlashScreen() {
  if (sceneAutoLoad) sceneAutoLoad->skipMinLoadingTime = true;
}

void LoadOpenAdsAfterLoadFlashScreen::OnAppOpenAdMessage(
    const GameMessages::AppOpenAdMessage& message) {
  // Other states of the message leave the splash's minimum time in force.
  if (message.AppOpenAdState == GameMessages::AppOpenAdState::CLOSED) SkipFlashScreen();
}
