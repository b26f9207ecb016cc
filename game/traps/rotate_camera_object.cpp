/*
 * Turns the player's walk through a trigger volume into an angle for the camera rig. Entry takes
 * the rig's angle, each stay callback with stick input steps it between the two ends, and exit
 * settles it on one of them. The marker callbacks only set or clear completeMove, which exit then
 * reads to choose between keeping and undoing the turn. startRo and toRotate swap roles as the
 * corridor is flipped, while targetRotate keeps the configured end.
 */
#include "game/traps/rotate_camera_object.h"

#include <algorithm>
#include <string>

#include "engine/content/type_registry.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "game/player/camera_movement.h"
#include "game/player/joystick_manager.h"
#include "game/traps/trap_support.h"

ENGINE_REGISTER_COMPONENT(CorridorMarker) {
  t.Field("rotateCameraObject", &CorridorMarker::rotateCameraObject);
}

ENGINE_REGISTER_COMPONENT(StartRotateObject) {
  t.Base<CorridorMarker>();
  t.Field("startValue", &StartRotateObject::startValue);
}

ENGINE_REGISTER_COMPONENT(EndRotateObject) {
  t.Base<CorridorMarker>();
  t.Field("endValue", &EndRotateObject::endValue);
}

ENGINE_REGISTER_COMPONENT(RotateCameraObject) {
  t.Field("startRotateObject", &RotateCameraObject::startRotateObject);
  t.Field("endRotateObject", &RotateCameraObject::endRotateObject);
  t.Field("toRotate", &RotateCameraObject::toRotate);
  t.Field("startRo", &RotateCameraObject::startRo);
  t.Field("speedRotate", &RotateCameraObject::speedRotate);
  t.Field("completeMove", &RotateCameraObject::completeMove);
  t.Field("currentRoValue", &RotateCameraObject::currentRoValue);
  t.Field("targetRotate", &RotateCameraObject::targetRotate);
  t.Method("StartMove", &RotateCameraObject::StartMove);
  t.Method("CompleteMove", &RotateCameraObject::CompleteMove);
}

namespace {

// Falls back to the keyboard axis when no joystick manager exists, so the callbacks below need no
// check of their own.
engine::Vector2 Stick() {
  JoystickManager* sticks = JoystickManager::Instance();
  return sticks ? sticks->axis() : JoystickManager::KeyboardAxis();
}

}  // namespace

void CorridorMarker::OnTriggerEnter(engine::Collider& other) {
  if (traps::IsPlayer(other) && onEnter) onEnter();
}

// Assigning onEnter replaces the earlier callback, so calling this again with the markers swapped
// is enough to reverse the corridor. A missing marker is skipped.
void RotateCameraObject::Wire(CorridorMarker* starts, CorridorMarker* completes) {
  if (starts) starts->onEnter = [this] { StartMove(); };
  if (completes) completes->onEnter = [this] { CompleteMove(); };
}

void RotateCameraObject::Start() {
  Wire(startRotateObject.get(), endRotateObject.get());
  // Must be copied before any exit swaps toRotate; its sign fixes which way stick forward turns
  // the camera, even on the way back.
  targetRotate = toRotate;
}

void RotateCameraObject::SetCameraAngle(float angle) {
  if (CameraMovement* rig = CameraMovement::Instance()) rig->targetAngel = angle;
}

void RotateCameraObject::OnTriggerEnter(engine::Collider& other) {
  if (!traps::IsPlayer(other)) return;
  CameraMovement* rig = CameraMovement::Instance();
  currentRoValue = rig ? rig->Angle() : startRo;
  completeMove = false;
}

void RotateCameraObject::OnTriggerStay(engine::Collider& other) {
  if (!traps::IsPlayer(other)) return;
  const engine::Vector2 stick = Stick();
  if (stick.x == 0 && stick.y == 0) return;
  engine::Log::Debug("corridor stick forward " + std::to_string(stick.y));
  const float toward = targetRotate > 0 ? 1.0f : -1.0f;
  // With targetRotate 90 and speedRotate 2, forward adds 2 per callback and anything else
  // subtracts 2, a purely sideways push included.
  currentRoValue += (stick.y > 0 ? toward : -toward) * speedRotate;
  // std::clamp needs its low bound first, and either end may be the larger one after a flip or
  // with a negative turn.
  currentRoValue =
      std::clamp(currentRoValue, std::min(startRo, toRotate), std::max(startRo, toRotate));
  SetCameraAngle(currentRoValue);
}

void RotateCameraObject::OnTriggerExit(engine::Collider& other) {
  if (!traps::IsPlayer(other)) return;
  const bool forward = Stick().y > 0;
  if (completeMove && forward) {
    // From startRo 0 and toRotate 90 this gives startRo 90 and toRotate 0, so a later unfinished
    // walk returns to 90.
    toRotate = startRo;
    startRo = targetRotate;
    currentRoValue = targetRotate;
    Wire(endRotateObject.get(), startRotateObject.get());
  } else if (completeMove) {
    // After that flip, this swap brings back startRo 0 and toRotate 90 and leaves the camera at 0.
    const float previousTo = toRotate;
    toRotate = startRo;
    startRo = previousTo;
    currentRoValue = previousTo;
    Wire(startRotateObject.get(), endRotateObject.get());
  } else {
    currentRoValue = startRo;
  }
  SetCameraAngle(currentRoValue);
}
