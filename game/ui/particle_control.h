#pragma once
// ParticleControl: the coin fountain of the HUD (its `goldParticle`). PlayControlledParticles
// bursts `particleCount` 2D coin particles from a screen point; after `waitBeforeMove`
// seconds in the air every particle flies straight into the coin counter
// (`levelCompleteCoinRect`), each taking `pTime` seconds for its whole way, and the paid
// amount is credited as they arrive:
//
//   - the first arrival of a fountain also credits particleCount mod 50;
//   - every arrival credits particleCount / 50 for fountains of 100 or more, else 1.
//
// The coin template holds at most 50 particles, so a fountain of N >= 50 credits exactly
// N: 120 credits 20 + 2 on the first arrival and 2 on each of the other 49. Every credit
// goes straight to the progress store, so a fountain cut short keeps what already landed.
// The fountain ends, and its particle system is destroyed, once its last particle died.
//
// The particles live in the canvas's space (screen units for an overlay canvas); the
// template should simulate in world space and have no gravity: the flight moves them.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/content/template.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/particles/particle_system.h"
#include "engine/timing/routine.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"

class ParticleControl : public engine::Behaviour {
 public:
  // The share of a fountain that one particle credits is counted in fiftieths.
  static constexpr int32_t kParticleShares = 50;
  // A particle this close to the counter (canvas units) has arrived.
  static constexpr float kArrivedDistance = 0.05f;

  engine::Ref<engine::Text> goldText;
  engine::Ref<engine::RectTransform> levelCompleteCoinRect;
  engine::TemplatePtr particleCoin;  // a particle system of one 2D coin
  std::function<void()> onCoinAdded;
  std::function<void()> onControlledParticlesEnded;
  engine::Ref<engine::AudioSource> releaseCoinsSound;
  engine::Ref<engine::AudioSource> coinSound;
  float waitBeforeMove = 1;
  float pTime = 0.6f;

  // Run state.
  bool fountainSoundPlayed = false;
  float timer = 0;
  std::vector<engine::Vector3> distances;  // start positions of the particles
  std::vector<bool> reached;
  bool firstComplete = false;

  // Plays a fountain of `particleCount` coins from the screen point `pos` into the
  // counter. `actionComplete` is accepted for the callers' sake and not used.
  void PlayControlledParticles(engine::Vector2 pos, int32_t particleCount,
                               std::function<void()> actionComplete = nullptr);

  // What the k-th arrival of a fountain of `particleCount` credits (k from 0).
  static int32_t CreditOfArrival(int32_t particleCount, bool first);

 private:
  engine::Routine Fountain(engine::Ref<engine::ParticleSystem> system, int32_t particleCount);
  void Credit(int32_t coins);
};

// UIParticles: draws the particles of the ParticleSystem on its object as sprites on the
// canvas (the 3D renderer draws particles in the level, not in the UI). Each particle is
// a square of its size in canvas units, in its colour times the graphic's.
class UIParticles : public engine::Graphic {
 public:
  engine::SpritePtr sprite;

  void PopulateMesh(engine::VertexHelper& vh, const engine::MeshContext& ctx) const override;
  engine::UITexturePtr mainTexture() const override { return sprite ? sprite->texture : nullptr; }
};
