/*
 * Computes UI rectangles from anchors, pivot and size, and keeps anchoredPosition_ in step with
 * the Transform's local x and y. Layout runs from parent to child: LayoutAgainst writes the
 * position, works out the size and hands the new rect to the children. written_ remembers the last
 * position stored here, so a different value in the Transform means it was moved from outside.
 * Setters take in such a move through Adopt before they change a field.
 */
#include "engine/ui/rect_transform.h"

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/internal/ui_lookup.h"
#include "engine/ui/ui_system.h"

namespace engine {

RectTransform::RectTransform() = default;
RectTransform::~RectTransform() = default;

void RectTransform::Awake() { UISystem::Get(); }

void RectTransform::OnEnable() { Relayout(); }

// Climbs through the parent's rect() up to a driven rect or a parent without a RectTransform, so
// the cost grows with depth.
Rect RectTransform::ParentRect() const {
  GameObject* parent = gameObject().parentObject();
  if (!parent) return {};
  const RectTransform* prt = FindExact<RectTransform>(*parent);
  return prt ? prt->rect() : Rect{};
}

// Anchors 0 to 1 in a parent 800 wide with a sizeDelta of -20 give 780; equal anchors give
// sizeDelta alone.
Vector2 RectTransform::SizeIn(const Rect& parentRect) const {
  if (driver_) return driver_->DrivenSize();
  return {parentRect.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
          parentRect.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
}

// The pivot picks the point between the anchors. With anchors 0.25 and 0.75, pivot 0 and a parent
// from -400 to 400, x is -400 + 800 * 0.25 = -200.
Vector2 RectTransform::AnchorReference(const Rect& parentRect) const {
  Vector2 a{anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x,
            anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y};
  return parentRect.PointAt(a);
}

Rect RectTransform::rect() const {
  // A driven size does not depend on the parent, so the climb is skipped.
  Vector2 size = SizeIn(driver_ ? Rect{} : ParentRect());
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

// Does nothing before the first write, when the Transform does not yet reflect the anchors. Call
// it before changing anchors or pivot, because it needs the old reference point: with the
// reference at 40, a tween to 70 makes anchoredPosition 30.
void RectTransform::Adopt() const {
  if (!hasWritten_ || driver_) return;
  Vector3 local = transform().localPosition();
  Vector2 cur{local.x, local.y};
  if (cur == written_) return;
  anchoredPosition_ = cur - AnchorReference(ParentRect());
  written_ = cur;
}

void RectTransform::WritePosition(const Rect& parentRect) {
  if (driver_) return;  // the canvas places its root
  Transform& t = transform();
  Vector3 local = t.localPosition();
  Vector2 cur{local.x, local.y};
  Vector2 ref = AnchorReference(parentRect);
  // On the first write under a rect parent, anchoredPosition_ wins and the Transform is
  // overwritten.
  if (!hasWritten_) {
    GameObject* parent = gameObject().parentObject();
    bool parentIsRect = parent && FindExact<RectTransform>(*parent);
    hasWritten_ = true;
    if (!parentIsRect) {
      // Placed freely (a world-space canvas in the level): the Transform says where.
      anchoredPosition_ = cur - ref;
      written_ = cur;
      return;
    }
  } else if (cur != written_) {
    anchoredPosition_ = cur - ref;  // moved from outside: adopt
  }
  Vector2 want = ref + anchoredPosition_;
  // Stores the very value passed to the Transform, so the exact comparison with it finds outside
  // moves.
  written_ = want;
  if (want != cur) t.SetLocalPosition({want.x, want.y, local.z});
}

Rect RectTransform::LayoutAgainst(const Rect& parentRect) {
  WritePosition(parentRect);
  // Uses the rect handed down, so a pass over the tree does not climb the parents again for each
  // child.
  Vector2 size = SizeIn(parentRect);
  Rect mine{-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
  layoutRect_ = mine;
  for (auto& child : gameObject().children()) {
    if (child->IsDestroyed()) continue;
    if (RectTransform* crt = FindExact<RectTransform>(*child)) {
      crt->LayoutAgainst(mine);
    } else {
      // A plain object inside a UI tree: its rect children anchor to an empty rect at
      // its origin.
      for (auto& grand : child->children())
        if (RectTransform* g = FindExact<RectTransform>(*grand)) g->LayoutAgainst(Rect{});
    }
  }
  return mine;
}

// Inactive objects are laid out too, so code reading their positions sees them right.
void RectTransform::Relayout() { LayoutAgainst(driver_ ? Rect{} : ParentRect()); }

void RectTransform::ForceUpdateRectTransforms() { Relayout(); }

Vector2 RectTransform::anchoredPosition() const {
  Adopt();
  return anchoredPosition_;
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
  // Brings written_ up to date; otherwise WritePosition would take an earlier outside move for a
  // new one and replace v with it.
  Adopt();
  anchoredPosition_ = v;
  // The size is unchanged, so the children's local layout stays valid and needs no new pass.
  WritePosition(ParentRect());
}

void RectTransform::SetAnchorMin(Vector2 v) {
  Adopt();
  anchorMin_ = v;
  Relayout();
}

void RectTransform::SetAnchorMax(Vector2 v) {
  Adopt();
  anchorMax_ = v;
  Relayout();
}

// anchoredPosition keeps its value, so the rect itself shifts when the pivot changes.
void RectTransform::SetPivot(Vector2 v) {
  Adopt();
  pivot_ = v;
  Relayout();
}

void RectTransform::SetSizeDelta(Vector2 v) {
  Adopt();
  sizeDelta_ = v;
  Relayout();
}

// offsetMin = anchoredPosition - sizeDelta * pivot; offsetMax = anchoredPosition +
// sizeDelta * (1 - pivot): the corners' distances from their anchors.
Vector2 RectTransform::offsetMin() const {
  Vector2 a = anchoredPosition();
  return {a.x - sizeDelta_.x * pivot_.x, a.y - sizeDelta_.y * pivot_.y};
}

Vector2 RectTransform::offsetMax() const {
  Vector2 a = anchoredPosition();
  return {a.x + sizeDelta_.x * (1 - pivot_.x), a.y + sizeDelta_.y * (1 - pivot_.y)};
}

// Moves the lower-left corner and keeps the upper-right one. With size 100, pivot 0.5 and position
// 0, going from -50 to -30 gives size 80 and position 10, and offsetMax stays 50.
void RectTransform::SetOffsetMin(Vector2 v) {
  Vector2 offset = v - offsetMin();
  Adopt();
  sizeDelta_ -= offset;
  anchoredPosition_ += Vector2{offset.x * (1 - pivot_.x), offset.y * (1 - pivot_.y)};
  Relayout();
}

// The mirror case: the lower-left corner stays, so the position moves by the pivot's share of the
// growth.
void RectTransform::SetOffsetMax(Vector2 v) {
  Vector2 offset = v - offsetMax();
  Adopt();
  sizeDelta_ += offset;
  anchoredPosition_ += Vector2{offset.x * pivot_.x, offset.y * pivot_.y};
  Relayout();
}

// For anchors 0 to 1 in a parent 800 wide, a size of 300 stores a sizeDelta of -500.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  Adopt();
  Rect parent = ParentRect();
  int i = int(axis);
  if (i == 0)
    sizeDelta_.x = size - parent.width * (anchorMax_.x - anchorMin_.x);
  else
    sizeDelta_.y = size - parent.height * (anchorMax_.y - anchorMin_.y);
  Relayout();
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  Adopt();
  bool vertical = edge == Edge::Top || edge == Edge::Bottom;
  bool end = edge == Edge::Top || edge == Edge::Right;
  float anchor = end ? 1.0f : 0.0f;
  if (vertical) {
    anchorMin_.y = anchorMax_.y = anchor;
    sizeDelta_.y = size;
    // The pivot lies inside the rect, so its distance from the edge is the inset plus its share of
    // the size. At the top, inset 10, size 100 and pivot 0.5 give -60.
    anchoredPosition_.y = end ? -inset - size * (1 - pivot_.y) : inset + size * pivot_.y;
  } else {
    anchorMin_.x = anchorMax_.x = anchor;
    sizeDelta_.x = size;
    anchoredPosition_.x = end ? -inset - size * (1 - pivot_.x) : inset + size * pivot_.x;
  }
  Relayout();
}

void RectTransform::GetLocalCorners(Vector3 corners[4]) const {
  Rect r = rect();
  corners[0] = {r.xMin(), r.yMin(), 0};
  corners[1] = {r.xMin(), r.yMax(), 0};
  corners[2] = {r.xMax(), r.yMax(), 0};
  corners[3] = {r.xMax(), r.yMin(), 0};
}

// Each corner goes through the matrix, so rotation and scale count and the result need not be
// axis-aligned.
void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
  GetLocalCorners(corners);
  const Matrix4x4& m = transform().localToWorldMatrix();
  for (int i = 0; i < 4; ++i) corners[i] = m.MultiplyPoint(corners[i]);
}

Vector3 RectTransform::position() const {
  Adopt();
  return transform().position();
}

Vector3 RectTransform::localPosition() const { return transform().localPosition(); }

// Binds the members, not the setters, so the fields themselves trigger no layout; OnEnable lays
// out from the values they hold.
void RectTransform::DeclareFields(TypeBuilder<RectTransform>& t) {
  t.Field("anchorMin", &RectTransform::anchorMin_);
  t.Field("anchorMax", &RectTransform::anchorMax_);
  t.Field("pivot", &RectTransform::pivot_);
  t.Field("sizeDelta", &RectTransform::sizeDelta_);
  t.Field("anchoredPosition", &RectTransform::anchoredPosition_);
}

ENGINE_REGISTER_COMPONENT(RectTransform) { RectTransform::DeclareFields(t); }

}  // namespace engine
