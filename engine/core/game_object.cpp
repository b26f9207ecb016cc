/*
 * Creates GameObjects, links them into a parent or scene, and searches the loaded scenes by name
 * or tag. Ownership runs downward: a parent holds its children, and a root is handed to the scene
 * manager. Create, SetActive and AttachComponent change the stored state first and call ObjectLife
 * last, so the refresh works on a finished structure.
 */
#include "engine/core/game_object.h"

#include "engine/content/type_registry.h"
#include "engine/core/object_life.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_manager.h"

namespace engine {

GameObject::GameObject(std::string name) {
  name_ = std::move(name);
  // The Transform is wired by hand because AttachComponent would refresh it while the object has
  // no parent or scene yet.
  auto t = std::make_unique<Transform>();
  t->gameObject_ = this;
  transform_ = t.get();
  components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
  Runtime& rt = Runtime::Current();
  std::unique_ptr<GameObject> owned(new GameObject(std::move(name)));
  GameObject* go = owned.get();
  if (parent) {
    GameObject& p = parent->gameObject();
    go->parent_ = &p;
    go->scene_ = p.scene_;
    p.children_.push_back(std::move(owned));
  } else {
    Scene* scene = rt.scenes().GetActiveScene();
    if (!scene) scene = &rt.scenes().CreateScene("Untitled");
    rt.scenes().AttachRoot(*scene, std::move(owned));
  }
  ObjectLife::RefreshActivation(*go);
  return go;
}

GameObject* GameObject::Find(std::string_view name) {
  for (Scene* s : Runtime::Current().scenes().LoadedScenes())
    for (GameObject* root : s->GetRootGameObjects()) {
      GameObject* found = nullptr;
      root->VisitSubtree(false, [&](const GameObject& go) {
        if (go.name() == name) found = const_cast<GameObject*>(&go);
        // Returning true ends the walk, so a parent wins over a child of the same name.
        return found != nullptr;
      });
      if (found) return found;
    }
  return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  for (Scene* s : Runtime::Current().scenes().LoadedScenes())
    for (GameObject* root : s->GetRootGameObjects())
      root->VisitSubtree(false, [&](const GameObject& go) {
        if (go.tag_ == tag) out.push_back(const_cast<GameObject*>(&go));
        return false;
      });
  return out;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  auto all = FindGameObjectsWithTag(tag);
  return all.empty() ? nullptr : all.front();
}

void GameObject::SetActive(bool active) {
  // Only the object's own flag is compared, so a change made under an inactive parent is still
  // recorded.
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  ObjectLife::RefreshActivation(*this);
}

void GameObject::AttachComponent(std::unique_ptr<Component> c, uint32_t callbacks) {
  Component* raw = c.get();
  // The back pointer and callback mask must be in place before the refresh below, which receives
  // only the component.
  raw->gameObject_ = this;
  raw->callbacks_ = callbacks;
  components_.push_back(std::move(c));
  if (!constructing_) ObjectLife::RefreshComponent(*raw);
}

Component* GameObject::AddComponent(const ComponentType& type) {
  if (!type.create) return nullptr;
  auto c = type.create();
  Component* raw = c.get();
  AttachComponent(std::move(c), type.callbacks);
  return raw;
}

std::string GameObject::HierarchyPath() const {
  std::string path = name_;
  // Each ancestor is put in front: Guard, then Enemies/Guard, then Level/Enemies/Guard.
  for (const GameObject* p = parent_; p; p = p->parent_) path = p->name_ + "/" + path;
  return path;
}

}  // namespace engine
