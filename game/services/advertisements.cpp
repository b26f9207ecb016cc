/*
 * Stands between the game and one advert adapter. Initialize has to run first: it creates the
 * adapter and sets selectedAdvertiser, the pointer that the show, hide and availability calls go
 * through. While that pointer is null, availability reads false, an interstitial request lets the
 * caller go on at once, and a rewarded request shows the no-advert notice unless adverts are off.
 * Adverts the adapter agrees to show are reported through AdsServices.
 */
#include "game/services/advertisements.h"

#include <typeinfo>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/type_name.h"
#include "engine/prefs/preferences_store.h"
#include "engine/scene/scene_manager.h"
#include "game/core/game_controller.h"
#include "game/services/ads_services.h"
#include "game/services/custom_mediation_ads.h"

ENGINE_REGISTER_RECORD(AdvertiserSettings) {
  t.Field("platform", &AdvertiserSettings::platform);
  t.Field("appId", &AdvertiserSettings::appId);
  t.Field("idBanner", &AdvertiserSettings::idBanner);
  t.Field("idInterstitial", &AdvertiserSettings::idInterstitial);
  t.Field("idRewarded", &AdvertiserSettings::idRewarded);
}

// advertiserScript is not registered: it points to an adapter that exists only at run time and is
// filled in by Initialize.
ENGINE_REGISTER_RECORD(Advertiser) {
  t.Field("advertiser", &Advertiser::advertiser);
  t.Field("advertiserSettings", &Advertiser::advertiserSettings);
}

ENGINE_REGISTER_COMPONENT(Advertisements) {
  t.Field("enableAds", &Advertisements::enableAds);
  t.Field("isTestAds", &Advertisements::isTestAds);
  t.Field("enableConsentFlow", &Advertisements::enableConsentFlow);
  t.Field("enableDebugger", &Advertisements::enableDebugger);
  t.Field("typeAdvertiser", &Advertisements::typeAdvertiser);
  t.Field("publisher", &Advertisements::publisher);
  t.Field("advertisers", &Advertisements::advertisers);
  t.Method("Initialize", &Advertisements::Initialize);
}

std::string AdapterName(const ICustomAds* adapter) {
  if (!adapter) return "none";
  // ICustomAds is polymorphic, so typeid on the dereferenced pointer names the concrete adapter
  // class. On a null pointer it would throw, hence the test above.
  return std::string(engine::ShortTypeName(engine::TypeNameOf(typeid(*adapter))));
}

bool Advertisements::CanShowConsent() {
  // The stored number is the reverse of the result: 0 or a missing key means the question may
  // still be shown, 1 means it may not.
  return engine::Runtime::Current().prefs().GetInt(kCanShowConsentKey, 0) == 0;
}

void Advertisements::CanShowConsent(bool value) {
  engine::PreferencesStore& prefs = engine::Runtime::Current().prefs();
  prefs.SetInt(kCanShowConsentKey, value ? 0 : 1);
  prefs.Save();
}

void Advertisements::Initialize() {
  engine::Log::Info("Initialize " + std::string(engine::TypeName<Advertisements>()));
  // With adverts off, `initialized` stays false, so a later call can still do the set-up once they
  // are enabled. After a successful pass the flag keeps a second call from adding another adapter
  // component.
  if (!enableAds || initialized) return;
  initialized = true;
  if (enableConsentFlow && CanShowConsent()) AdsServices::ShowConsent();
  switch (typeAdvertiser) {
    case SupportedAdvertisers::Mediation: {
      // The adapter is a component of the facade's own game object, which owns it; the facade
      // keeps only a raw pointer.
      auto* adapter = gameObject().AddComponent<CustomMediationAds>();
      // The first Mediation entry wins: with Network1, Mediation A and Mediation B in the list,
      // A's settings are used. With no such entry `advertiser` keeps its null script, and the
      // facade acts as if it had no adapter.
      for (const Advertiser& a : advertisers)
        if (a.advertiser == SupportedAdvertisers::Mediation) {
          advertiser = Advertiser{adapter, SupportedAdvertisers::Mediation, a.advertiserSettings};
          break;
        }
      break;
    }
    case SupportedAdvertisers::Network1:
      break;
    default:
      engine::Log::Warning("Tovane - Failed to Set up Mobile Ads - UnKnow type Advertiser");
      break;
  }
  selectedAdvertiser = advertiser.advertiserScript;
  if (selectedAdvertiser)
    selectedAdvertiser->InitializeAds(advertiser.advertiserSettings, isTestAds, enableDebugger,
                                      enableConsentFlow);
}

