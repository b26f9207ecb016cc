#pragma once
// Transform: position, rotation and scale of a GameObject, relative to its parent, plus
// the hierarchy (parent and ordered children). Every GameObject has exactly one, as its
// first component. World values are computed on demand and cached until something above
// changes.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class GameObject;
class Scene;

class Transform final : public Component {
 public:
  Transform();
  ~Transform() override;

  // Local (relative to the parent).
  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p);
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q);
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 s);

  // World.
  Vector3 position() const;
  void SetPosition(Vector3 p);
  Quaternion rotation() const;
  void SetRotation(Quaternion q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
  // Scale in world space, ignoring skew (the product of the scales up the chain).
  Vector3 lossyScale() const;
  void SetPositionAndRotation(Vector3 p, Quaternion q);

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }
  void SetForward(Vector3 f) { SetRotation(Quaternion::LookRotation(f)); }

  const Matrix4x4& localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

  Vector3 TransformPoint(Vector3 p) const { return localToWorldMatrix().MultiplyPoint(p); }
  Vector3 InverseTransformPoint(Vector3 p) const;
  Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(Vector3 d) const {
    return Quaternion::Inverse(rotation()) * d;
  }
  Vector3 TransformVector(Vector3 v) const { return localToWorldMatrix().MultiplyVector(v); }

  void Translate(Vector3 delta, bool worldSpace = false);
  void Rotate(Vector3 eulerDegrees, bool worldSpace = false);
  void LookAt(Vector3 worldPoint, Vector3 worldUp = Vector3::up());
  void LookAt(const Transform& target, Vector3 worldUp = Vector3::up()) {
    LookAt(target.position(), worldUp);
  }

  // Hierarchy.
  Transform* parent() const;
  // Moves this object under `parent` (nullptr: a root of its scene). With
  // worldPositionStays the world pose is kept; otherwise the local pose is.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const;
  Transform* GetChild(int index) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  Transform* root() const;
  // Child by relative path "a/b/c" (names), or nullptr.
  Transform* Find(std::string_view path) const;
  // True when this is `ancestor` or lies below it.
  bool IsChildOf(const Transform& ancestor) const;
  void DetachChildren();

 protected:
  bool CanDisable() const override { return false; }

 private:
  friend class GameObject;
  void MarkDirty();
  static std::vector<std::unique_ptr<GameObject>>& SiblingList(GameObject& go);
  static void SetSceneRecursive(GameObject& go, Scene* scene);

  Vector3 localPosition_{};
  Quaternion localRotation_{};
  Vector3 localScale_{1, 1, 1};
  mutable Matrix4x4 world_;
  mutable Quaternion worldRotation_;
  mutable bool dirty_ = true;
};

}  // namespace engine
