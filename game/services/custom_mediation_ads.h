#pragma once
// CustomMediationAds: the adapter over the advertising mediation service (sdk/ads). It
// waits for the service to be started (the app-open adapter starts it), then sets up the
// banner, the interstitial and the rewarded video, and keeps one of each loaded.
//
// Its rules: no interstitial while the capping time after the previous one runs (the
// remote-configured time, never less than the game's own floor `ads.min_capping_seconds`),
// the interstitial shows 0.5 s of real time after the request, the game's time scale is 0
// while an advert covers it, and a failed load is retried after 2^min(6, n) seconds, at
// most 10 times in a row, with one more try each time the game regains the focus.

#include <string>
#include <vector>

#include "engine/timing/disposable.h"
#include "game/services/advertisements.h"

namespace sdk {
struct AdInfo;
struct ErrorInfo;
struct Reward;
struct SdkConfiguration;
enum class AdFormat : int32_t;
}  // namespace sdk

class CustomMediationAds : public BaseAds, public ICustomAds {
 public:
  bool rewardedVideoCompleted = false;
  bool enableDebugger = false;
  // The shortest capping time, whatever remote configuration says (seconds).
  float minCappingTime = 30;

  // The text sent as "ad_platform" with every paid impression.
  static constexpr const char* kAdPlatform = "LocalMediation";

  void Awake() override;

  void InitializeAds(const std::vector<AdvertiserSettings>& PlatformSettings, bool enableTestAd,
                     bool enableDebuggerFlag, bool enableConsent) override;
  bool IsRewardVideoAvailable() override;
  bool ShowRewardVideo(RewardCompleteCallback CompleteMethod,
                       const std::string& Placement) override;
  bool IsInterstitialAvailable() override;
  bool ShowInterstitial(InterstitialClosedCallback InterstitialClosed, const std::string& Placement,
                        bool autoDisableLoading) override;
  bool IsBannerAvailable() override;
  void ShowBanner(BannerPosition position, BannerType type, BannerResultCallback result) override;
  void HideBanner() override;

  void LoadInterstitial();
  void LoadRewardedVideo();
  void OnApplicationFocus(bool focused) override;

  // The capping time that applies now (seconds).
  float CappingTime() const;

 private:
  void OnSdkInitialized();
  void InitializeBannerAds();
  void InitializeInterstitialAds();
  void InitializeRewardedAds();
  void LogRevenue(const sdk::AdInfo& info, const char* kind);
  void RetryLater(bool interstitial);

  bool subscribedToSdk_ = false;
  bool bannerWanted_ = false;
  bool interstitialLoading_ = false;
  bool rewardedLoading_ = false;
  engine::Disposable delayedShow_;
  engine::Disposable interstitialRetry_;
  engine::Disposable rewardedRetry_;
};
