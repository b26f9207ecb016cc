/*
 * Holds a number between two limits, shows it by moving the anchors of a fill and a handle, and
 * changes it when the player presses or drags. A pointer position becomes a fraction of the
 * container's length, the fraction becomes a value, and Set stores it, updates the anchors and
 * then tells the listeners. LateUpdate repeats the anchor update, so limits or a direction changed
 * directly show up without a call to Set.
 */
#include "engine/ui/slider.h"

#include <cmath>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine {

std::vector<std::pair<std::string, int32_t>> EnumNames<SliderDirection>::Get() {
  return {{"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2}, {"TopToBottom", 3}};
}

namespace {
float& Axis(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float AxisOf(Vector2 v, int axis) { return axis == 0 ? v.x : v.y; }
}  // namespace

// The limits are sorted first, so a range such as minValue 10 and maxValue 0 also works.
float Slider::ClampValue(float v) const {
  float lo = std::fmin(minValue, maxValue), hi = std::fmax(minValue, maxValue);
  v = Mathf::Clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

// Clamps on reading as well, because the limits are public and may have changed since value_ was
// stored.
float Slider::value() const { return ClampValue(value_); }
void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::normalizedValue() const {
  // Equal limits would divide by zero.
  if (Mathf::Approximately(minValue, maxValue)) return 0;
  // Works for a reversed range too: from 10 down to 0, the value 2 gives -8 / -10, that is 0.8.
  return Mathf::Clamp01((value() - minValue) / (maxValue - minValue));
}

void Slider::SetNormalizedValue(float n) {
  SetValue(minValue + (maxValue - minValue) * Mathf::Clamp01(n));
}

void Slider::Set(float v, bool notify) {
  // The comparison uses the clamped old value. A slider at its maximum of 1 that is set to 5 ends
  // at 1 again and stays silent.
  const float before = value();
  value_ = ClampValue(v);
  // The anchors move before the listeners run, so these already find the new layout.
  UpdateVisuals();
  if (notify && value_ != before) onValueChanged.Invoke(value_);
}

void Slider::UpdateVisuals() {
  const int axis =
      (direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft) ? 0
                                                                                               : 1;
  const bool reverse =
      direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  const float n = normalizedValue();
  if (RectTransform* fill = fillRect.get()) {
    // The fill stretches from the starting side to the value. At n = 0.25 its anchors span 0 to
    // 0.25, or 0.75 to 1 when reversed; the other axis covers the full container.
    Vector2 amin{0, 0}, amax{1, 1};
    if (reverse)
      Axis(amin, axis) = 1 - n;
    else
      Axis(amax, axis) = n;
    // Writing only real changes matters because this runs each frame.
    if (fill->anchorMin() != amin) fill->SetAnchorMin(amin);
    if (fill->anchorMax() != amax) fill->SetAnchorMax(amax);
  }
  if (RectTransform* handle = handleRect.get()) {
    Vector2 amin = handle->anchorMin(), amax = handle->anchorMax();
    // Both anchors meet at one point along the slider, while the handle keeps its own anchors
    // across it.
    Axis(amin, axis) = Axis(amax, axis) = reverse ? 1 - n : n;
    if (handle->anchorMin() != amin) handle->SetAnchorMin(amin);
    if (handle->anchorMax() != amax) handle->SetAnchorMax(amax);
  }
}

bool Slider::MayDrag(const PointerEventData& e) const {
  return isActiveAndEnabled() && IsInteractable() && e.button == PointerButton::Left;
}

// Maps the pointer to a value. The length that counts is that of the handle's parent, or of the
// fill's parent when the handle offers none; without either, the pointer changes nothing.
void Slider::UpdateDrag(const PointerEventData& e) {
  RectTransform* container = nullptr;
  for (RectTransform* part : {handleRect.get(), fillRect.get()})
    if (part && part->gameObject().parentObject())
      if ((container = part->gameObject().parentObject()->GetComponent<RectTransform>())) break;
  if (!container) return;
  const int axis =
      (direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft) ? 0
                                                                                               : 1;
  const bool reverse =
      direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*container, e.position,
                                                                e.pressEventCamera(), local))
    return;
  Rect r = container->rect();
  // Local points are measured from the pivot, so this moves the zero point to the rect's own
  // position.
  local -= r.position();
  float size = AxisOf(r.size(), axis);
  if (size <= 0) return;
  // Subtracting the grip keeps the handle from jumping under the finger. In a container 200 long,
  // a finger at 55 with a grip of 5 gives 50 / 200 = 0.25, which a reversed direction turns into
  // 0.75.
  float n = Mathf::Clamp01((AxisOf(local, axis) - AxisOf(offset_, axis)) / size);
  SetNormalizedValue(reverse ? 1 - n : n);
}

void Slider::OnPointerDown(PointerEventData& e) {
  if (!MayDrag(e)) return;
  Selectable::OnPointerDown(e);
  // Sliders follow the finger from the first pixel.
  e.useDragThreshold = false;
  // Cleared first, so that a press beside the handle does not use the grip of an earlier one.
  offset_ = {};
  RectTransform* handle = handleRect.get();
  Vector2 local;
  if (handle &&
      RectTransformUtility::RectangleContainsScreenPoint(*handle, e.position,
                                                         e.pressEventCamera()) &&
      RectTransformUtility::ScreenPointToLocalPointInRectangle(*handle, e.position,
                                                               e.pressEventCamera(), local)) {
    offset_ = local;  // grabbing the handle off-centre keeps that grip
  } else {
    // A press outside the handle moves the value there at once.
    UpdateDrag(e);
  }
}

void Slider::OnDrag(PointerEventData& e) {
  // Checked on each event, so a slider that is disabled during a drag stops following.
  if (MayDrag(e)) UpdateDrag(e);
}

void Slider::OnEnable() {
  Selectable::OnEnable();
  UpdateVisuals();
}

void Slider::LateUpdate() {
  Selectable::LateUpdate();
  UpdateVisuals();
}

void Slider::DeclareFields(TypeBuilder<Slider>& t) {
  t.Base<Selectable>();
  t.Field("fillRect", &Slider::fillRect);
  t.Field("handleRect", &Slider::handleRect);
  t.Field("direction", &Slider::direction);
  t.Field("minValue", &Slider::minValue);
  t.Field("maxValue", &Slider::maxValue);
  t.Field("wholeNumbers", &Slider::wholeNumbers);
  // Bound directly to value_, past Set, so a loaded number is neither clamped nor announced at
  // that moment; value() clamps it when read.
  t.Field("value", &Slider::value_);
  t.Field("onValueChanged", &Slider::onValueChangedCalls_);
}

ENGINE_REGISTER_COMPONENT(Slider) { Slider::DeclareFields(t); }

}  // namespace engine
