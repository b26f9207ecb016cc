#pragma once
// Conversions between screen points and UI rectangles. Screen points are pixels with the
// origin at the bottom-left. `camera` is the canvas's event camera: nullptr for overlay
// canvases, whose world space is the screen itself (pass Canvas::EventCamera()).

#include "engine/core/math.h"

namespace engine {

class Camera;
class RectTransform;

namespace RectTransformUtility {

// The point of the rect's plane under the screen point. False when the view ray misses
// the plane (parallel to it, or behind the camera).
bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                        const Camera* camera, Vector3& worldPoint);
// The same point in the rect's local space (pivot at the origin). The point may lie
// outside the rect; the result says only whether the plane was hit.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                        const Camera* camera, Vector2& localPoint);
bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                  const Camera* camera = nullptr);
// A world point on the screen: through the camera, or its x and y for overlays.
Vector2 WorldToScreenPoint(const Camera* camera, Vector3 worldPoint);
// The view ray through a screen point: the camera's, or straight along +z for overlays.
void ScreenPointToRay(const Camera* camera, Vector2 screenPoint, Vector3& origin,
                      Vector3& direction);

}  // namespace RectTransformUtility

}  // namespace engine
