#pragma once
// Internal: fast component lookups for the UI's per-frame walks. The UI's own component
// types are final, so an exact type test finds them without a dynamic_cast per component.
// The test compares type_info addresses: the engine is linked statically into each
// executable, where every class has exactly one type_info (the linker merges the copies),
// while std::type_info::operator== compares the names with strcmp whenever the types
// differ, which is most of the time here.

#include <type_traits>
#include <typeinfo>

#include "engine/core/game_object.h"

namespace engine {

template <class T>
bool IsExactly(const Component& c) {
  return &typeid(c) == &typeid(T);
}

template <class T>
T* FindExact(const GameObject& go) {
  static_assert(std::is_final_v<T>, "exact lookups are for final types");
  for (auto& c : go.components())
    if (IsExactly<T>(*c) && !c->IsDestroyed()) return static_cast<T*>(c.get());
  return nullptr;
}

}  // namespace engine
