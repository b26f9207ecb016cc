#pragma once
// Security cameras. CameraObject turns its head (`camGp`) back and forth between
// `startPoint` and `endPoint`, `duration` seconds each way, and with it the watched circle
// on the floor (`circle`, centred on `circleCamCheck`). Every frame it looks for colliders
// on `targetLayer` within `rangeCircleCheck` of the circle's centre:
// - someone found while sweeping: the sweep stops, the circle turns `colorWarning`, the
//   warning sounds (when sound is on), the HUD's damage overlay pulses, every red light
//   comes on, and when the first one found is the player, the player's noise zone goes
//   off, so every enemy in reach chases the player (the camera's own zone stands in when
//   the player carries none);
// - nobody while stopped: the circle turns `normalColor`, the sweep resumes, the overlay
//   is told to stop, and 5 s later the lights go off and the warning stops, unless
//   someone is found again first.
//
// RedLightObject: a warning light; StartWarning switches `fakeLight` on, StopWarning(d)
// off d seconds later.

#include <cstdint>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/render_components.h"
#include "engine/timing/disposable.h"
#include "engine/tween/sequence_handle.h"

class RedLightObject : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> fakeLight;

  // `duration` is not used: the light stays on until StopWarning.
  void StartWarning(float duration);
  void StopWarning(float delayStop);

 private:
  engine::Disposable stop_;
};

class CameraObject : public engine::Behaviour {
 public:
  // How long the lights stay on after the watched area is empty again.
  static constexpr float kLightsOffDelay = 5;
  static constexpr float kOverlaySeconds = 5;

  engine::Ref<engine::AudioSource> warningSound;
  std::vector<engine::Ref<RedLightObject>> redLightObjects;
  engine::Color colorWarning{1, 0.2f, 0.2f, 0.45f};
  engine::Color normalColor{1, 0.9f, 0.3f, 0.35f};
  int32_t targetLayer = 0;
  float rangeCircleCheck = 3;
  float duration = 3;
  engine::Ref<engine::Transform> camGp;
  engine::Ref<engine::MeshRenderer> circle;
  engine::Ref<engine::Transform> startPoint;
  engine::Ref<engine::Transform> endPoint;
  engine::Ref<engine::Transform> circleCamCheck;
  engine::SequenceHandle sequence;
  bool isRotate = true;

  void Start() override;
  void Update() override;

 private:
  // The head's rotation looking level toward `point` (the circle hangs below the head,
  // so the head only turns round the vertical).
  engine::Quaternion LookingAt(const engine::Transform& point) const;
  void Spotted(engine::Collider& first);
  void Cleared();
  void Tint(engine::Color colour);

  engine::Disposable stopTimer_;
};
