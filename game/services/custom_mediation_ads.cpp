/*
 * Loads and shows interstitials, rewarded videos and banners through the mediation service.
 * InitializeAds takes the ids and waits for the service; OnSdkInitialized then subscribes the
 * handlers of each kind and starts the first loads. A Show call stores the caller's callback, and
 * the handler for closing or for a failed display hands it back once. Interstitials and rewarded
 * videos each have a loading flag and an attempt count shared by the load, retry and focus code.
 * While one is on screen the time scale is 0 and ResumeFromAds is set, and the handlers that end
 * it must undo both.
 */
#include "game/services/custom_mediation_ads.h"

#include <algorithm>
#include <cstdio>

#include "engine/content/settings.h"
#include "engine/content/type_registry.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/timing/timers.h"
#include "game/services/ads_services.h"
#include "game/services/app_open_ad_manager.h"
#include "sdk/ads/mediation.h"

ENGINE_REGISTER_COMPONENT(CustomMediationAds) {
  t.Field("interstitialId", &CustomMediationAds::interstitialId);
  t.Field("rewardedVideoId", &CustomMediationAds::rewardedVideoId);
  t.Field("bannerId", &CustomMediationAds::bannerId);
  t.Field("minCappingTime", &CustomMediationAds::minCappingTime);
}

namespace {

constexpr const char* kName = "CustomMediationAds";

sdk::Mediation& Sdk() { return sdk::Mediation::Current(); }
engine::Timers& Timers() { return engine::Runtime::Current().timers(); }

void SetResumeFromAds(bool value) {
  // Without an app-open manager there is no one to hold back, and the call does nothing.
  if (AppOpenAdManager* m = AppOpenAdManager::Instance()) m->ResumeFromAds = value;
}

// 2^min(6, n) seconds: 2, 4, 8, ... up to 64.
float BackOffSeconds(int32_t attempts) { return float(1 << std::clamp(attempts, 0, 6)); }

}  // namespace

void CustomMediationAds::Awake() {
  // The engine setting is asked for with the component's own value as the fallback, and a negative
  // result becomes 0.
  minCappingTime = std::max(
      0.0f, engine::Settings::Current().GetFloat("ads.min_capping_seconds", minCappingTime));
}

// The longer of the two waits counts: 30 s from AdsServices and a minimum of 45 s give 45 s.
float CustomMediationAds::CappingTime() const {
  return std::max(float(AdsServices::CappingTime()), minCappingTime);
}

void CustomMediationAds::InitializeAds(const std::vector<AdvertiserSettings>& PlatformSettings,
                                       bool /*enableTestAd*/, bool enableDebuggerFlag,
                                       bool /*enableConsent*/) {
  // A second call is ignored even while the service is still starting; otherwise the ready event
  // would be subscribed twice.
  if (initialized || subscribedToSdk_) return;
  // Only the first Android entry is used. Without one, the ids already on the component stay in
  // place.
  for (const AdvertiserSettings& s : PlatformSettings)
    if (s.platform == SupportedPlatforms::Android) {
      interstitialId = s.idInterstitial;
      bannerId = s.idBanner;
      rewardedVideoId = s.idRewarded;
      break;
    }
  enableDebugger = enableDebuggerFlag;
  subscribedToSdk_ = true;
  // The app-open adapter starts the service; this one only waits for it.
  if (Sdk().IsInitialized())
    OnSdkInitialized();
  else
    Sdk().OnSdkInitializedEvent.Subscribe(*this, [this](const sdk::SdkConfiguration&) {
      if (!initialized) OnSdkInitialized();
    });
}

void CustomMediationAds::OnSdkInitialized() {
  engine::Log::Info(std::string(kName) + " Init Complete");
  // Set before the three calls below, because LoadInterstitial and LoadRewardedVideo return at
  // once without it.
  initialized = true;
  if (enableDebugger) {
    Sdk().ShowMediationDebugger();
    Sdk().SetVerboseLogging(true);
  }
  InitializeBannerAds();
  InitializeInterstitialAds();
  InitializeRewardedAds();
}

