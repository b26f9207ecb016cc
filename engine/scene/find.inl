#pragma once
// Template bodies of FindObjectOfType / FindObjectsOfType.

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

namespace engine {

template <class T>
T* FindObjectOfType(bool includeInactive) {
  for (Scene* s : Runtime::Current().scenes().LoadedScenes())
    for (GameObject* root : s->GetRootGameObjects()) {
      T* found = nullptr;
      root->VisitSubtree(includeInactive, [&](const GameObject& go) {
        found = go.GetComponent<T>();
        return found != nullptr;
      });
      if (found) return found;
    }
  return nullptr;
}

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
  std::vector<T*> out;
  for (Scene* s : Runtime::Current().scenes().LoadedScenes())
    for (GameObject* root : s->GetRootGameObjects())
      root->VisitSubtree(includeInactive, [&](const GameObject& go) {
        for (auto& c : go.components())
          if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return false;
      });
  return out;
}

}  // namespace engine
