/*
 * Moves a content rect inside a view by dragging, coasting and springing back, and reports when
 * its place changes. Drag handlers write the content's anchored position directly, while
 * LateUpdate moves it when no drag is on and measures the speed during one. Both rely on
 * CalculateOffset, which compares the two rects in the view's space and returns the shift that
 * closes a gap at an edge. The previous frame's position and bounds serve both the speed and the
 * change test, so they are stored last.
 */
#include "engine/ui/scroll_rect.h"

#include <cmath>
#include <limits>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine {

// The numbers repeat the values of MovementType, so the two lists must change together.
std::vector<std::pair<std::string, int32_t>> EnumNames<MovementType>::Get() {
  return {{"Unrestricted", 0}, {"Elastic", 1}, {"Clamped", 2}};
}

namespace {

float& At(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float Of(Vector2 v, int axis) { return axis == 0 ? v.x : v.y; }

// How far content pulled past an edge by `overStretching` actually moves.
float RubberDelta(float overStretching, float viewSize) {
  // A view without size would lead to a division by zero below.
  if (viewSize <= 0) return 0;
  // The result grows ever more slowly and stays below viewSize. Pulling 100 past the edge of a 200
  // view gives (1 - 1 / 1.275) * 200, about 43. The sign follows overStretching.
  return (1 - 1 / ((std::fabs(overStretching) * 0.55f / viewSize) + 1)) * viewSize *
         (overStretching < 0 ? -1.0f : 1.0f);
}

// A critically damped spring toward `target` (the classic game smoothing formula).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  // The floor keeps omega finite when the smoothing time is zero.
  smoothTime = std::fmax(0.0001f, smoothTime);
  const float omega = 2 / smoothTime;
  const float x = omega * dt;
  // Approximates e to the power -x, so the step stays stable even when dt is long.
  const float exp = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * exp;
  float output = target + (change + temp) * exp;
  // True when the step went past the target: the value then lands exactly on it with no speed
  // left, so the spring does not swing back and forth.
  if ((target - current > 0) == (output > target)) {
    output = target;
    velocity = dt > 0 ? (output - target) / dt : 0;
  }
  return output;
}

}  // namespace

RectTransform* ScrollRect::ViewRect() const {
  if (RectTransform* v = viewport.get()) return v;
  return gameObject().GetComponent<RectTransform>();
}

bool ScrollRect::Bounds(Rect& view, Rect& cb) const {
  RectTransform* vr = ViewRect();
  RectTransform* c = content.get();
  // On failure neither output is written.
  if (!vr || !c) return false;
  view = vr->rect();
  Vector3 corners[4];
  c->GetWorldCorners(corners);
  const Transform& vt = vr->transform();
  Vector2 mn{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  Vector2 mx{-mn.x, -mn.y};
  for (auto& w : corners) {
    Vector3 p = vt.InverseTransformPoint(w);
    mn = {std::fmin(mn.x, p.x), std::fmin(mn.y, p.y)};
    mx = {std::fmax(mx.x, p.x), std::fmax(mx.y, p.y)};
  }
  // Content smaller than the view is padded around its pivot, so it rests against the
  // side its pivot names.
  Vector2 pivot = c->pivot();
  // A view 100 wide with content from 0 to 60 has diff 40. Pivot 0 stretches the bounds to 0..100,
  // pivot 1 to -40..60. The padding leaves the content at least as large as the view, which
  // CalculateOffset counts on when it looks at one edge at a time.
  for (int a = 0; a < 2; ++a) {
    float diff = Of(view.size(), a) - (Of(mx, a) - Of(mn, a));
    if (diff > 0) {
      At(mn, a) -= diff * Of(pivot, a);
      At(mx, a) += diff * (1 - Of(pivot, a));
    }
  }
  cb = Rect::MinMax(mn, mx);
  return true;
}

// The shift that brings the content back over the view after it has moved by delta; zero when
// there is no gap or movement is Unrestricted. With a view of 0..100, content of 0..300 and a
// delta of 20, the left edge would stand at 20, so the offset is -20.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset;
  if (movementType == MovementType::Unrestricted) return offset;
  Rect view, cb;
  if (!Bounds(view, cb)) return offset;
  Vector2 mn = cb.min() + delta, mx = cb.max() + delta;
  if (horizontal) {
    if (mn.x > view.xMin())
      offset.x = view.xMin() - mn.x;
    else if (mx.x < view.xMax())
      offset.x = view.xMax() - mx.x;
  }
  if (vertical) {
    if (mx.y < view.yMax())
      offset.y = view.yMax() - mx.y;
    else if (mn.y > view.yMin())
      offset.y = view.yMin() - mn.y;
  }
  return offset;
}