void CustomMediationAds::LogRevenue(const sdk::AdInfo& info, const char* kind) {
  char revenue[32];
  // Rounded for the log only: 0.01234 is written as 0.0123, while the impression event below gets
  // the full value.
  std::snprintf(revenue, sizeof revenue, "%.4f", info.Revenue);
  engine::Log::Info(std::string(kName) + " " + kind + " revenue paid: " + revenue + " (country " +
                    Sdk().GetSdkConfiguration().CountryCode + ", network " + info.NetworkName +
                    ", ad unit " + info.AdUnitIdentifier + ", placement " + info.Placement + ")");
  AdsServices::LogImpression(
      AdImpression{kAdPlatform, info.NetworkName, info.AdUnitIdentifier, info.Revenue, "USD"});
}

// Interstitials.

void CustomMediationAds::InitializeInterstitialAds() {
  // An empty id turns this kind off: no handlers, no loads, and IsInterstitialAvailable answers
  // false.
  if (interstitialId.empty()) return;
  auto& e = Sdk().Events(sdk::AdFormat::Interstitial);
  e.OnAdLoadedEvent.Subscribe(*this, [this](const std::string&, const sdk::AdInfo&) {
    interstitialLoading_ = false;
    // Only a successful load clears the count, which gives the next series of attempts its full
    // ten.
    currentRetryInterstitial = 0;
  });
  e.OnAdLoadFailedEvent.Subscribe(*this, [this](const std::string&, const sdk::ErrorInfo& err) {
    // Cleared before the retry is planned; with the flag still set, the delayed LoadInterstitial
    // would take the failed load for one under way and return.
    interstitialLoading_ = false;
    engine::Log::Warning(std::string(kName) +
                         " interstitial failed to load: " + std::to_string(err.Code));
    RetryLater(true);
  });
  e.OnAdDisplayFailedEvent.Subscribe(
      *this, [this](const std::string&, const sdk::ErrorInfo& err, const sdk::AdInfo&) {
        engine::Log::Error(std::string(kName) +
                           " interstitial failed to display: " + std::to_string(err.Code));
        // Undoes what the delayed show set up: the game's clock runs again, app-open adverts are
        // allowed and the loading cover goes. The cover is removed here whatever
        // autoDisableLoadingInter says.
        engine::Time::SetTimeScale(1);
        SetResumeFromAds(false);
        AdsServices::HideLoading();
        LoadInterstitial();
        // The caller waits for this to go on (the win flow); it must not wait for ever.
        InterstitialClosedCallback closed = std::move(OnInterstitialClosed);
        // Cleared before the call, so a callback that shows another interstitial can store its own
        // without losing it.
        OnInterstitialClosed = nullptr;
        if (closed) closed();
      });
  e.OnAdHiddenEvent.Subscribe(*this, [this](const std::string&, const sdk::AdInfo&) {
    engine::Log::Info(std::string(kName) + " interstitial ad was closed");
    engine::Time::SetTimeScale(1);
    // The wait counts from the moment of closing, not of showing: closed at 100 s with a capping
    // time of 30 s, the next may show from 130 s on.
    interstitialReadyTime = engine::Time::time() + CappingTime();
    // ResumeFromAds stays set for one more second, so the game's own return to the foreground
    // after the advert does not bring up an app-open advert. The caller's callback waits for the
    // same second.
    Timers().After(
        this, 1.0f,
        [this] {
          SetResumeFromAds(false);
          InterstitialClosedCallback closed = std::move(OnInterstitialClosed);
          OnInterstitialClosed = nullptr;
          if (closed) closed();
          LoadInterstitial();
          // A caller that passed false for autoDisableLoading keeps the cover up and has to remove
          // it itself.
          if (autoDisableLoadingInter) AdsServices::HideLoading();
        },
        engine::Clock::Real);
  });
  e.OnAdClickedEvent.Subscribe(*this, [](const std::string&, const sdk::AdInfo&) {
    AdsServices::Log(AdAnalyticsEvent::ClickInterAds);
  });
  e.OnAdRevenuePaidEvent.Subscribe(*this, [this](const std::string&, const sdk::AdInfo& info) {
    LogRevenue(info, "interstitial");
  });
  LoadInterstitial();
}

