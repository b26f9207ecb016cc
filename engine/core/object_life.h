#pragma once
// Internal: the rules of creation, activation and destruction, in one place. Only the
// engine's own .cpp files include this.

#include <exception>
#include <memory>
#include <vector>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace engine {

class Scene;

class ObjectLife {
 public:
  // Runs one callback inside its own catch; a failure is logged as "Type: message".
  template <class Fn>
  static void Guard(Fn&& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      LogFailure(e);
    } catch (...) {
      LogUnknownFailure();
    }
  }
  static void LogFailure(const std::exception& e);
  static void LogUnknownFailure();

  // Recomputes activeInHierarchy for `go` and its subtree (parent state given) and runs
  // Awake / OnEnable / OnDisable where a component's state changes.
  static void RefreshActivation(GameObject& go);
  // Runs OnEnable or OnDisable when a component's live state changes.
  static void RefreshComponent(Component& c);
  // Templates build the whole tree first, then call this to run the callbacks. Every
  // object of the tree (of every root, for a scene) counts as active in the hierarchy
  // before the first Awake, so an Awake can already search its children and the other
  // roots; Awake/OnEnable then run in document order.
  static void FinishConstruction(GameObject& root);
  static void FinishConstruction(const std::vector<GameObject*>& roots);

  static void MarkDestroyPending(Object& o) { o.destroyPending_ = true; }
  // The flush's work for one object or component: OnDisable, OnDestroy, handles cleared,
  // memory freed.
  static void DestroyNow(Object& o);
  // Frees a subtree without callbacks (used when a build fails half-way).
  static void SetConstructing(GameObject& go, bool on);

  // Scene unloads: every object disabled, then destroyed, then freed.
  static void DisableTreeOf(GameObject& go) { DisableTree(go); }
  static void DestroyCallbacksOf(GameObject& go) { DestroyCallbacks(go); }
  static void KillTreeOf(GameObject& go) { KillTree(go); }
  static std::vector<std::unique_ptr<GameObject>>& RootsOf(Scene& scene);
  static void SetSceneOf(GameObject& go, Scene* scene);

 private:
  static void MarkConstructed(GameObject& go, bool parentActive);
  static void WakeTree(GameObject& go);
  static void DisableTree(GameObject& go);
  static void DestroyCallbacks(GameObject& go);
  static void KillTree(GameObject& go);
};

}  // namespace engine
