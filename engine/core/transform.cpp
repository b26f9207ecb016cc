/*
 * Stores the local pose and derives the world matrix and rotation from it when they are first
 * read. The world setters convert through the parent and end in the local setters, which advance
 * the runtime's transformEpoch and mark the subtree dirty. The hierarchy lives in the GameObjects'
 * children_ lists and the scene's roots_, whose unique_ptrs own the objects, so reordering and
 * reparenting move ownership from slot to slot.
 */
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/object_life.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_manager.h"

namespace engine {

Transform::Transform() = default;
Transform::~Transform() = default;

// Can stop at a dirty node because everything below it is dirty too. That rule holds since reading
// a child's matrix cleans its ancestors first, so no clean node sits under a dirty one.
void Transform::MarkDirty() {
  if (dirty_) return;
  dirty_ = true;
  for (auto& ch : gameObject().children_) ch->transform().MarkDirty();
}

void Transform::SetLocalPosition(Vector3 p) {
  ++Runtime::Current().transformEpoch;
  localPosition_ = p;
  dirty_ = false;  // force the walk below even if already dirty
  MarkDirty();
}
void Transform::SetLocalRotation(Quaternion q) {
  ++Runtime::Current().transformEpoch;
  // Kept at unit length, since rounding in repeated products, as in Rotate, would let it drift.
  localRotation_ = q.normalized();
  dirty_ = false;
  MarkDirty();
}
void Transform::SetLocalScale(Vector3 s) {
  ++Runtime::Current().transformEpoch;
  localScale_ = s;
  dirty_ = false;
  MarkDirty();
}

const Matrix4x4& Transform::localToWorldMatrix() const {
  if (dirty_) {
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    if (Transform* p = parent()) {
      // The recursive call brings the parent up to date first, so one read refreshes the whole
      // chain of dirty ancestors.
      world_ = p->localToWorldMatrix() * local;
      // Built from rotations alone, because a matrix that also holds unequal scales does not give
      // its rotation back reliably.
      worldRotation_ = (p->rotation() * localRotation_).normalized();
    } else {
      world_ = local;
      worldRotation_ = localRotation_;
    }
    dirty_ = false;
  }
  return world_;
}

Vector3 Transform::position() const { return localToWorldMatrix().GetPosition(); }

Quaternion Transform::rotation() const {
  // Called for its side effect: it refreshes worldRotation_ together with the matrix.
  localToWorldMatrix();
  return worldRotation_;
}

Vector3 Transform::lossyScale() const {
  Vector3 s = localScale_;
  // Multiplies axis by axis: (2, 1, 1) under (3, 1, 1) gives (6, 1, 1).
  for (Transform* p = parent(); p; p = p->parent()) s = Vector3::Scale(s, p->localScale_);
  return s;
}

void Transform::SetPosition(Vector3 p) {
  if (Transform* par = parent())
    SetLocalPosition(par->InverseTransformPoint(p));
  else
    SetLocalPosition(p);
}

// World rotation is parent times local, so the local one is the parent's inverse times q.
void Transform::SetRotation(Quaternion q) {
  if (Transform* par = parent())
    SetLocalRotation(Quaternion::Inverse(par->rotation()) * q);
  else
    SetLocalRotation(q);
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
  SetRotation(q);
  SetPosition(p);
}

Vector3 Transform::InverseTransformPoint(Vector3 p) const {
  // Inverts the matrix on each call; for many points, take worldToLocalMatrix once and reuse it.
  return localToWorldMatrix().inverse().MultiplyPoint(p);
}

void Transform::Translate(Vector3 delta, bool worldSpace) {
  SetPosition(position() + (worldSpace ? delta : TransformDirection(delta)));
}

// Multiplying from the left turns about the world axes, from the right about the object's own
// axes.
void Transform::Rotate(Vector3 e, bool worldSpace) {
  Quaternion q = Quaternion::Euler(e);
  if (worldSpace)
    SetRotation(q * rotation());
  else
    SetLocalRotation(localRotation_ * q);
}

void Transform::LookAt(Vector3 worldPoint, Vector3 worldUp) {
  Vector3 d = worldPoint - position();
  // Within about 1e-6 units of the point there is no usable direction, so the rotation stays as it
  // is.
  if (d.sqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(d, worldUp));
}

Transform* Transform::parent() const {
  GameObject* p = gameObject().parent_;
  return p ? &p->transform() : nullptr;
}

int Transform::childCount() const { return int(gameObject().children_.size()); }

Transform* Transform::GetChild(int index) const {
  auto& ch = gameObject().children_;
  if (index < 0 || size_t(index) >= ch.size()) return nullptr;
  return &ch[size_t(index)]->transform();
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (Transform* p = t->parent()) t = p;
  return const_cast<Transform*>(t);
}

// Takes one path part per round, so "../b" goes to the parent and then to its child b. An empty
// path gives this transform, and a trailing slash is ignored. Among children of the same name the
// first in sibling order wins.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    if (part == ".") {
      next = cur;
    } else if (part == "..") {
      next = cur->parent();
    } else {
      for (auto& ch : cur->gameObject().children_)
        if (ch->name() == part) {
          next = &ch->transform();
          break;
        }
    }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent())
    if (t == &ancestor) return true;
  return false;
}

