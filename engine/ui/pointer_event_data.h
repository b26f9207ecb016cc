#pragma once
// What the UI event system tells pointer handlers: where the pointer is, where it went
// down, what it hit, and which objects are pressed, dragged or under it. Positions are
// screen pixels with the origin at the bottom-left.

#include <cstdint>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class Camera;
class Canvas;

// One hit of a UI ray cast.
struct RaycastResult {
  Ref<GameObject> gameObject;  // the graphic's object
  Ref<Canvas> canvas;          // the canvas layer it was drawn in
  Ref<Camera> camera;          // the event camera (empty for overlays)
  Vector2 screenPosition;
  Vector3 worldPosition;
  float distance = 0;    // from the camera, 0 for overlays
  int sortingOrder = 0;  // of its canvas layer
  int depth = 0;         // draw index: higher draws later (on top)
  int index = 0;         // position in the result list

  bool isValid() const { return gameObject.get() != nullptr; }
};

enum class PointerButton : int32_t { Left = 0, Right = 1, Middle = 2 };

class PointerEventData {
 public:
  Vector2 position;       // now
  Vector2 delta;          // since the last frame
  Vector2 pressPosition;  // where it went down
  PointerButton button = PointerButton::Left;
  int pointerId = -1;

  RaycastResult pointerCurrentRaycast;  // topmost hit under the pointer now
  RaycastResult pointerPressRaycast;    // topmost hit when it went down

  Ref<GameObject> pointerEnter;          // the object the pointer is over
  Ref<GameObject> pointerPress;          // the object that took the press (down handler)
  Ref<GameObject> rawPointerPress;       // the object hit by the press, handler or not
  Ref<GameObject> lastPress;             // the previous press, for click counting
  Ref<GameObject> pointerDrag;           // the object receiving drags
  std::vector<Ref<GameObject>> hovered;  // pointerEnter and its parents that got enter

  bool dragging = false;
  bool eligibleForClick = false;
  // A down handler may clear it to start dragging at once (sliders do).
  bool useDragThreshold = true;
  int clickCount = 0;
  float clickTime = 0;  // unscaled time of the last press

  // The cameras the ray casts used (nullptr for overlays).
  Camera* enterEventCamera() const;
  Camera* pressEventCamera() const;
  bool IsPointerMoving() const { return delta.sqrMagnitude() > 0; }
};

}  // namespace engine
