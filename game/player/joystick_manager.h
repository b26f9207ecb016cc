#pragma once
// JoystickManager: where the player reads the stick, and where other parts show, hide and
// mute it. `axis` is the joystick's value with its snapping applied; while the finger is
// off the stick, the arrow keys, WASD and a gamepad's left stick give the same value, so
// the game plays without a touch screen.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/image.h"
#include "game/frame/singleton_component.h"
#include "game/player/joystick.h"

class JoystickManager : public SingletonComponent<JoystickManager> {
 public:
  engine::Ref<Joystick> joystick;
  // A full-screen image whose touch reception gates the stick.
  engine::Ref<engine::Image> raycast;
  engine::Vector2 axis() const;
  // Shows or hides the joystick's object, then hides its base.
  void SetActiveJoystick(bool active);
  void SetRaycast(bool active);

  // Arrows / WASD (each -1, 0 or 1) plus the gamepad stick, clamped to length 1.
  static engine::Vector2 KeyboardAxis();
};
