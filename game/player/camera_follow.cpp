/*
 * Glides a camera toward its target plus an offset, one smoothing step per frame, carrying the
 * velocity from frame to frame in the component. Awake stores the instance in the runtime's global
 * state, where Get looks it up.
 */
#include "game/player/camera_follow.h"

#include <algorithm>

#include "engine/content/type_registry.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"

ENGINE_REGISTER_COMPONENT(CameraFollow) {
  t.Field("move_speed", &CameraFollow::move_speed);
  t.Field("follow_target", &CameraFollow::follow_target);
  t.Field("follow_offset", &CameraFollow::follow_offset);
}

namespace {
struct FollowState {
  engine::Ref<CameraFollow> instance;
};
}  // namespace

CameraFollow* CameraFollow::Get() {
  return engine::Runtime::Current().Global<FollowState>().instance.get();
}

void CameraFollow::Awake() { engine::Runtime::Current().Global<FollowState>().instance = this; }

// The spring of a critically damped oscillator with its exponential approximated (the
// usual game form): it arrives in about smoothTime without overshooting.
engine::Vector3 CameraFollow::SmoothDamp(engine::Vector3 current, engine::Vector3 target,
                                         engine::Vector3& velocity, float smoothTime,
                                         float deltaTime) {
  // The floor keeps the division below finite when the smooth time is zero or negative.
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // Approximates exp(-x): for x = 1 it gives 1 / 2.715, about 0.368.
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const engine::Vector3 change = current - target;
  const engine::Vector3 temp = (velocity + change * omega) * deltaTime;
  velocity = (velocity - temp * omega) * decay;
  engine::Vector3 result = target + (change + temp) * decay;
  // Never past the target.
  const engine::Vector3 toTarget = target - current;
  const engine::Vector3 toResult = result - target;
  // A positive dot product means the step went beyond the target. The result then snaps to the
  // target, which makes the velocity zero, so the next step starts from rest.
  if (toTarget.x * toResult.x + toTarget.y * toResult.y + toTarget.z * toResult.z > 0) {
    result = target;
    velocity = (result - target) * (1.0f / std::max(deltaTime, 1e-6f));
  }
  return result;
}

void CameraFollow::Update() {
  if (!follow_target) return;
  const float dt = engine::Time::deltaTime();
  if (dt <= 0) return;
  // The smooth time grows with the frame time, so x inside SmoothDamp is 2 / move_speed whatever
  // the frame length, unless the floor applies: a move_speed of 2 gives x = 1.
  transform().SetPosition(SmoothDamp(transform().position(),
                                     follow_target->position() + follow_offset, velocity_,
                                     move_speed * dt, dt));
}
