#pragma once
// FieldOfView: the plain ray fan of the chasing enemy. Every frame it casts rayCount + 1
// rays over fieldOfView degrees from `origin`, fills its mesh with the fan (world
// positions, so its object sits at the world origin), and tells whether a ray met a layer
// of targetMask.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/render/mesh.h"

class FieldOfView : public engine::Behaviour {
 public:
  int rayCount = 2;
  float fieldOfView = 90;  // degrees
  float distance = 50;
  engine::Vector3 offset;
  int32_t targetMask = engine::LayerMask::Nothing;
  int32_t layerMask = engine::LayerMask::Everything;
  engine::Vector3 origin;
  float startAngle = 0;
  engine::MeshPtr mesh = std::make_shared<engine::Mesh>();

  bool IsTarget() const { return isTarget_; }
  void SetOrigin(engine::Vector3 p) { origin = p + offset; }
  // The fan's first ray: the horizontal angle of `d` (atan2 of z over x) plus half the field.
  void SetDirection(engine::Vector3 d);

  void Update() override;

 private:
  bool isTarget_ = false;
};
