/*
 * Runs the service start-up once per launch and then watches the connection. Start claims a
 * per-runtime flag, fills the empty advert callbacks, primes the probe and sets a one-second
 * ticker. From there OnSample drives everything: it publishes changes, shows or hides the notice
 * and, while waiting_ holds, decides between starting the services and giving up. Both outcomes
 * clear waiting_, so StartServices runs at most once per object.
 */
#include "game/screens/sdk_auto_initializer.h"

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_manager.h"
#include "engine/timing/timers.h"
#include "game/frame/never_sleep.h"
#include "game/screens/notices.h"
#include "game/screens/settings_dialogs.h"
#include "game/services/ads_services.h"
#include "game/services/advertisements.h"
#include "game/services/app_open_ad_manager.h"
#include "game/services/sdk_services.h"
#include "sdk/net/connection_probe.h"

ENGINE_REGISTER_COMPONENT(SdkAutoInitializer) {
  t.Field("initAppTrackingTransparency", &SdkAutoInitializer::initAppTrackingTransparency);
  t.Field("initAppOpenAd", &SdkAutoInitializer::initAppOpenAd);
  t.Field("initAdvertisement", &SdkAutoInitializer::initAdvertisement);
  t.Field("initAnalytics", &SdkAutoInitializer::initAnalytics);
  t.Field("initNotification", &SdkAutoInitializer::initNotification);
  t.Field("initGameAnalytics", &SdkAutoInitializer::initGameAnalytics);
  t.Field("enableDebugLog", &SdkAutoInitializer::enableDebugLog);
}

namespace {
// The start-up runs once a launch, however often its scene loads.
struct StartupRan {
  bool done = false;
};
}  // namespace

void SdkAutoInitializer::Start() {
  engine::Runtime& rt = engine::Runtime::Current();
  // The flag belongs to the runtime and not to the component, so a second instance sees what the
  // first one set.
  bool& ran = rt.Global<StartupRan>().done;
  if (ran) {
    // The copy a scene reload brings: the first one lives on.
    engine::Destroy(&gameObject());
    return;
  }
  ran = true;
  // The ticker belongs to this object, so the object has to outlive scene changes for the sampling
  // to go on.
  engine::DontDestroyOnLoad(&gameObject());
  rt.sleepTimeout = NeverSleep::kNeverSleep;
  // Switches debug lines on; never off, so that --debug-log still holds.
  if (enableDebugLog) rt.logger().SetDebugEnabled(true);
  AdsServices& ads = AdsServices::Get();
  // Only empty slots are filled, so a handler set earlier keeps its place. The lambdas look up
  // their screen when called, not here.
  if (!ads.showLoadingAds) ads.showLoadingAds = [] { LoadingAdsCanvas::Instance().ShowLoading(); };
  if (!ads.hideLoadingAds) ads.hideLoadingAds = [] { LoadingAdsCanvas::Instance().HideLoading(); };
  if (!ads.showAdsNotAvailable)
    ads.showAdsNotAvailable = [] { AdsNotAvailable::Instance().Show(); };
  if (!ads.showConsentDialog)
    ads.showConsentDialog = [] {
      if (ConsentDialog* d = ConsentDialog::Setup()) d->Show();
    };
  // The first sample, a second from now, then has a finished probe to read.
  sdk::ConnectionProbe::Current().Prime();
  ticker_ = rt.timers().Interval(
      this, 1.0f, [this](int64_t count) { OnSample(count); }, engine::Clock::Real);
}

// The tick callback captures this, so it must not outlive the component.
void SdkAutoInitializer::OnDestroy() { ticker_.Dispose(); }

void SdkAutoInitializer::OnSample(int64_t count) {
  const bool online = sdk::ConnectionProbe::Current().Sample();
  // Ticks count from 0: count 59 gives 60 s and closes the window. Being online is tested first,
  // so a connection on that very tick still starts the services.
  const float elapsed = float(count + 1);
  // Without sampled_, a first offline reading would equal the initial online_ and go unpublished.
  if (!sampled_ || online != online_) {
    online_ = online;
    sampled_ = true;
    onConnectivityChanged.Invoke(online);
  }
  if (waiting_) {
    if (online) {
      waiting_ = false;
      StartServices();
    } else if (elapsed >= kStartWindowSeconds) {
      waiting_ = false;
      engine::Log::Warning("No connection within 60 s: adverts and analytics stay off");
    }
  }
  if (online)
    InternetNotAvailable::Instance().HideLoading();
  else
    InternetNotAvailable::Instance().ShowLoading();
}

void SdkAutoInitializer::StartServices() {
  started_ = true;
  engine::Log::Info("SDK start: connection seen, starting the services");
  if (initAppTrackingTransparency)
    engine::Log::Info("App tracking transparency: not on this platform");
  // The stored answer is handed over before the adverts and analytics below are started.
  ConsentDialog::ApplyStoredConsent();
  if (initAppOpenAd) AppOpenAdManager::Instance()->Initialize();
  if (initAdvertisement) Advertisements::Instance()->Initialize();
  if (initAnalytics) SdkServices::StartAnalytics();
}
