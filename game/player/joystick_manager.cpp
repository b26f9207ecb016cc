#include "game/player/joystick_manager.h"

#include "engine/content/type_registry.h"
#include "engine/input/input.h"

ENGINE_REGISTER_COMPONENT(JoystickManager) {
  t.Field("joystick", &JoystickManager::joystick);
  t.Field("raycast", &JoystickManager::raycast);
}

engine::Vector2 JoystickManager::KeyboardAxis() {
  using engine::Input::GetKey;
  using K = engine::KeyCode;
  engine::Vector2 v = engine::Input::stick();
  v.x += float(GetKey(K::RightArrow) || GetKey(K::D)) - float(GetKey(K::LeftArrow) || GetKey(K::A));
  v.y += float(GetKey(K::UpArrow) || GetKey(K::W)) - float(GetKey(K::DownArrow) || GetKey(K::S));
  return v.sqrMagnitude() > 1 ? v.normalized() : v;
}

engine::Vector2 JoystickManager::axis() const {
  // The stick is hidden while a box is in front of play (the skill offer, the camera's
  // opening move, a scene change): the keys steer no more than a finger can then.
  if (joystick && !joystick->gameObject().activeInHierarchy()) return {0, 0};
  if (joystick && joystick->input.sqrMagnitude() > 0) return joystick->Direction();
  return KeyboardAxis();
}

void JoystickManager::SetActiveJoystick(bool active) {
  if (!joystick) return;
  joystick->gameObject().SetActive(active);
  joystick->ResetJoystick();
}

void JoystickManager::SetRaycast(bool active) {
  if (raycast) raycast->raycastTarget = active;
}