// The single way to request an interstitial. The count goes up when a load starts, so ten starts
// without a success end the series until OnApplicationFocus allows one more.
void CustomMediationAds::LoadInterstitial() {
  if (!initialized || interstitialId.empty() || currentRetryInterstitial >= maxRetryCount()) return;
  engine::Log::Info(std::string(kName) + " Load Interstitial");
  // A request while a load is under way joins it: it is no new attempt.
  if (interstitialLoading_) return;
  interstitialLoading_ = true;
  ++currentRetryInterstitial;
  Sdk().LoadAd(sdk::AdFormat::Interstitial, interstitialId);
}

bool CustomMediationAds::IsInterstitialAvailable() {
  return !interstitialId.empty() && Sdk().IsAdReady(sdk::AdFormat::Interstitial, interstitialId);
}

// False means that nothing will show and that the callback has already run, before the return.
// True means that the callback comes later, from the closed or display-failed handler.
bool CustomMediationAds::ShowInterstitial(InterstitialClosedCallback InterstitialClosed,
                                          const std::string& /*Placement*/,
                                          bool autoDisableLoading) {
  // A loaded advert is not enough: the capping time since the last one closed must also be over.
  if (!IsInterstitialAvailable() || engine::Time::time() < interstitialReadyTime) {
    engine::Log::Info("Interstitial not available or not ready Capping-Time");
    LoadInterstitial();
    if (InterstitialClosed) InterstitialClosed();
    return false;
  }
  OnInterstitialClosed = std::move(InterstitialClosed);
  autoDisableLoadingInter = autoDisableLoading;
  AdsServices::ShowLoading();
  // A second call within the half second drops the pending timer, so ShowAd is not called twice.
  delayedShow_.Dispose();
  // Real time: the game's clock may already stand still behind a dialog.
  delayedShow_ = Timers().After(
      this, 0.5f,
      [this] {
        // Set before ShowAd, so a pause and return caused by the advert itself already finds the
        // flag up.
        SetResumeFromAds(true);
        Sdk().ShowAd(sdk::AdFormat::Interstitial, interstitialId, "");
        engine::Time::SetTimeScale(0);
      },
      engine::Clock::Real);
  return true;
}

// Rewarded videos.