std::vector<std::unique_ptr<GameObject>>& Transform::SiblingList(GameObject& go) {
  if (go.parent_) return go.parent_->children_;
  return go.scene_->roots_;
}

int Transform::GetSiblingIndex() const {
  GameObject& go = gameObject();
  auto& list = SiblingList(go);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == &go) return int(i);
  return -1;
}

void Transform::SetSiblingIndex(int index) {
  GameObject& go = gameObject();
  auto& list = SiblingList(go);
  int cur = GetSiblingIndex();
  if (cur < 0) return;
  // The list still holds this object here, so the last valid index is size - 1.
  index = std::clamp(index, 0, int(list.size()) - 1);
  auto owned = std::move(list[size_t(cur)]);
  list.erase(list.begin() + cur);
  // The index is the position after removal: moving A to 1 in A, B, C leaves B, C and then gives
  // B, A, C.
  list.insert(list.begin() + index, std::move(owned));
}

void Transform::SetAsLastSibling() { SetSiblingIndex(int(SiblingList(gameObject()).size()) - 1); }

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  GameObject& go = gameObject();
  if (newParent == parent()) return;
  // A parent cannot move under its own descendant.
  if (newParent && newParent->IsChildOf(*this)) return;
  ++Runtime::Current().transformEpoch;
  // Read the world pose before the links change; afterwards it would be worked out against the new
  // parent.
  Vector3 wp = position();
  Quaternion wr = rotation();
  Vector3 ws = lossyScale();

  std::unique_ptr<GameObject> owned;
  if (GameObject* old = go.parent_) {
    auto& list = old->children_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &go; });
    // Ownership is moved out before the erase, which would otherwise destroy the object along with
    // its slot.
    owned = std::move(*it);
    list.erase(it);
  } else {
    auto& roots = go.scene_->roots_;
    auto it = std::find_if(roots.begin(), roots.end(), [&](auto& p) { return p.get() == &go; });
    owned = std::move(*it);
    roots.erase(it);
  }
  Scene* targetScene = go.scene();
  if (newParent) {
    GameObject& np = newParent->gameObject();
    go.parent_ = &np;
    np.children_.push_back(std::move(owned));
    targetScene = np.scene();
  } else {
    go.parent_ = nullptr;
    go.scene_->roots_.push_back(std::move(owned));
  }
  SetSceneRecursive(go, targetScene);

  dirty_ = false;
  MarkDirty();
  if (worldPositionStays) {
    SetRotation(wr);
    SetPosition(wp);
    Vector3 ps = newParent ? newParent->lossyScale() : Vector3::one();
    auto safeDiv = [](float a, float b) { return b == 0.0f ? a : a / b; };
    // Divides out the new parent's scale: a world scale of 6 under a parent of 2 becomes 3. Where
    // the parent's scale is 0, the world value is used undivided.
    SetLocalScale({safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)});
  }
  // Comes last, when links, scene and pose are settled.
  ObjectLife::RefreshActivation(go);
}

// SetParent takes the child out of the list, so index 0 is the next one each time and the children
// become scene roots in their old order.
void Transform::DetachChildren() {
  while (childCount() > 0) GetChild(0)->SetParent(nullptr, true);
}

void Transform::SetSceneRecursive(GameObject& go, Scene* scene) {
  go.scene_ = scene;
  for (auto& ch : go.children_) SetSceneRecursive(*ch, scene);
}

}  // namespace engine
