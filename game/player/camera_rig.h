#pragma once
// The camera rig: virtual cameras that say where the view would like to be, and a brain on
// the real camera that shows the live one with the highest priority (the most recently
// enabled among equals), blending over `blendTime` whenever that changes. Showing a view
// is therefore just activating its object, and hiding it hands back to the next one.
//
// FreeLookCamera orbits its `follow` target: `xAxisValue` is the orbit angle in degrees
// (0 looks up the level, toward +z), the camera sits `radius` behind and `height` above
// the target and looks at a point `lookAhead` in front of it. The levels are long and
// narrow and the phone is held upright, so the rig looks steeply down at a point ahead of
// the player: the player stays in the lower part of the screen and the way to the goal
// fills the rest.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

struct CameraPose {
  engine::Vector3 position;
  engine::Quaternion rotation = engine::Quaternion::identity();
};

class VirtualCamera : public engine::Behaviour {
 public:
  int32_t priority = 10;
  // Optional: the view turns to look at it (otherwise it keeps its object's rotation).
  engine::Ref<engine::Transform> lookAt;

  // Where this view puts the camera now.
  virtual CameraPose State() const;
  // When it last went live (the later one wins between equal priorities).
  int64_t activationStamp() const { return stamp_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // The live virtual cameras of the runtime, in no particular order.
  static const std::vector<VirtualCamera*>& Live();

 private:
  int64_t stamp_ = 0;
};

class FreeLookCamera : public VirtualCamera {
 public:
  engine::Ref<engine::Transform> follow;
  float xAxisValue = 0;  // orbit angle, degrees
  float radius = 9;
  float height = 17;
  float lookAhead = 6;
  float lookHeight = 0;

  CameraPose State() const override;
  // Keeps its object at the pose it gives, so the scene shows where the view is.
  void LateUpdate() override;
};

class CameraBrain : public engine::Behaviour {
 public:
  float blendTime = 1;

  // The view shown, or the one being blended to.
  VirtualCamera* activeCamera() const { return active_.get(); }
  bool isBlending() const { return blendElapsed_ < blendTime; }

  void LateUpdate() override;

 private:
  engine::Ref<VirtualCamera> active_;
  CameraPose blendFrom_;
  bool hadView_ = false;
  float blendElapsed_ = 1e9f;
};
