/*
 * Keeps a list of points and hands them out in world space, ready to be drawn as a ribbon.
 */
#include "engine/render/line_renderer.h"

#include "engine/content/type_registry.h"
#include "engine/core/transform.h"

namespace engine {

// Writing past the end grows the list and fills the gap with default points: index 3 on an empty
// list leaves four. Negative indices are ignored.
void LineRenderer::SetPosition(int index, Vector3 p) {
  if (index < 0) return;
  if (size_t(index) >= positions.size()) positions.resize(size_t(index) + 1);
  positions[size_t(index)] = p;
}

std::vector<Vector3> LineRenderer::WorldPositions() const {
  if (useWorldSpace) return positions;
  std::vector<Vector3> out;
  out.reserve(positions.size());
  for (auto& p : positions) out.push_back(transform().TransformPoint(p));
  return out;
}

ENGINE_REGISTER_COMPONENT(LineRenderer) {
  t.Field("positions", &LineRenderer::positions);
  t.Field("useWorldSpace", &LineRenderer::useWorldSpace);
  t.Field("startWidth", &LineRenderer::startWidth);
  t.Field("endWidth", &LineRenderer::endWidth);
  t.Field("startColor", &LineRenderer::startColor);
  t.Field("endColor", &LineRenderer::endColor);
}

}  // namespace engine
