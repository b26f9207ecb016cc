/*
 * Turns screen points into points on a rectangle's plane, and world points into screen points. A
 * hit test runs as a chain: the screen point becomes a ray, the ray meets the rect's plane in
 * world space, the hit is taken into the rect's local space, and there it is compared with the
 * rect. A miss comes back as false and leaves the output point untouched.
 */
#include "engine/ui/rect_transform_utility.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/render/render_components.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace RectTransformUtility {

void ScreenPointToRay(const Camera* camera, Vector2 screenPoint, Vector3& origin,
                      Vector3& direction) {
  if (camera) {
    camera->ScreenPointToRay({screenPoint.x, screenPoint.y, 0}, origin, direction);
    return;
  }
  origin = {screenPoint.x, screenPoint.y, 0};
  direction = Vector3::forward();
}

bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                        const Camera* camera, Vector3& worldPoint) {
  Vector3 origin, dir;
  ScreenPointToRay(camera, screenPoint, origin, dir);
  const Transform& t = rect.transform();
  Vector3 normal = t.rotation() * Vector3::forward();
  float denom = Vector3::Dot(dir, normal);
  // A ray nearly parallel to the plane would make the division below blow up, so it counts as a
  // miss.
  if (std::fabs(denom) < 1e-8f) return false;
  // Solves for the distance along the ray at which it meets the plane. For an overlay, screen
  // point (30, 40) and an unrotated rect at z = 5 give denom 1 and dist 5, so the hit is (30, 40,
  // 5).
  float dist = Vector3::Dot(t.position() - origin, normal) / denom;
  // Overlays have no eye: the line through the screen point meets the plane anywhere.
  if (camera && dist < 0) return false;
  worldPoint = origin + dir * dist;
  return true;
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                        const Camera* camera, Vector2& localPoint) {
  Vector3 world;
  if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world)) return false;
  Vector3 local = rect.transform().InverseTransformPoint(world);
  localPoint = {local.x, local.y};
  return true;
}

bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                  const Camera* camera) {
  Vector2 local;
  return ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local) &&
         rect.rect().Contains(local);
}

Vector2 WorldToScreenPoint(const Camera* camera, Vector3 worldPoint) {
  if (!camera) return {worldPoint.x, worldPoint.y};
  Vector3 s = camera->WorldToScreenPoint(worldPoint);
  return {s.x, s.y};
}

}  // namespace RectTransformUtility

}  // namespace engine
