#pragma once
// ShopDemo: drives the ShopDemo scene, a stage for looking at the coins and the skin shop
// with --fixed-step until the HUD's shop button opens the shop in the level:
//   at `dropAt`     a body at `body` drops `dropCoins` coins that fly to `coinTarget`;
//   at `fountainAt` the reward fountain pays `fountain` coins into the HUD's counter;
//   at `shopAt`     the shop opens on the worn skin, and `previewAt` previews `previewSkin`.
// It first sets the coins and both level counters in the progress store, so run it with a
// data folder of its own (--data-dir) to keep a real save out of it.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "game/core/data/skin_type.h"
#include "game/ui/particle_control.h"

class ShopDemo : public engine::Behaviour {
 public:
  int32_t gold = 600;
  int32_t level = 9;
  int32_t dropCoins = 40;
  float dropAt = 0.2f;
  engine::Vector3 body{0, 1, 3};
  engine::Ref<engine::Transform> coinTarget;
  int32_t fountain = 120;
  float fountainAt = 0.3f;
  engine::Ref<ParticleControl> fountainControl;
  float shopAt = 3.5f;
  SkinType previewSkin = SkinType::skin4;
  float previewAt = 4.2f;

  void Start() override;
};
