#pragma once
// SliceOnOff: the slide toggle of the settings box. A tap slides the knob (`circle`) to the
// other end in 0.1 s of real time (so it works over a paused game), colours the track
// (`bgSlice`) white for on and black for off, and when the knob arrives runs the callback
// of the new state. SetOn does the same for a given state, callback included: bringing a
// toggle to the stored state therefore applies that state once more.

#include <functional>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/image.h"

class SliceOnOff : public engine::Behaviour, public engine::IPointerClickHandler {
 public:
  bool isOn = true;
  engine::Ref<engine::Image> circle;
  engine::Ref<engine::Image> bgSlice;
  engine::Vector3 pointOn{60, 0, 0};
  engine::Vector3 pointOff{-60, 0, 0};
  std::function<void()> onClickOn;
  std::function<void()> onClickOff;

  static constexpr float kSlideSeconds = 0.1f;

  void OnPointerClick(engine::PointerEventData& eventData) override;
  void OnClick() { SetOn(!isOn); }
  void SetOn(bool on);
};
