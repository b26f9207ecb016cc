/*
 * Plays one interstitial and then one rewarded video, driven by `step`. Start brings up the
 * services; Update then polls each frame until the advert it waits for is loaded, and requests it
 * once. The callbacks given to the facade move `step` on when an advert is over, which lets Update
 * go to the next stage.
 */
#include "game/services/ads_showcase.h"

#include "engine/content/type_registry.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "game/services/advertisements.h"
#include "game/services/analytics_service_manager.h"
#include "game/services/app_open_ad_manager.h"

ENGINE_REGISTER_COMPONENT(AdsShowcase) {
  t.Field("interstitialPlacement", &AdsShowcase::interstitialPlacement);
  t.Field("rewardedPlacement", &AdsShowcase::rewardedPlacement);
}

void AdsShowcase::Start() {
  // The start-up order of the services: app-open adverts (which start the mediation
  // service), the facade, then analytics, which takes over the adverts' events once its
  // dependency check is done.
  if (AppOpenAdManager* aoa = AppOpenAdManager::Instance()) aoa->Initialize();
  if (Advertisements* ads = Advertisements::Instance()) ads->Initialize();
  if (AnalyticsServiceManager* analytics = AnalyticsServiceManager::Instance())
    analytics->Initialize();
}

void AdsShowcase::Update() {
  Advertisements* ads = Advertisements::Instance();
  if (!ads) return;
  // The callbacks run when an advert ends, perhaps after this component is gone, so they hold a
  // Ref and test it instead of capturing `this`.
  engine::Ref<AdsShowcase> self(this);
  if (step == Step::WaitInterstitial && ads->IsInterstitialAvailable()) {
    // Set before the request because the facade may run the callback inside ShowInterstitial, for
    // instance with adverts off. Set afterwards, it would overwrite WaitRewarded and the sequence
    // would stop here.
    step = Step::Interstitial;
    engine::Log::Info("AdsShowcase: asking for an interstitial");
    ads->ShowInterstitial(
        [self] {
          engine::Log::Info("AdsShowcase: interstitial over");
          if (AdsShowcase* s = self.get()) s->step = Step::WaitRewarded;
        },
        interstitialPlacement, true);
  } else if (step == Step::WaitRewarded && ads->IsRewardVideoAvailable()) {
    step = Step::Rewarded;
    engine::Log::Info("AdsShowcase: offering a rewarded video");
    ads->ShowRewardedVideo(
        [self](bool earned) {
          engine::Log::Info(std::string("AdsShowcase: reward ") +
                            (earned ? "earned" : "not earned"));
          if (AdsShowcase* s = self.get()) s->step = Step::Done;
        },
        rewardedPlacement);
  }
}
