#pragma once
// AdsServices: what the advert code needs from the rest of the game's services, as plain
// functions the owners fill in at start-up: the analytics events of adverts, the
// remote-configured capping time, the attribution identifier of this device, and the
// start-up overlays (the loading blocker, the no-advert notice) and the consent dialog.
// Each is empty until its owner sets it; the advert code then does what the comment of
// the slot says (mostly a log line), so adverts work before those services exist.
//
//   AdsServices::Get().interstitialCappingTime = [] { return RemoteConfigManager::...; };

#include <functional>
#include <string>

// The analytics events the adverts report.
enum class AdAnalyticsEvent {
  ShowInterstitial,    // an interstitial is being shown
  ImpdauInterPassed,   // the interstitial counter goes up
  ShowReward,          // a rewarded video is being shown
  ImpdauRewardPassed,  // the rewarded counter goes up
  ClickInterAds,       // clicks on each kind of advert
  ClickRewardedVideoAds,
  ClickBannerAds,
  ClickAOAAds,
};
const char* ToString(AdAnalyticsEvent event);

// One paid impression, as the "ad_impression" event carries it.
struct AdImpression {
  std::string ad_platform;
  std::string ad_source;
  std::string ad_unit_name;
  double value = 0;
  std::string currency = "USD";
};

struct AdsServices {
  // Unset: logged as "Ads analytics: <event>". The analytics service fills this and the
  // impression slot once it is ready.
  std::function<void(AdAnalyticsEvent)> logEvent;
  // Unset: logged with its five parameters.
  std::function<void(const AdImpression&)> logAdImpression;
  // Seconds after an interstitial closed in which no other shows. Unset: the remote
  // configuration's value (30 until a fetch says otherwise).
  std::function<int()> interstitialCappingTime;
  // The attribution identifier handed to the mediation service. Unset: empty.
  std::function<std::string()> userIdentifier;
  // The blocker shown while an interstitial opens, and the no-advert notice. Unset: logged.
  std::function<void()> showLoadingAds;
  std::function<void()> hideLoadingAds;
  std::function<void()> showAdsNotAvailable;
  // Opens the consent dialog. Unset: logged.
  std::function<void()> showConsentDialog;

  // The current runtime's slots.
  static AdsServices& Get();

  // Callers: these run the slot or its fallback.
  static void Log(AdAnalyticsEvent event);
  static void LogImpression(const AdImpression& impression);
  static int CappingTime();
  static std::string UserIdentifier();
  static void ShowLoading();
  static void HideLoading();
  static void ShowNotAvailable();
  static void ShowConsent();
};
