/*
 * Turns pointer events into a stick value that others read through `Direction()`. A press is
 * handled as a drag: OnDrag measures the finger against the base, stores `input` and places the
 * handle, and OnPointerUp returns both to zero. The floating variant first moves its base under
 * the finger and then runs the same path. It also sends CLICK_TO_PLAY once, from a touch or from
 * the keys, whichever comes first.
 */
#include "game/player/joystick.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/render_components.h"
#include "engine/ui/rect_transform_utility.h"
#include "game/core/observer.h"
#include "game/core/observer_name.h"
#include "game/player/joystick_manager.h"
#include "game/screens/player_options.h"

ENGINE_REGISTER_COMPONENT(Joystick) {
  t.Field("handleRange", &Joystick::handleRange);
  t.Field("deadZone", &Joystick::deadZone);
  t.Field("axisOptions", &Joystick::axisOptions);
  t.Field("snapX", &Joystick::snapX);
  t.Field("snapY", &Joystick::snapY);
  t.Field("background", &Joystick::background);
  t.Field("background1", &Joystick::background1);
  t.Field("handle", &Joystick::handle);
  t.Field("drag", &Joystick::drag);
}
ENGINE_REGISTER_COMPONENT(FloatingJoystick) { t.Base<Joystick>(); }
ENGINE_REGISTER_COMPONENT(FixedJoystick) { t.Base<Joystick>(); }

namespace {
constexpr engine::Vector2 kCentre{0.5f, 0.5f};

float Sign(float v) { return v >= 0 ? 1.0f : -1.0f; }
}  // namespace

float Joystick::Horizontal() const {
  return snapX ? SnapFloat(input, input.x, axisOptions, false) : input.x;
}
float Joystick::Vertical() const {
  return snapY ? SnapFloat(input, input.y, axisOptions, true) : input.y;
}

// With both axes, the stick's angle to "up" decides: x counts outside 22.5 degrees of the
// vertical, y outside 22.5 degrees of the horizontal, so the eight directions split
// evenly. With one axis the value's sign is all there is.
float Joystick::SnapFloat(engine::Vector2 in, float value, AxisOptions options, bool vertical) {
  // Needed before the sign is taken, because `Sign` returns 1 for zero.
  if (value == 0) return 0;
  if (options != AxisOptions::Both) return Sign(value);
  // A stick at (0.3, 0.95) is about 17.5 degrees from up, so x snaps to 0 and y to 1: straight up.
  const float angle = engine::Vector3::Angle({in.x, in.y, 0}, {0, 1, 0});
  if (!vertical) return (angle < 22.5f || angle > 157.5f) ? 0.0f : Sign(value);
  return (angle > 67.5f && angle < 112.5f) ? 0.0f : Sign(value);
}

void Joystick::SetUpBase(bool mirrorBase) {
  handleRange = std::fabs(handleRange);
  deadZone = std::fabs(deadZone);
  baseRect = GetComponent<engine::RectTransform>();
  canvas = GetComponentInParent<engine::Canvas>();
  if (!canvas) engine::Log::Error("The Joystick is not placed inside a canvas");
  if (background) background->SetPivot(kCentre);
  if (handle) {
    handle->SetAnchorMin(kCentre);
    handle->SetAnchorMax(kCentre);
    handle->SetPivot(kCentre);
    handle->SetAnchoredPosition({0, 0});
  }
  if (!PlayerOptions::leftHanded()) return;
  // The pivot and anchors are settled above, before the mirroring reads them.
  if (mirrorBase && background) MirrorHorizontally(*background);
  if (engine::RectTransform* hint = drag ? drag->GetComponent<engine::RectTransform>() : nullptr)
    MirrorHorizontally(*hint);
}

void Joystick::MirrorHorizontally(engine::RectTransform& rect) {
  const engine::Vector2 min = rect.anchorMin(), max = rect.anchorMax();
  const engine::Vector2 pivot = rect.pivot(), at = rect.anchoredPosition();
  // The two anchors swap roles so that min stays below max: a span of 0 to 0.25 becomes 0.75 to 1,
  // a pivot of 0.2 becomes 0.8 and an offset of 40 becomes -40.
  rect.SetAnchorMin({1 - max.x, min.y});
  rect.SetAnchorMax({1 - min.x, max.y});
  rect.SetPivot({1 - pivot.x, pivot.y});
  rect.SetAnchoredPosition({-at.x, at.y});
}

