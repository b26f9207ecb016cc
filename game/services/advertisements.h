#pragma once
// The adverts of the game: full-screen interstitials at fixed points of the level flow,
// rewarded videos the player chooses to watch for a reward, and a banner at the bottom.
// The game calls the facade `Advertisements` with a placement name and a callback; the
// facade forwards to one adapter (a `BaseAds` that implements `ICustomAds`) for the
// network chosen in its settings. The rules that keep adverts bearable live in the
// adapter: a capping time between interstitials, loads retried with a growing back-off,
// the game paused while an advert covers it. docs/ads.md states the promises to players.
//
//   Advertisements::Instance()->ShowInterstitial([this] { NextLevel(); }, "WIN", true);
//   Advertisements::Instance()->ShowRewardedVideo([this](bool ok) { if (ok) Revive(); },
//                                                 "CLICK_REVIVE");

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/type_registry.h"
#include "engine/timing/disposable.h"
#include "game/frame/i_service.h"
#include "game/frame/tovane_singleton.h"

enum class SupportedAdvertisers : int32_t { None = 0, Network1 = 1, Mediation = 2, Network3 = 3 };
enum class SupportedPlatforms : int32_t { Android = 0, IOS = 1, Windows = 2 };
enum class BannerPosition : int32_t { TOP = 0, BOTTOM = 1 };
enum class BannerType : int32_t { Banner = 0, SmartBanner = 1, Adaptive = 2 };

template <>
struct engine::EnumNames<SupportedAdvertisers> {
  static std::vector<std::pair<std::string, int32_t>> Get() {
    return {{"None", 0}, {"Network1", 1}, {"Mediation", 2}, {"Network3", 3}};
  }
};
template <>
struct engine::EnumNames<SupportedPlatforms> {
  static std::vector<std::pair<std::string, int32_t>> Get() {
    return {{"Android", 0}, {"IOS", 1}, {"Windows", 2}};
  }
};

using InterstitialClosedCallback = std::function<void()>;
using RewardCompleteCallback = std::function<void(bool)>;
using BannerResultCallback = std::function<void(bool, BannerPosition, BannerType)>;

// Ad unit identifiers of one platform, from the advertising account.
struct AdvertiserSettings {
  SupportedPlatforms platform = SupportedPlatforms::Android;
  std::string appId;
  std::string idBanner;
  std::string idInterstitial;
  std::string idRewarded;
};

// What an adapter can do, in the order the facade knows it.
class ICustomAds {
 public:
  virtual ~ICustomAds() = default;
  virtual void InitializeAds(const std::vector<AdvertiserSettings>& PlatformSettings,
                             bool enableTestAd, bool enableDebugger, bool enableConsent) = 0;
  virtual bool IsRewardVideoAvailable() = 0;
  virtual bool ShowRewardVideo(RewardCompleteCallback CompleteMethod,
                               const std::string& Placement) = 0;
  virtual bool IsInterstitialAvailable() = 0;
  virtual bool ShowInterstitial(InterstitialClosedCallback InterstitialClosed,
                                const std::string& Placement, bool autoDisableLoading) = 0;
  virtual bool IsBannerAvailable() = 0;
  virtual void ShowBanner(BannerPosition position, BannerType type,
                          BannerResultCallback DisplayResult) = 0;
  virtual void HideBanner() = 0;
};

// A network's settings as the editor keeps them, and the adapter built from them.
struct Advertiser {
  ICustomAds* advertiserScript = nullptr;
  SupportedAdvertisers advertiser = SupportedAdvertisers::None;
  std::vector<AdvertiserSettings> advertiserSettings;
};

// The state every adapter keeps.
class BaseAds : public engine::Behaviour {
 public:
  bool initialized = false;
  BannerResultCallback DisplayResult;
  InterstitialClosedCallback OnInterstitialClosed;
  RewardCompleteCallback OnRewardVideoCompleteMethod;
  std::string bannerId, interstitialId, rewardedVideoId;
  BannerPosition bannerPosition = BannerPosition::TOP;
  BannerType bannerType = BannerType::Banner;
  int32_t currentRetryInterstitial = 0;
  int32_t currentRetryRewardedVideo = 0;
  bool autoDisableLoadingInter = false;
  float interstitialReadyTime = 0;  // engine seconds; the first frame resets it
  int32_t maxRetryCount() const { return 10; }

  void Start() override { interstitialReadyTime = 0; }
};

// The facade. Lives for the whole run (made on first use, kept across scene loads).
class Advertisements : public Tovane::Singleton<Advertisements>, public IService {
 public:
  // Editor settings (the constructor sets none).
  bool initialized = false;
  bool enableAds = false;
  bool isTestAds = false;
  bool enableConsentFlow = false;
  bool enableDebugger = false;
  SupportedAdvertisers typeAdvertiser = SupportedAdvertisers::None;
  std::string publisher;
  std::vector<Advertiser> advertisers;
  // Run time.
  Advertiser advertiser;
  ICustomAds* selectedAdvertiser = nullptr;
  bool isBannerOnScreen = false;
  bool hideBanners = false;

  static constexpr const char* kCanShowConsentKey = "CAN_SHOW_CONSENT";
  // True when the player has not answered the consent question (stored 0 or missing).
  static bool CanShowConsent();
  static void CanShowConsent(bool value);

  void Initialize() override;
  // `InterstitialClosed` runs once, when the game may go on: at once when no advert can be
  // shown, else 1 s after the advert closed.
  void ShowInterstitial(InterstitialClosedCallback InterstitialClosed, const std::string& Placement,
                        bool autoDisableLoading = true);
  // True while an advert is being shown; then `CompleteMethod(true)` when the reward was
  // earned, `CompleteMethod(false)` when it was closed early. With adverts off the reward
  // is granted at once and the result is false.
  bool ShowRewardedVideo(RewardCompleteCallback CompleteMethod, const std::string& Placement);
  bool IsInterstitialAvailable();
  bool IsRewardVideoAvailable();
  void ShowBanner(BannerPosition position, BannerType type);
  void HideBanner();
  bool IsBannerOnScreen() const { return isBannerOnScreen; }

 private:
  void OnBannerResult(bool ok, BannerPosition position, BannerType type);
};

// The name of an adapter as the logs give it ("CustomMediationAds").
std::string AdapterName(const ICustomAds* adapter);
