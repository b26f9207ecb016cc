/*
 * A tap flips the state through SetOn, which recolours the track and stores the new state at once,
 * but leaves that state's callback until the knob's slide has ended.
 */
#include "game/screens/slice_on_off.h"

#include "engine/content/type_registry.h"
#include "engine/core/transform.h"
#include "engine/tween/shortcuts.h"
#include "game/screens/player_options.h"

ENGINE_REGISTER_COMPONENT(SliceOnOff) {
  t.Field("isOn", &SliceOnOff::isOn);
  t.Field("circle", &SliceOnOff::circle);
  t.Field("bgSlice", &SliceOnOff::bgSlice);
  t.Field("pointOn", &SliceOnOff::pointOn);
  t.Field("pointOff", &SliceOnOff::pointOff);
  t.Method("OnClick", &SliceOnOff::OnClick);
}

void SliceOnOff::OnPointerClick(engine::PointerEventData&) { OnClick(); }

void SliceOnOff::SetOn(bool on) {
  if (bgSlice) bgSlice->color = on ? engine::Color::white() : engine::Color::black();
  isOn = on;
  // Captures `on` by value, so each slide reports the state it was started for even if isOn has
  // changed meanwhile.
  std::function<void()> done = [this, on] {
    std::function<void()>& cb = on ? onClickOn : onClickOff;
    if (cb) cb();
  };
  // Without a knob there is no slide to wait for, so the callback runs inside this call.
  if (!circle) {
    done();
    return;
  }
  engine::DOLocalMove(circle->transform(), on ? pointOn : pointOff,
                      PlayerOptions::TweenSeconds(kSlideSeconds))
      .SetUpdate(true)
      .SetLink(gameObject())
      .OnComplete(std::move(done));
}