// An axis that is switched off keeps its current coordinate, and an unchanged position is not
// written again.
void ScrollRect::SetContentPosition(Vector2 p) {
  RectTransform* c = content.get();
  if (!c) return;
  Vector2 cur = c->anchoredPosition();
  if (!horizontal) p.x = cur.x;
  if (!vertical) p.y = cur.y;
  if (p != cur) c->SetAnchoredPosition(p);
}

Vector2 ScrollRect::normalizedPosition() const {
  Rect view, cb;
  if (!Bounds(view, cb)) return {};
  Vector2 out;
  for (int a = 0; a < 2; ++a) {
    float contentSize = Of(cb.size(), a), viewSize = Of(view.size(), a);
    // The part that does not fit in the view is the whole scroll range. A view of 0..100 over
    // content of -50..250 hides 200, and (0 + 50) / 200 gives 0.25. The result is not clamped, so
    // it leaves 0..1 while the content is pulled past an edge.
    float hidden = contentSize - viewSize;
    // With nothing to scroll the division has no meaning, so the axis reports one of its two ends.
    if (hidden <= 1e-4f)
      At(out, a) = Of(view.min(), a) > Of(cb.min(), a) + 1e-4f ? 1.0f : 0.0f;
    else
      At(out, a) = (Of(view.min(), a) - Of(cb.min(), a)) / hidden;
  }
  return out;
}

// The inverse of normalizedPosition for one axis: it finds where the content's low edge must lie
// and shifts the anchored position by the difference. With a view starting at 0 and 200 hidden,
// 0.25 puts that edge at -50. Nothing happens when the content fits in the view.
void ScrollRect::SetNormalizedAxis(int axis, float v) {
  Rect view, cb;
  RectTransform* c = content.get();
  if (!c || !Bounds(view, cb)) return;
  float hidden = Of(cb.size(), axis) - Of(view.size(), axis);
  if (hidden <= 0) return;
  float wantMin = Of(view.min(), axis) - v * hidden;
  Vector2 pos = c->anchoredPosition();
  At(pos, axis) += wantMin - Of(cb.min(), axis);
  if (pos != c->anchoredPosition()) c->SetAnchoredPosition(pos);
}

void ScrollRect::SetNormalizedPosition(Vector2 v) {
  SetNormalizedAxis(0, v.x);
  SetNormalizedAxis(1, v.y);
}

// Stores where the finger and the content start, both of which OnDrag needs. The coasting speed is
// dropped first, so grabbing moving content stops it.
void ScrollRect::OnBeginDrag(PointerEventData& e) {
  RectTransform* vr = ViewRect();
  if (e.button != PointerButton::Left || !isActiveAndEnabled() || !vr || !content) return;
  velocity_ = {};
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*vr, e.position,
                                                                e.pressEventCamera(), local))
    return;
  pointerStartLocal_ = local;
  contentStart_ = content->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  RectTransform* vr = ViewRect();
  if (!dragging_ || !vr || !content || !isActiveAndEnabled()) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*vr, e.position,
                                                                e.pressEventCamera(), local))
    return;
  // Measured from the start of the drag and not from the last event, so resistance at an edge does
  // not build up over many events.
  Vector2 pos = contentStart_ + (local - pointerStartLocal_);
  Vector2 cur = content->anchoredPosition();
  if (!horizontal) pos.x = cur.x;
  if (!vertical) pos.y = cur.y;
  // CalculateOffset expects a shift from the content's present place, hence the subtraction.
  Vector2 offset = CalculateOffset(pos - cur);
  pos += offset;
  // At this point pos lies on the edge. Elastic lets it go past again by a reduced amount: a pull
  // of 100 past a 200 view has offset -100, and subtracting about -43 leaves the content 43
  // beyond.
  if (movementType == MovementType::Elastic) {
    Rect view = vr->rect();
    if (offset.x != 0) pos.x -= RubberDelta(offset.x, view.width);
    if (offset.y != 0) pos.y -= RubberDelta(offset.y, view.height);
  }
  SetContentPosition(pos);
}

