#pragma once
// AdsShowcase: the component of the AdsShowcase scene, which shows what the adverts do
// without playing a level. It starts the app-open manager and the ads facade of its scene,
// then asks for an interstitial ("WIN") as soon as one is loaded and, once that closed,
// for a rewarded video ("CLICK_REVIVE"), writing each step to the log.

#include <cstdint>
#include <string>

#include "engine/core/component.h"

class AdsShowcase : public engine::Behaviour {
 public:
  std::string interstitialPlacement = "WIN";
  std::string rewardedPlacement = "CLICK_REVIVE";

  enum class Step : int32_t { WaitInterstitial, Interstitial, WaitRewarded, Rewarded, Done };
  Step step = Step::WaitInterstitial;

  void Start() override;
  void Update() override;
};