void CustomMediationAds::InitializeRewardedAds() {
  // As with interstitials, an empty id leaves this kind without handlers and loads.
  if (rewardedVideoId.empty()) return;
  auto& e = Sdk().Events(sdk::AdFormat::Rewarded);
  e.OnAdLoadedEvent.Subscribe(*this, [this](const std::string&, const sdk::AdInfo&) {
    rewardedLoading_ = false;
    currentRetryRewardedVideo = 0;
  });
  e.OnAdLoadFailedEvent.Subscribe(*this, [this](const std::string&, const sdk::ErrorInfo& err) {
    // The flag must be down before the retry, for the same reason as with interstitials.
    rewardedLoading_ = false;
    engine::Log::Warning(std::string(kName) +
                         " rewarded video failed to load: " + std::to_string(err.Code));
    RetryLater(false);
  });
  e.OnAdDisplayFailedEvent.Subscribe(
      *this, [this](const std::string&, const sdk::ErrorInfo& err, const sdk::AdInfo&) {
        engine::Log::Error(std::string(kName) +
                           " rewarded video failed to display: " + std::to_string(err.Code));
        engine::Time::SetTimeScale(1);
        SetResumeFromAds(false);
        LoadRewardedVideo();
        // Nothing was watched: the caller hears so instead of waiting.
        RewardCompleteCallback done = std::move(OnRewardVideoCompleteMethod);
        // Cleared before the call, so the callback may start another video and store a new one.
        OnRewardVideoCompleteMethod = nullptr;
        if (done) done(false);
      });
  e.OnAdReceivedRewardEvent.Subscribe(
      *this, [this](const std::string&, const sdk::Reward& reward, const sdk::AdInfo&) {
        engine::Log::Info("Rewarded video was completed: " + std::to_string(reward.Amount) + " " +
                          reward.Label);
        // Only noted here; the caller hears of it when the video closes. A reward therefore counts
        // only if this event comes before the hidden event.
        rewardedVideoCompleted = true;
      });
  e.OnAdHiddenEvent.Subscribe(*this, [this](const std::string&, const sdk::AdInfo&) {
    engine::Log::Info(std::string(kName) + " rewarded video was closed (completed: " +
                      (rewardedVideoCompleted ? "true" : "false") + ")");
    // The clock runs again before the callback, so whatever the callback starts in the game is not
    // frozen.
    engine::Time::SetTimeScale(1);
    RewardCompleteCallback done = std::move(OnRewardVideoCompleteMethod);
    OnRewardVideoCompleteMethod = nullptr;
    // Unlike the interstitial's, this callback runs at once on closing; only the release of
    // ResumeFromAds waits the extra second.
    if (done) done(rewardedVideoCompleted);
    LoadRewardedVideo();
    Timers().After(
        this, 1.0f, [] { SetResumeFromAds(false); }, engine::Clock::Real);
  });
  e.OnAdClickedEvent.Subscribe(*this, [](const std::string&, const sdk::AdInfo&) {
    engine::Log::Info(std::string(kName) + " rewarded video clicked");
    AdsServices::Log(AdAnalyticsEvent::ClickRewardedVideoAds);
  });
  e.OnAdRevenuePaidEvent.Subscribe(*this, [this](const std::string&, const sdk::AdInfo& info) {
    LogRevenue(info, "rewarded video");
  });
  LoadRewardedVideo();
}

void CustomMediationAds::LoadRewardedVideo() {
  if (!initialized || rewardedVideoId.empty() || currentRetryRewardedVideo >= maxRetryCount())
    return;
  engine::Log::Info(std::string(kName) + " Load Rewarded Video");
  // A load under way will serve this request too, so it is not counted as an attempt.
  if (rewardedLoading_) return;
  rewardedLoading_ = true;
  ++currentRetryRewardedVideo;
  Sdk().LoadAd(sdk::AdFormat::Rewarded, rewardedVideoId);
}

bool CustomMediationAds::IsRewardVideoAvailable() {
  return !rewardedVideoId.empty() && Sdk().IsAdReady(sdk::AdFormat::Rewarded, rewardedVideoId);
}

bool CustomMediationAds::ShowRewardVideo(RewardCompleteCallback CompleteMethod,
                                         const std::string& /*Placement*/) {
  // Here the callback is not run: the player sees the notice and the caller must go by the
  // returned false. ShowInterstitial does the opposite and calls back even when it shows nothing.
  if (!IsRewardVideoAvailable()) {
    LoadRewardedVideo();
    AdsServices::ShowNotAvailable();
    return false;
  }
  OnRewardVideoCompleteMethod = std::move(CompleteMethod);
  // Reset for each showing; a reward left over from the previous video would otherwise count for
  // one that is closed early.
  rewardedVideoCompleted = false;
  SetResumeFromAds(true);
  Sdk().ShowAd(sdk::AdFormat::Rewarded, rewardedVideoId, "");
  engine::Time::SetTimeScale(0);
  return true;
}

// Plans the next load for one of the two kinds. The failed attempt is already counted, so a third
// failure in a row waits 2^3 = 8 s, and from the sixth on it is 64 s.
void CustomMediationAds::RetryLater(bool interstitial) {
  const int32_t attempts = interstitial ? currentRetryInterstitial : currentRetryRewardedVideo;
  // A reference, so the new timer lands in the member itself. Each kind has its own slot, and a
  // retry of one does not cancel the other's.
  engine::Disposable& slot = interstitial ? interstitialRetry_ : rewardedRetry_;
  slot.Dispose();
  slot = Timers().After(
      this, BackOffSeconds(attempts),
      [this, interstitial] { interstitial ? LoadInterstitial() : LoadRewardedVideo(); },
      engine::Clock::Real);
}