// The speed measured during the drag is kept, and LateUpdate coasts with it.
void ScrollRect::OnEndDrag(PointerEventData& e) {
  if (e.button == PointerButton::Left) dragging_ = false;
}

// The first LateUpdate after enabling only records the state and does not report a change.
void ScrollRect::OnEnable() { hasPrev_ = false; }

void ScrollRect::OnDisable() {
  dragging_ = false;
  velocity_ = {};
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content.get();
  if (!c) return;
  const float dt = Time::unscaledDeltaTime();
  Vector2 offset = CalculateOffset({});
  if (!dragging_ && dt > 0 && (offset != Vector2{} || velocity_ != Vector2{})) {
    Vector2 pos = c->anchoredPosition();
    for (int a = 0; a < 2; ++a) {
      bool enabledAxis = a == 0 ? horizontal : vertical;
      float& v = At(velocity_, a);
      if (!enabledAxis) {
        v = 0;
        continue;
      }
      if (movementType == MovementType::Elastic && Of(offset, a) != 0) {
        // The target is the edge itself, because the offset is the distance still to go.
        At(pos, a) = SmoothDamp(Of(pos, a), Of(pos, a) + Of(offset, a), v, elasticity, dt);
        if (std::fabs(v) < 1) v = 0;
      } else if (inertia) {
        // The power makes the slowdown independent of the frame rate: at 0.135, two steps of half
        // a second each scale the speed by about 0.367, together 0.135.
        v *= std::pow(decelerationRate, dt);
        if (std::fabs(v) < 1) v = 0;
        At(pos, a) += v * dt;
      } else {
        v = 0;
      }
    }
    if (movementType == MovementType::Clamped) pos += CalculateOffset(pos - c->anchoredPosition());
    SetContentPosition(pos);
  }
  if (dragging_ && inertia && dt > 0) {
    Vector2 newVelocity = (c->anchoredPosition() - prevPosition_) / dt;
    // Blending evens out jumps between frames. With dt 0.02 the factor is 0.2, so a move of 10
    // units, a speed of 500, lifts a resting velocity to 100. Holding the finger still lets it
    // sink again before release.
    velocity_ = Vector2::Lerp(velocity_, newVelocity, dt * 10);
  }
  Rect view, cb;
  Bounds(view, cb);
  Vector2 cur = c->anchoredPosition();
  // A resized view or content counts as a change too, since it alters the normalized position.
  bool changed = !hasPrev_ || cur != prevPosition_ || !(view == prevView_) || !(cb == prevContent_);
  if (changed && hasPrev_) onValueChanged.Invoke(normalizedPosition());
  // cur was read before the handlers ran, so if one of them moves the content, the next frame sees
  // a change.
  prevPosition_ = cur;
  prevView_ = view;
  prevContent_ = cb;
  hasPrev_ = true;
}

void ScrollRect::DeclareFields(TypeBuilder<ScrollRect>& t) {
  t.Field("content", &ScrollRect::content);
  t.Field("viewport", &ScrollRect::viewport);
  t.Field("horizontal", &ScrollRect::horizontal);
  t.Field("vertical", &ScrollRect::vertical);
  t.Field("movementType", &ScrollRect::movementType);
  t.Field("elasticity", &ScrollRect::elasticity);
  t.Field("inertia", &ScrollRect::inertia);
  t.Field("decelerationRate", &ScrollRect::decelerationRate);
  t.Field("onValueChanged", &ScrollRect::onValueChangedCalls_);
}

ENGINE_REGISTER_COMPONENT(ScrollRect) { ScrollRect::DeclareFields(t); }

}  // namespace engine
