#pragma once
// Internal: turns the frame's pointer state into UI events. The pointer acts as a finger:
// nothing happens while it is up; a press enters the objects under it and goes to the
// first down handler up from the topmost hit; moves beyond the drag threshold start a
// drag on the first drag handler (which takes the press away from a different pressed
// object, so a button inside a scroll view does not click after a scroll); release sends
// up, then click when it ends on the object that took the press, then end-drag, then
// exit.

#include <vector>

#include "engine/ui/pointer_event_data.h"

namespace engine {

class UISystem;

class PointerInput {
 public:
  PointerEventData data;

  void Process(UISystem& ui);
  // A tap on `go` without ray casting (input scripts).
  void Click(GameObject& go);

 private:
  void EnterExit(GameObject* newEnter);
  void Press(UISystem& ui, GameObject* current);
  void Drag(UISystem& ui);
  void Release(GameObject* current);

  bool pressed_ = false;
  std::vector<RaycastResult> hits_;
};

}  // namespace engine
