#pragma once
// STAND-IN: the minimum this branch needs; the owner's version replaces it at merge.
// UIManager: the level's HUD. Here only what the end-of-level popups read (the attempt's
// coin reward, the HUD canvas, the coin fountain) and the damage overlay calls of the
// security cameras and the boss's bar.

#include <cstdint>

#include "engine/core/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "game/frame/singleton_component.h"
#include "game/ui/bars.h"
#include "game/ui/particle_control.h"

class UIManager : public SingletonComponent<UIManager> {
 public:
  // Coins earned by kills in the current attempt.
  static int32_t totalReward;

  engine::Ref<engine::Canvas> mainCanvas;
  engine::Ref<engine::Text> goldText;
  engine::Ref<ParticleControl> goldParticle;
  // The boss's health bar; the boss sets its maximum and takes every hit off it.
  engine::Ref<HealthBar> hpBoss;

  // Adds `coinValue` (may be negative) to the coin balance and shows the new total.
  void UpdateCoin(int coinValue);

  // Starts the overlay pulse (`duration` is not used).
  void DamageOverlay(float duration) { (void)duration; }
  // Stops the pulse `stopDelay` seconds from now.
  void StopOverlay(float stopDelay) { (void)stopDelay; }
};
