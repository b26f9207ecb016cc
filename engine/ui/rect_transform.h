#pragma once
// RectTransform: the rectangle of a UI object, laid out against its parent's rectangle.
//
// How it relates to the object's Transform: the engine Transform stays the one source of
// the object's pose (position, rotation, scale, hierarchy), so world-space canvases,
// transform tweens (DOScale, DOLocalMove...) and everything else that moves transforms
// keep working on UI objects. The RectTransform owns what a plain transform lacks:
// anchors, pivot and size. Its `anchoredPosition` and the Transform's local x and y are two
// views of one point:
//
//   localPosition.xy = parent rect min + parent size * lerp(anchorMin, anchorMax, pivot)
//                      + anchoredPosition
//
// Writing through a setter here updates the Transform at once (and lays out the subtree,
// so children that stretch or anchor to this rect follow immediately). A move made to the
// Transform directly (a tween, SetPosition) is adopted: the next read of
// anchoredPosition, and the next layout pass, turn it into the new anchoredPosition.
// The local z, the rotation and the scale are never touched by layout.
//
// An object whose parent has no RectTransform (a world-space canvas placed in the level)
// keeps the position of its Transform; its anchors refer to an empty parent rect at the
// parent's origin.
//
// The UI system lays out every canvas each frame before pointer events and again before
// drawing; queries here (rect, corners) compute from the current parent chain, so they
// are right even between passes.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/rect.h"

namespace engine {

template <class T>
class TypeBuilder;
class Canvas;

class RectTransform final : public Component {
 public:
  enum class Axis : int32_t { Horizontal = 0, Vertical = 1 };
  enum class Edge : int32_t { Left = 0, Right = 1, Top = 2, Bottom = 3 };

  RectTransform();
  ~RectTransform() override;

  // Anchors in the parent's rect, 0..1 on each axis; min == max pins a point, min < max
  // stretches with the parent.
  Vector2 anchorMin() const { return anchorMin_; }
  void SetAnchorMin(Vector2 v);
  Vector2 anchorMax() const { return anchorMax_; }
  void SetAnchorMax(Vector2 v);
  // The point the rect is positioned, rotated and scaled around, 0..1 within the rect.
  Vector2 pivot() const { return pivot_; }
  void SetPivot(Vector2 v);
  // Size added to the distance between the anchors (the size itself for point anchors).
  Vector2 sizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vector2 v);
  // Position of the pivot relative to the anchor reference point.
  Vector2 anchoredPosition() const;
  void SetAnchoredPosition(Vector2 v);
  // Corners relative to the anchors: lower-left corner minus the lower-left anchor point,
  // upper-right corner minus the upper-right anchor point.
  Vector2 offsetMin() const;
  void SetOffsetMin(Vector2 v);
  Vector2 offsetMax() const;
  void SetOffsetMax(Vector2 v);

  // The rectangle in local space (the pivot at the origin).
  Rect rect() const;
  // Corners in local / world space: lower-left, upper-left, upper-right, lower-right.
  void GetLocalCorners(Vector3 corners[4]) const;
  void GetWorldCorners(Vector3 corners[4]) const;
  // Shorthands for the Transform's world position and local position.
  Vector3 position() const;
  Vector3 localPosition() const;

  // Sets the size along one axis, keeping the anchors (sizeDelta absorbs the difference).
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  // Anchors to one parent edge, `inset` away from it, with the given size.
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
  // Lays this rect and its subtree out against the parent now.
  void ForceUpdateRectTransforms();

  // The parent's rect in the parent's local space (empty at the origin without one).
  Rect ParentRect() const;

  // Layout internals, used by the UI system's pass: lays this rect out against
  // `parentRect` and recurses into the children. Returns this rect.
  Rect LayoutAgainst(const Rect& parentRect);
  // The rect as the last layout pass left it (the UI system reads it right after a pass).
  const Rect& layoutRect() const { return layoutRect_; }
  // A root canvas drives the size of its rect (screen size / scale factor).
  void SetDriver(const Canvas* canvas) { driver_ = canvas; }
  const Canvas* driver() const { return driver_; }

  static void DeclareFields(TypeBuilder<RectTransform>& t);

  void Awake() override;
  void OnEnable() override;

 private:
  Vector2 AnchorReference(const Rect& parentRect) const;
  Vector2 SizeIn(const Rect& parentRect) const;
  // Folds a move made directly on the Transform into anchoredPosition.
  void Adopt() const;
  void WritePosition(const Rect& parentRect);
  void Relayout();

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100, 100};
  mutable Vector2 anchoredPosition_{};
  // The local x, y this component last wrote into the Transform.
  mutable Vector2 written_{};
  mutable bool hasWritten_ = false;
  const Canvas* driver_ = nullptr;
  Rect layoutRect_;
};

}  // namespace engine