void Advertisements::ShowInterstitial(InterstitialClosedCallback InterstitialClosed,
                                      const std::string& Placement, bool autoDisableLoading) {
  if (!enableAds) {
    if (InterstitialClosed) InterstitialClosed();
    return;
  }
  // Never in the middle of play: interstitials belong between levels.
  if (auto* game = engine::FindObjectOfType<GameController>();
      game && game->gameState == GameState::PLAYING) {
    engine::Log::Warning("Interstitial refused: the level is being played");
    if (InterstitialClosed) InterstitialClosed();
    return;
  }
  // No adapter: nothing can be shown, so the caller goes on at once rather than wait for a
  // close that never comes.
  if (!selectedAdvertiser) {
    if (InterstitialClosed) InterstitialClosed();
    return;
  }
  engine::Log::Info("Interstitial loaded from " + AdapterName(selectedAdvertiser));
  // The callback is moved into the adapter, which from here on is the one to run it, so it must
  // not be used below. The two events are sent only when the adapter reports that it is showing
  // the advert.
  if (selectedAdvertiser->ShowInterstitial(std::move(InterstitialClosed), Placement,
                                           autoDisableLoading)) {
    AdsServices::Log(AdAnalyticsEvent::ShowInterstitial);
    AdsServices::Log(AdAnalyticsEvent::ImpdauInterPassed);
  }
}

bool Advertisements::ShowRewardedVideo(RewardCompleteCallback CompleteMethod,
                                       const std::string& Placement) {
  // The reward is granted inside this call although the result is false, so callers must give
  // rewards from the callback and not from the result.
  if (!enableAds) {
    if (CompleteMethod) CompleteMethod(true);
    return false;
  }
  // Unlike the interstitial path, the callback is not run here: no reward is due, and the caller
  // learns of it from the result.
  if (!selectedAdvertiser) {
    AdsServices::ShowNotAvailable();
    return false;
  }
  engine::Log::Info("Rewarded video loaded from " + AdapterName(selectedAdvertiser));
  if (!selectedAdvertiser->ShowRewardVideo(std::move(CompleteMethod), Placement)) return false;
  AdsServices::Log(AdAnalyticsEvent::ShowReward);
  AdsServices::Log(AdAnalyticsEvent::ImpdauRewardPassed);
  return true;
}

bool Advertisements::IsInterstitialAvailable() {
  // True says that an advert is loaded, not that it will be shown: ShowInterstitial still refuses
  // during play.
  return selectedAdvertiser && selectedAdvertiser->IsInterstitialAvailable();
}

bool Advertisements::IsRewardVideoAvailable() {
  return selectedAdvertiser && selectedAdvertiser->IsRewardVideoAvailable();
}

void Advertisements::ShowBanner(BannerPosition position, BannerType type) {
  if (!enableAds) return;
  // Cleared first, so that a failed load of this banner may be tried again in OnBannerResult.
  hideBanners = false;
  if (!selectedAdvertiser) {
    isBannerOnScreen = false;
    engine::Log::Error("No Banners Available");
    return;
  }
  engine::Log::Info("Banner loaded from " + AdapterName(selectedAdvertiser));
  // The adapter may report after the facade is destroyed; the Ref then yields null and the result
  // is ignored.
  engine::Ref<Advertisements> self(this);
  selectedAdvertiser->ShowBanner(position, type, [self](bool ok, BannerPosition p, BannerType t) {
    if (Advertisements* a = self.get()) a->OnBannerResult(ok, p, t);
  });
}

void Advertisements::OnBannerResult(bool ok, BannerPosition position, BannerType type) {
  if (ok) {
    isBannerOnScreen = true;
    engine::Log::Info("Banner is on screen");
    return;
  }
  engine::Log::Info("Banner failed to load -> trying another advertiser");
  // A failed banner is requested again with the same position and type. HideBanner ends this by
  // setting hideBanners, which is tested before each new request.
  if (hideBanners)
    engine::Log::Info("Stop Loading Banners");
  else
    ShowBanner(position, type);
}

void Advertisements::HideBanner() {
  engine::Log::Info("Hide Banners");
  // Set before the adapter is called, so that a load failure reported during or after the call
  // does not bring the banner back.
  hideBanners = true;
  if (selectedAdvertiser) selectedAdvertiser->HideBanner();
  isBannerOnScreen = false;
}
