#pragma once
#include "engine/core/game_object.h"

namespace engine {

template <class T>
T* Instantiate(const T& component, Vector3 position, Quaternion rotation, Transform* parent) {
  const GameObject& src = component.gameObject();
  // Find the component's index among its object's components of type T.
  int index = 0;
  for (T* c : src.template GetComponents<T>()) {
    if (c == &component) break;
    ++index;
  }
  GameObject* copy = Instantiate(src, position, rotation, parent);
  if (!copy) return nullptr;
  auto list = copy->template GetComponents<T>();
  return size_t(index) < list.size() ? list[size_t(index)] : nullptr;
}

}  // namespace engine
