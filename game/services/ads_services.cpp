/*
 * Gives the advert code one static call per service need: each call looks up the current runtime's
 * AdsServices and runs the matching slot if it is filled, or else a fallback. The fallback is a
 * log line, the remote configuration's value or an empty string. Because the slot is looked up
 * anew on each call, an owner can fill or replace it later and the next call uses it.
 */
#include "game/services/ads_services.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/services/remote_config_manager.h"

// The switch has no default, so a compiler that checks enum switches can point out an event that
// has no name here. A value outside the enum gives "?".
const char* ToString(AdAnalyticsEvent event) {
  switch (event) {
    case AdAnalyticsEvent::ShowInterstitial:
      return "LogEventShowInterstitial";
    case AdAnalyticsEvent::ImpdauInterPassed:
      return "LogEventImpdauInterPassed";
    case AdAnalyticsEvent::ShowReward:
      return "LogEventShowReward";
    case AdAnalyticsEvent::ImpdauRewardPassed:
      return "LogEventImpdauRewardPassed";
    case AdAnalyticsEvent::ClickInterAds:
      return "LogEventClickInterAds";
    case AdAnalyticsEvent::ClickRewardedVideoAds:
      return "LogEventClickRewardedVideoAds";
    case AdAnalyticsEvent::ClickBannerAds:
      return "LogEventClickBannerAds";
    case AdAnalyticsEvent::ClickAOAAds:
      return "LogEventClickAOAAds";
  }
  return "?";
}

AdsServices& AdsServices::Get() { return engine::Runtime::Current().Global<AdsServices>(); }

void AdsServices::Log(AdAnalyticsEvent event) {
  // Returning the slot's call ends the function, so an event is either forwarded or logged, not
  // both.
  if (auto& f = Get().logEvent) return f(event);
  engine::Log::Info(std::string("Ads analytics: ") + ToString(event));
}

void AdsServices::LogImpression(const AdImpression& i) {
  if (auto& f = Get().logAdImpression) return f(i);
  char value[32];
  // Four decimals keep small amounts visible: 0.01234 is logged as 0.0123. snprintf cuts off what
  // does not fit in the buffer rather than writing past it.
  std::snprintf(value, sizeof value, "%.4f", i.value);
  engine::Log::Info("Ads analytics: ad_impression ad_platform=" + i.ad_platform +
                    " ad_source=" + i.ad_source + " ad_unit_name=" + i.ad_unit_name +
                    " value=" + value + " currency=" + i.currency);
}

int AdsServices::CappingTime() {
  // A filled slot replaces the remote value entirely, even when it returns 0.
  if (auto& f = Get().interstitialCappingTime) return f();
  return RemoteConfigManager::interstitialCappingTime();
}

std::string AdsServices::UserIdentifier() {
  if (auto& f = Get().userIdentifier) return f();
  return "";
}

void AdsServices::ShowLoading() {
  if (auto& f = Get().showLoadingAds) return f();
  engine::Log::Info("Loading ads canvas: shown");
}

void AdsServices::HideLoading() {
  if (auto& f = Get().hideLoadingAds) return f();
  engine::Log::Info("Loading ads canvas: hidden");
}

void AdsServices::ShowNotAvailable() {
  if (auto& f = Get().showAdsNotAvailable) return f();
  engine::Log::Info("Ads not available notice: shown");
}

void AdsServices::ShowConsent() {
  if (auto& f = Get().showConsentDialog) return f();
  engine::Log::Info("Consent dialog: requested");
}
