#pragma once
// Finding and calling pointer handlers. A handler is a component that implements the
// interface and is enabled on an active object. Each call runs inside its own catch, so a
// failing handler is logged ("Type: message") and the others still run.

#include <functional>

#include "engine/core/game_object.h"

namespace engine {

namespace ExecuteEvents {

// Whether `go` carries an active handler of I.
template <class I>
bool CanHandle(const GameObject& go) {
  if (!go.activeInHierarchy()) return false;
  for (auto& c : go.components())
    if (c->isActiveAndEnabled() && dynamic_cast<I*>(c.get())) return true;
  return false;
}

// `go` or the nearest object above it with a handler of I, or nullptr.
template <class I>
GameObject* GetEventHandler(GameObject* go) {
  for (GameObject* g = go; g; g = g->parentObject())
    if (CanHandle<I>(*g)) return g;
  return nullptr;
}

// Runs `fn` on every handler of I on `go`, each guarded. Returns whether any ran.
bool ExecuteGuarded(GameObject& go, const std::function<bool(Component&)>& fn);

template <class I, class Fn>
bool Execute(GameObject* go, Fn&& fn) {
  if (!go) return false;
  return ExecuteGuarded(*go, [&](Component& c) {
    auto* handler = dynamic_cast<I*>(&c);
    if (!handler) return false;
    fn(*handler);
    return true;
  });
}

// Executes on the first object up from `go` that handles I; returns it (or nullptr).
template <class I, class Fn>
GameObject* ExecuteHierarchy(GameObject* go, Fn&& fn) {
  GameObject* target = GetEventHandler<I>(go);
  if (target) Execute<I>(target, std::forward<Fn>(fn));
  return target;
}

}  // namespace ExecuteEvents

}  // namespace engine
