#pragma once
// ScreensDemo: drives the ScreensDemo scene, a stage for looking at the screens' pieces
// with --fixed-step: a box pops in and is closed by its back-stack panel, then the player's
// floating health bar takes a hit and gains an armour shield, the HUD's boss bar takes a
// hit and the key icon pops up and flies to its slot.

#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "game/combat/health_system.h"
#include "game/ui/bars.h"
#include "game/ui/base_box.h"

class ScreensDemo : public engine::Behaviour {
 public:
  std::string boxPath = "UI/ShopBox";
  float startHealth = 250;
  float closeBoxAt = 1.0f;
  float hitAt = 1.2f;
  float shieldAt = 1.4f;
  engine::Ref<HealthSystem> healthSystem;
  engine::Ref<HealthBar> bossBar;
  engine::Ref<engine::GameObject> keyIcon;

  void Start() override;

 private:
  engine::Ref<BaseBox> box_;
};
