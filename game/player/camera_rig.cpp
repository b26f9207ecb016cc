/*
 * Keeps a per-runtime list of the virtual cameras that are enabled and moves the brain's object to
 * the pose of the winning one. Enabling a camera stamps it and adds it to the list; disabling or
 * destroying it takes it out. In LateUpdate the brain scans that list, asks the winner for
 * `State()` and writes the result, eased in while a blend runs, to its own transform. A free-look
 * camera computes its pose from its target rather than from its own transform.
 */
#include "game/player/camera_rig.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/content/type_registry.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"

ENGINE_REGISTER_COMPONENT(VirtualCamera) {
  t.Field("priority", &VirtualCamera::priority);
  t.Field("lookAt", &VirtualCamera::lookAt);
}
ENGINE_REGISTER_COMPONENT(FreeLookCamera) {
  t.Base<VirtualCamera>();
  t.Field("follow", &FreeLookCamera::follow);
  t.Field("xAxisValue", &FreeLookCamera::xAxisValue);
  t.Field("radius", &FreeLookCamera::radius);
  t.Field("height", &FreeLookCamera::height);
  t.Field("lookAhead", &FreeLookCamera::lookAhead);
  t.Field("lookHeight", &FreeLookCamera::lookHeight);
}
ENGINE_REGISTER_COMPONENT(CameraBrain) { t.Field("blendTime", &CameraBrain::blendTime); }

namespace {
// The list holds plain pointers, so a camera must leave it before it dies; OnDisable and OnDestroy
// both erase, and erasing twice does no harm.
struct RigState {
  std::vector<VirtualCamera*> live;
  int64_t nextStamp = 1;
};
RigState& Rig() { return engine::Runtime::Current().Global<RigState>(); }

engine::Quaternion Looking(engine::Vector3 from, engine::Vector3 to, engine::Quaternion fallback) {
  const engine::Vector3 d = to - from;
  // Two points that coincide give no direction to look along, so the caller's rotation is used
  // instead.
  return d.sqrMagnitude() > 1e-8f ? engine::Quaternion::LookRotation(d) : fallback;
}
}  // namespace

const std::vector<VirtualCamera*>& VirtualCamera::Live() { return Rig().live; }

void VirtualCamera::OnEnable() {
  RigState& rig = Rig();
  // A fresh stamp on every enable lets a camera that is switched off and on again win a tie.
  stamp_ = rig.nextStamp++;
  if (std::find(rig.live.begin(), rig.live.end(), this) == rig.live.end()) rig.live.push_back(this);
}
void VirtualCamera::OnDisable() { std::erase(Rig().live, this); }
void VirtualCamera::OnDestroy() { std::erase(Rig().live, this); }

CameraPose VirtualCamera::State() const {
  CameraPose pose{transform().position(), transform().rotation()};
  if (lookAt) pose.rotation = Looking(pose.position, lookAt->position(), pose.rotation);
  return pose;
}

CameraPose FreeLookCamera::State() const {
  if (!follow) return VirtualCamera::State();
  const engine::Quaternion yaw = engine::Quaternion::Euler(0, xAxisValue, 0);
  const engine::Vector3 forward = yaw * engine::Vector3{0, 0, 1};
  const engine::Vector3 target = follow->position();
  CameraPose pose;
  // With the target at the origin, angle 0, radius 9 and height 17, the camera sits at (0, 17,
  // -9); a look-ahead of 6 aims it at (0, 0, 6).
  pose.position = target + engine::Vector3{0, height, 0} - forward * radius;
  const engine::Vector3 aim = (lookAt ? lookAt->position() : target) + forward * lookAhead +
                              engine::Vector3{0, lookHeight, 0};
  pose.rotation = Looking(pose.position, aim, yaw);
  return pose;
}

void FreeLookCamera::LateUpdate() {
  if (!follow) return;
  const CameraPose pose = State();
  transform().SetPositionAndRotation(pose.position, pose.rotation);
}

void CameraBrain::LateUpdate() {
  VirtualCamera* best = nullptr;
  for (VirtualCamera* cam : VirtualCamera::Live()) {
    if (!best || cam->priority > best->priority ||
        (cam->priority == best->priority && cam->activationStamp() > best->activationStamp()))
      best = cam;
  }
  if (!best) return;  // nothing live: the camera stays where it is
  engine::Transform& self = transform();
  if (best != active_.get()) {
    // The first view is cut to; later changes blend from wherever the camera is now.
    blendFrom_ = {self.position(), self.rotation()};
    // Starting at `blendTime` makes the first view count as already blended, which gives the cut.
    blendElapsed_ = hadView_ ? 0 : blendTime;
    hadView_ = true;
    active_ = best;
  }
  // The pose is read anew each frame, so a blend closes on a moving view.
  CameraPose pose = best->State();
  if (blendElapsed_ < blendTime) {
    blendElapsed_ += engine::Time::deltaTime();
    const float t = blendTime > 0 ? std::clamp(blendElapsed_ / blendTime, 0.0f, 1.0f) : 1.0f;
    // Smoothstep: slow at both ends, so t = 0.25 gives about 0.16 and t = 0.5 gives 0.5.
    const float eased = t * t * (3 - 2 * t);
    pose.position = engine::Vector3::Lerp(blendFrom_.position, pose.position, eased);
    pose.rotation = engine::Quaternion::Slerp(blendFrom_.rotation, pose.rotation, eased);
  }
  self.SetPositionAndRotation(pose.position, pose.rotation);
}
