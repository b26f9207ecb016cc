#pragma once
// Small level pieces.
//
// Coin: a collectable coin; Collect() hides it, stops its collider, plays its burst and
//   removes it 3 s later (for level events: no code calls it).
// SpawnFX: a one-shot effect that removes itself `lifetime` seconds after its first frame
//   and keeps facing away from the main camera.
// Billboard: keeps looking at the main camera (world down as its up).
// Rotate: spins round the vertical at 100 degrees a second (keys, coins).
// Invisible: hides the first mesh on itself or below it on its first frame (volumes a
//   designer wants to see in the editor only).

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/render/render_components.h"

class Coin : public engine::Behaviour {
 public:
  static constexpr float kRemoveDelay = 3;

  engine::Ref<engine::MeshRenderer> renderer;
  engine::Ref<engine::Collider> collider;
  engine::Ref<engine::ParticleSystem> explodeParticles;

  void Collect();
};

class SpawnFX : public engine::Behaviour {
 public:
  float lifetime = 5;
  void Start() override;
  void LateUpdate() override;
};

class Billboard : public engine::Behaviour {
 public:
  void Update() override;
};

class Rotate : public engine::Behaviour {
 public:
  static constexpr float kDegreesPerSecond = 100;
  engine::Vector3 angle;
  void Start() override;
  void Update() override;
};

class Invisible : public engine::Behaviour {
 public:
  void Start() override;
};
