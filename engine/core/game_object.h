#pragma once
// GameObject: a named node of a scene. It owns its components (the Transform first) and
// its children. Create one with GameObject::Create or by instantiating a template;
// destroy it with Object destruction (engine::Destroy), which takes effect at the
// end-of-frame flush.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {

class Scene;
struct RecordType;
using ComponentType = RecordType;

class GameObject final : public Object {
 public:
  ~GameObject() override;

  // A new active root object in the active scene (or under `parent`). Acts at once.
  static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
  // The first active object with this name in the loaded scenes, or nullptr.
  static GameObject* Find(std::string_view name);
  // Active objects carrying the tag, in scene order.
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
  static GameObject* FindWithTag(std::string_view tag);

  const std::string& name() const override { return name_; }
  void SetName(std::string name) override { name_ = std::move(name); }
  Transform& transform() const { return *transform_; }
  Scene* scene() const { return scene_; }

  int layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Runs OnEnable/OnDisable (and a first Awake) synchronously, for the whole subtree.
  void SetActive(bool active);

  // Components, in the order they were added (Transform first).
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AttachComponent(std::move(c), detail::CallbacksOf<T>());
    return raw;
  }
  // By registered type (content, tools). nullptr when the type is not a component.
  Component* AddComponent(const ComponentType& type);

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->IsDestroyed())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  bool TryGetComponent(T*& out) const {
    out = GetComponent<T>();
    return out != nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Depth-first in child order, this object first. Skips inactive objects unless asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    VisitSubtree(includeInactive, [&](const GameObject& go) {
      found = go.GetComponent<T>();
      return found != nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    VisitSubtree(includeInactive, [&](const GameObject& go) {
      for (auto& c : go.components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
      return false;
    });
    return out;
  }
  // This object, then its parents upward.
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* go = this; go; go = go->parentObject())
      if (T* t = go->GetComponent<T>()) return t;
    return nullptr;
  }

  GameObject* parentObject() const { return parent_; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  // Path of names from the scene root ("Level/Enemies/Guard").
  std::string HierarchyPath() const;

  // Walks this object and its subtree depth-first in document order; stops when `fn`
  // returns true. Inactive subtrees are skipped unless includeInactive.
  template <class Fn>
  bool VisitSubtree(bool includeInactive, Fn&& fn) const {
    if (!includeInactive && !activeInHierarchy_) return false;
    if (fn(*this)) return true;
    for (auto& ch : children_)
      if (ch->VisitSubtree(includeInactive, fn)) return true;
    return false;
  }

 private:
  friend class Transform;
  friend class Runtime;
  friend class Scene;
  friend class ObjectLife;
  friend class Component;
  friend class TemplateBuilder;
  friend class SceneManager;

  GameObject(std::string name);
  void AttachComponent(std::unique_ptr<Component> c, uint32_t callbacks);

  std::string name_;
  Transform* transform_ = nullptr;
  Scene* scene_ = nullptr;
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  // While a template is being built no callbacks run; they run once the tree is whole.
  bool constructing_ = false;
};

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return gameObject_->GetComponentInParent<T>();
}

}  // namespace engine
