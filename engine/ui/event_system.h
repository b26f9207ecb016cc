#pragma once
// EventSystem: the scene's handle on UI input. Pointer routing itself belongs to the
// runtime's UISystem and runs whether or not a scene has an EventSystem; disabling every
// EventSystem in the loaded scenes pauses it (a way to freeze UI input). Game code keeps
// one to ray-cast the UI:
//
//   PointerEventData data;
//   data.position = screenPoint;
//   std::vector<RaycastResult> hits;
//   EventSystem::current()->RaycastAll(data, hits);  // topmost first

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/pointer_event_data.h"

namespace engine {

class EventSystem final : public Behaviour {
 public:
  // Pixels the pointer must travel while pressed before a drag begins.
  int32_t pixelDragThreshold = 10;

  // The first enabled EventSystem of the runtime, or nullptr.
  static EventSystem* current();

  // Every graphic that catches the pointer at eventData.position, topmost first.
  void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results) const;
  // Whether the pointer is over a UI graphic that catches it.
  bool IsPointerOverGameObject() const;
  // The object the last press selected (an input field being edited, a pressed button).
  GameObject* currentSelectedGameObject() const { return selected_.get(); }
  void SetSelectedGameObject(GameObject* go) { selected_ = go; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  Ref<GameObject> selected_;
};

}  // namespace engine