void Joystick::Start() { SetUpBase(true); }

void Joystick::ResetJoystick() {
  if (background) background->gameObject().SetActive(false);
}

void Joystick::OnPointerDown(engine::PointerEventData& eventData) { OnDrag(eventData); }

void Joystick::OnDrag(engine::PointerEventData& eventData) {
  // A finger already down when the level appears reaches the stick in its first frame,
  // before Start has found the canvas.
  if (!canvas) canvas = GetComponentInParent<engine::Canvas>();
  if (!canvas) throw engine::MissingReferenceException("Canvas", false);
  if (!background) return;
  cam = canvas->EventCamera();
  const engine::Vector2 centre =
      engine::RectTransformUtility::WorldToScreenPoint(cam, background->position());
  const engine::Vector2 radius = background->sizeDelta() * 0.5f;
  const float scale = canvas->scaleFactor();
  // `sizeDelta` is in canvas units and the finger in screen pixels, hence the scale. A base 200
  // wide at scale 2 has a radius of 200 pixels, so a finger 100 pixels right of the centre gives x
  // = 0.5.
  input = {(eventData.position.x - centre.x) / (radius.x * scale),
           (eventData.position.y - centre.y) / (radius.y * scale)};
  // The barred axis is cleared before the length is taken, so it counts neither toward the dead
  // zone nor toward the clamp.
  if (axisOptions == AxisOptions::Horizontal) input.y = 0;
  if (axisOptions == AxisOptions::Vertical) input.x = 0;
  const float length = input.magnitude();
  if (length > deadZone) {
    // Only lengths above 1 are cut; shorter pushes keep their strength, and the value is not
    // rescaled past the dead zone.
    if (length > 1) input = input.normalized();
  } else {
    input = {0, 0};
  }
  if (handle)
    handle->SetAnchoredPosition(
        {input.x * radius.x * handleRange, input.y * radius.y * handleRange});
}

void Joystick::OnPointerUp(engine::PointerEventData&) {
  input = {0, 0};
  if (handle) handle->SetAnchoredPosition({0, 0});
}

engine::Vector2 Joystick::ScreenPointToAnchoredPosition(engine::Vector2 screenPosition) const {
  engine::Vector2 local;
  if (!baseRect || !background ||
      !engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*baseRect, screenPosition,
                                                                        cam, local))
    return {0, 0};
  const engine::Vector2 size = baseRect->rect().size();
  const engine::Vector2 anchor = background->anchorMax();
  const engine::Vector2 pivot = baseRect->pivot();
  // `local` is measured from the pivot, the result from the base's anchor. In an area 1000 wide
  // with pivot 0.5 and anchor 0, a touch at the middle has local x 0 and gives 0 - 0 + 500 = 500.
  return {local.x - anchor.x * size.x + pivot.x * size.x,
          local.y - anchor.y * size.y + pivot.y * size.y};
}

void FloatingJoystick::Start() {
  SetUpBase(false);
  if (background) background->gameObject().SetActive(false);
}

void FloatingJoystick::Update() {
  if (firstClick) return;
  if (JoystickManager::KeyboardAxis().sqrMagnitude() > 0) FirstClick();
}

void FloatingJoystick::OnPointerDown(engine::PointerEventData& eventData) {
  // The conversion below reads `cam`, so it has to be set first.
  if (canvas) cam = canvas->EventCamera();
  if (background) {
    background->SetAnchoredPosition(ScreenPointToAnchoredPosition(eventData.position));
    background->gameObject().SetActive(true);
  }
  // This comes after the base has moved: measured against its new centre, the touch starts near
  // zero instead of as a jump.
  Joystick::OnPointerDown(eventData);
  if (drag) drag->SetActive(false);
  FirstClick();
}

void FloatingJoystick::FirstClick() {
  // Both the touch and the key check end up here, and the flag lets the topic go out once for this
  // stick.
  if (firstClick) return;
  firstClick = true;
  if (drag) drag->SetActive(false);
  Observer::Instance().Notify(ObserverName::CLICK_TO_PLAY);
}

void FloatingJoystick::OnPointerUp(engine::PointerEventData& eventData) {
  if (background) background->gameObject().SetActive(false);
  Joystick::OnPointerUp(eventData);
}
