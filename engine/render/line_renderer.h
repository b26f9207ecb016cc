#pragma once
// LineRenderer: a strip of segments drawn as a flat ribbon that faces the camera (laser
// beams, aim lines, debug lines). Unlit and blended.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class LineRenderer final : public Component {
 public:
  std::vector<Vector3> positions;
  bool useWorldSpace = true;  // false: positions are in the object's space
  float startWidth = 0.1f;
  float endWidth = 0.1f;
  Color startColor = Color::white();
  Color endColor = Color::white();

  int positionCount() const { return int(positions.size()); }
  void SetPosition(int index, Vector3 p);
  void SetPositions(const std::vector<Vector3>& ps) { positions = ps; }
  // World-space points (applies the object's transform when not in world space).
  std::vector<Vector3> WorldPositions() const;
};

}  // namespace engine
