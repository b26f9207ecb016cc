#pragma once
// ScrollRect: a view that shows part of a larger `content` rect through `viewport` (this
// object's rect when empty) and lets the finger drag it, horizontally and/or vertically.
// After a drag the content coasts (inertia) and, with Elastic movement, springs back when
// pulled past its edges; Clamped never leaves the edges. normalizedPosition is (0, 0) with
// the content at its left and bottom ends, (1, 1) at its right and top ends; onValueChanged
// runs with it whenever the content moved. The content is expected to be a direct,
// unscaled child of the viewport (usually under a Mask).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/rect.h"
#include "engine/ui/value_event.h"

namespace engine {

template <class T>
class TypeBuilder;
class RectTransform;

enum class MovementType : int32_t { Unrestricted = 0, Elastic = 1, Clamped = 2 };

template <class T>
struct EnumNames;
template <>
struct EnumNames<MovementType> {
  static std::vector<std::pair<std::string, int32_t>> Get();
};

class ScrollRect : public Behaviour,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
 public:
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;  // seconds the spring-back takes, roughly
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept after one second of coasting
  ValueEvent<Vector2> onValueChanged{onValueChangedCalls_};

  Vector2 velocity() const { return velocity_; }
  void SetVelocity(Vector2 v) { velocity_ = v; }
  void StopMovement() { velocity_ = {}; }
  bool dragging() const { return dragging_; }

  Vector2 normalizedPosition() const;
  void SetNormalizedPosition(Vector2 v);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  void SetHorizontalNormalizedPosition(float v) { SetNormalizedAxis(0, v); }
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetVerticalNormalizedPosition(float v) { SetNormalizedAxis(1, v); }

  void OnBeginDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnEndDrag(PointerEventData& eventData) override;

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  static void DeclareFields(TypeBuilder<ScrollRect>& t);

 private:
  RectTransform* ViewRect() const;
  // Content and view bounds in the viewport's space (content padded to the view size
  // when smaller, around its pivot).
  bool Bounds(Rect& view, Rect& contentBounds) const;
  Vector2 CalculateOffset(Vector2 delta) const;
  void SetContentPosition(Vector2 p);
  void SetNormalizedAxis(int axis, float v);

  Vector2 velocity_;
  bool dragging_ = false;
  Vector2 pointerStartLocal_;
  Vector2 contentStart_;
  Vector2 prevPosition_;
  Rect prevView_, prevContent_;
  bool hasPrev_ = false;
  EventBinding onValueChangedCalls_;
};

}  // namespace engine
