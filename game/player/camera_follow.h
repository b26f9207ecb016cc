#pragma once
// CameraFollow: a plain follow for any camera: every frame it glides toward its target
// plus `follow_offset` with critically damped smoothing (smooth time = move_speed times
// the frame time). The last one created is what Get() returns.

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

class CameraFollow : public engine::Behaviour {
 public:
  float move_speed = 2;
  engine::Ref<engine::Transform> follow_target;
  engine::Vector3 follow_offset;

  static CameraFollow* Get();

  // One step of critically damped smoothing from `current` toward `target`.
  static engine::Vector3 SmoothDamp(engine::Vector3 current, engine::Vector3 target,
                                    engine::Vector3& velocity, float smoothTime, float deltaTime);

  void Awake() override;
  void Update() override;

 private:
  engine::Vector3 velocity_;
};
