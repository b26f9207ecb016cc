#pragma once
// DragToPlay: the hint shown before a level's first touch, a hand that slides through its
// points again and again (0.1 s per point, linear), restarting from the first point each
// loop. The floating joystick hides it on the first touch.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/tween/sequence_handle.h"
#include "engine/ui/event_handlers.h"

class DragToPlay : public engine::Behaviour, public engine::IPointerDownHandler {
 public:
  static constexpr float kSecondsPerPoint = 0.1f;

  engine::Ref<engine::Transform> hand;
  std::vector<engine::Ref<engine::Transform>> movePoints;

  void Start() override;
  // A touch on the hint itself does nothing (it must not reach the stick below).
  void OnPointerDown(engine::PointerEventData&) override {}
};