void CustomMediationAds::OnApplicationFocus(bool focused) {
  if (!focused || !initialized) return;
  // After ten attempts without success the retries have stopped; getting the focus back lowers the
  // count to 9, which allows exactly one more start. The two kinds are treated separately.
  if (!IsInterstitialAvailable() && currentRetryInterstitial == maxRetryCount()) {
    currentRetryInterstitial = maxRetryCount() - 1;
    LoadInterstitial();
  }
  if (!IsRewardVideoAvailable() && currentRetryRewardedVideo == maxRetryCount()) {
    currentRetryRewardedVideo = maxRetryCount() - 1;
    LoadRewardedVideo();
  }
}

// Banners.

void CustomMediationAds::InitializeBannerAds() {
  if (bannerId.empty()) return;
  auto& e = Sdk().Events(sdk::AdFormat::Banner);
  // Serves both the loaded and the expanded event. The stored result is moved out on the first of
  // them, so later reloads of the same banner write a log line but do not call back again.
  auto onShown = [this](const std::string&, const sdk::AdInfo&) {
    engine::Log::Info(std::string(kName) + " banner loaded");
    BannerResultCallback result = std::move(DisplayResult);
    DisplayResult = nullptr;
    if (result) result(true, bannerPosition, bannerType);
  };
  e.OnAdLoadedEvent.Subscribe(*this, onShown);
  e.OnAdExpandedEvent.Subscribe(*this, onShown);
  e.OnAdLoadFailedEvent.Subscribe(*this, [this](const std::string&, const sdk::ErrorInfo& err) {
    engine::Log::Error(std::string(kName) + " banner failed to load: " + std::to_string(err.Code));
    // The result is taken out and reported before the banner is made again, because ShowBanner
    // overwrites DisplayResult.
    BannerResultCallback result = std::move(DisplayResult);
    DisplayResult = nullptr;
    if (result) result(false, bannerPosition, bannerType);
    // After a failure the banner always comes back at the bottom, without a result.
    if (bannerWanted_) ShowBanner(BannerPosition::BOTTOM, BannerType::SmartBanner, nullptr);
  });
  e.OnAdClickedEvent.Subscribe(*this, [](const std::string&, const sdk::AdInfo&) {
    AdsServices::Log(AdAnalyticsEvent::ClickBannerAds);
  });
  // Banner revenue goes to the log only; LogRevenue, with its impression event, serves the two
  // full-screen kinds.
  e.OnAdRevenuePaidEvent.Subscribe(*this, [](const std::string&, const sdk::AdInfo& info) {
    engine::Log::Info(std::string(kName) + " banner revenue paid: " + std::to_string(info.Revenue));
  });
  ShowBanner(BannerPosition::BOTTOM, BannerType::SmartBanner, nullptr);
}

bool CustomMediationAds::IsBannerAvailable() {
  return !bannerId.empty() && Sdk().IsBannerVisible(bannerId);
}

void CustomMediationAds::ShowBanner(BannerPosition position, BannerType type,
                                    BannerResultCallback result) {
  // Without a banner id the result callback is not called at all.
  if (bannerId.empty()) return;
  bannerType = type;
  DisplayResult = std::move(result);
  // Remembers that a banner is meant to be visible, which lets the load-failed handler bring it
  // back.
  bannerWanted_ = true;
  // The slot is given when the banner is created, so a change of position means destroying the old
  // one and making it anew.
  Sdk().DestroyBanner(bannerId);
  Sdk().CreateBanner(bannerId, position == BannerPosition::TOP ? sdk::BannerSlot::TopCenter
                                                               : sdk::BannerSlot::BottomCenter);
  Sdk().SetBannerBackgroundColor(bannerId, 0, 0, 0);
  Sdk().ShowBanner(bannerId);
  bannerPosition = position;
}

void CustomMediationAds::HideBanner() {
  // Lowered first and even without an id, so a load failure reported after hiding does not bring
  // the banner back.
  bannerWanted_ = false;
  if (!bannerId.empty()) Sdk().HideBanner(bannerId);
}
