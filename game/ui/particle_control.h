#pragma once
// STAND-IN: the minimum this branch needs; the owner's version replaces it at merge.
// ParticleControl: the HUD's coin fountain (`goldParticle`), which bursts from a screen
// point and credits the coins as they reach the counter. Here the coins are credited at
// once, without particles.

#include <functional>

#include "engine/core/component.h"
#include "engine/core/math.h"

class ParticleControl : public engine::Behaviour {
 public:
  // A fountain of `particleCount` coins from screen point `pos` into the coin counter.
  void PlayControlledParticles(engine::Vector2 pos, int particleCount,
                               std::function<void()> actionComplete);
};
