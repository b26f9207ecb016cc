/*
 * Drives component callbacks and teardown for trees of game objects. Activation flows from parent
 * to child: activeInHierarchy_ is settled first, then RefreshComponent compares it with awake_ and
 * live_ and calls what is due. Trees under construction stay silent until FinishConstruction marks
 * and wakes them. DestroyNow runs OnDisable, then OnDestroy, then marks the objects destroyed and
 * hands their memory to Runtime::ReleaseLater. Callbacks go through Guard and can re-enter this
 * code, which is why flags are set before a call and conditions are tested again after it.
 */
#include "engine/core/object_life.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_manager.h"

namespace engine {

void ObjectLife::LogFailure(const std::exception& e) {
  // typeid on the reference yields the thrown object's actual type, not just std::exception.
  Log::Error(std::string(TypeNameOf(typeid(e))) + ": " + e.what());
}

void ObjectLife::LogUnknownFailure() { Log::Error("unknown: a callback threw a non-exception"); }

void ObjectLife::RefreshComponent(Component& c) {
  GameObject& go = *c.gameObject_;
  if (go.constructing_ || c.IsDestroyed()) return;
  bool shouldLive = go.activeInHierarchy_ && c.enabled_;
  // Awake depends on the object being active, not on enabled_, so a disabled component still gets
  // it once. Setting awake_ beforehand stops a re-entrant refresh from calling it again.
  if (go.activeInHierarchy_ && !c.awake_) {
    c.awake_ = true;
    Guard([&] { c.Awake(); });
    // Awake may have deactivated the object or disabled the component.
    shouldLive = go.activeInHierarchy_ && c.enabled_;
  }
  if (shouldLive && !c.live_) {
    c.live_ = true;
    Guard([&] { c.OnEnable(); });
    if (!c.started_) Runtime::Current().QueueStart(&c);
  } else if (!shouldLive && c.live_) {
    c.live_ = false;
    Guard([&] { c.OnDisable(); });
  }
}

void ObjectLife::RefreshActivation(GameObject& go) {
  if (go.constructing_) return;
  bool parentActive = go.parent_ ? go.parent_->activeInHierarchy_ : true;
  bool now = parentActive && go.activeSelf_ && !go.IsDestroyed();
  bool changed = now != go.activeInHierarchy_;
  go.activeInHierarchy_ = now;
  // An unchanged active object is walked too, so components added since the last pass get woken;
  // an unchanged inactive one is skipped.
  if (changed || now) {
    // Components may be added by callbacks: walk by index.
    for (size_t i = 0; i < go.components_.size(); ++i) {
      Component& c = *go.components_[i];
      if (!c.IsDestroyed()) RefreshComponent(c);
      if (go.activeInHierarchy_ != now) return;  // a callback toggled the object itself
    }
  }
  if (changed) {
    for (size_t i = 0; i < go.children_.size(); ++i) RefreshActivation(*go.children_[i]);
  }
}

// While the flag is on, RefreshComponent and RefreshActivation return at once, so neither wakes or
// enables anything in a half-built tree.
void ObjectLife::SetConstructing(GameObject& go, bool on) {
  go.constructing_ = on;
  for (auto& ch : go.children_) SetConstructing(*ch, on);
}

void ObjectLife::MarkConstructed(GameObject& go, bool parentActive) {
  go.constructing_ = false;
  go.activeInHierarchy_ = parentActive && go.activeSelf_ && !go.IsDestroyed();
  for (auto& ch : go.children_) MarkConstructed(*ch, go.activeInHierarchy_);
}

void ObjectLife::WakeTree(GameObject& go) {
  // An inactive subtree wakes at its first activation.
  if (!go.activeInHierarchy_) return;
  for (size_t i = 0; i < go.components_.size(); ++i) {  // callbacks may add components
    Component& c = *go.components_[i];
    if (!c.IsDestroyed()) RefreshComponent(c);
    if (!go.activeInHierarchy_) return;  // a callback deactivated the object
  }
  // Callbacks may move children away (those wake in SetParent); memory stays until the
  // flush, so the list taken here stays valid.
  std::vector<GameObject*> children;
  for (auto& ch : go.children_) children.push_back(ch.get());
  for (GameObject* ch : children)
    if (ch->parent_ == &go) WakeTree(*ch);
}

void ObjectLife::FinishConstruction(GameObject& root) {
  FinishConstruction(std::vector<GameObject*>{&root});
}

void ObjectLife::FinishConstruction(const std::vector<GameObject*>& roots) {
  // All roots are marked before the first one wakes, so an Awake in one tree already sees the
  // others with their activity settled.
  for (GameObject* r : roots)
    MarkConstructed(*r, r->parent_ ? r->parent_->activeInHierarchy_ : true);
  for (GameObject* r : roots) WakeTree(*r);
}

void ObjectLife::DisableTree(GameObject& go) {
  for (auto& c : go.components_)
    if (c->live_) {
      c->live_ = false;
      Guard([&] { c->OnDisable(); });
    }
  for (size_t i = 0; i < go.children_.size(); ++i) DisableTree(*go.children_[i]);
}

void ObjectLife::DestroyCallbacks(GameObject& go) {
  for (size_t i = 0; i < go.components_.size(); ++i) {
    Component& c = *go.components_[i];
    // A component that was never woken gets no OnDestroy, and one already destroyed by an earlier
    // callback is skipped.
    if (c.awake_ && !c.IsDestroyed()) Guard([&] { c.OnDestroy(); });
  }
  for (size_t i = 0; i < go.children_.size(); ++i) DestroyCallbacks(*go.children_[i]);
}

// DestroyNow calls this after the callbacks, so handles into the tree still resolve during
// OnDestroy and read empty from here on.
void ObjectLife::KillTree(GameObject& go) {
  for (auto& ch : go.children_) KillTree(*ch);
  for (auto& c : go.components_) c->KillToken();
  go.activeInHierarchy_ = false;
  go.KillToken();
}

std::vector<std::unique_ptr<GameObject>>& ObjectLife::RootsOf(Scene& scene) { return scene.roots_; }

// scene_ is stored per object, so a change of scene has to be written through the whole subtree.
void ObjectLife::SetSceneOf(GameObject& go, Scene* scene) {
  go.scene_ = scene;
  for (auto& ch : go.children_) SetSceneOf(*ch, scene);
}

void ObjectLife::DestroyNow(Object& o) {
  // An object already marked destroyed stops here, so its callbacks do not run again.
  if (o.IsDestroyed()) return;
  if (auto* c = dynamic_cast<Component*>(&o)) {
    if (dynamic_cast<Transform*>(c)) return;  // a Transform goes only with its object
    if (c->live_) {
      c->live_ = false;
      Guard([&] { c->OnDisable(); });
    }
    if (c->awake_) Guard([&] { c->OnDestroy(); });
    c->KillToken();
    GameObject& go = c->gameObject();
    auto it = std::find_if(go.components_.begin(), go.components_.end(),
                           [c](auto& p) { return p.get() == c; });
    if (it != go.components_.end()) {
      // Lists hold raw pointers; keep the memory until they are compacted.
      Runtime::Current().ReleaseLater(std::move(*it));
      go.components_.erase(it);
    }
    return;
  }
  auto* go = dynamic_cast<GameObject*>(&o);
  if (!go) return;
  DisableTree(*go);
  DestroyCallbacks(*go);
  if (go->IsDestroyed()) return;  // a callback destroyed it some other way
  KillTree(*go);
  // Take ownership away from the parent or the scene.
  std::unique_ptr<GameObject> owned;
  // The owner is the parent if there is one, otherwise the scene's root list. Moving the pointer
  // out before erase keeps erase from deleting the object, whose memory must last until
  // ReleaseLater lets it go.
  if (go->parent_) {
    auto& list = go->parent_->children_;
    auto it = std::find_if(list.begin(), list.end(), [go](auto& p) { return p.get() == go; });
    if (it != list.end()) {
      owned = std::move(*it);
      list.erase(it);
    }
  } else if (go->scene_) {
    auto& list = go->scene_->roots_;
    auto it = std::find_if(list.begin(), list.end(), [go](auto& p) { return p.get() == go; });
    if (it != list.end()) {
      owned = std::move(*it);
      list.erase(it);
    }
  }
  if (owned) Runtime::Current().ReleaseLater(std::move(owned));
}

}  // namespace engine
