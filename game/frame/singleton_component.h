#pragma once
// SingletonComponent<T>: base of the game's scene managers (UIManager, MapManager, ...).
// Instance finds the scene's one T and remembers it until its object is destroyed; it
// never makes one and never keeps one across scene loads, so after a scene change it finds
// the new scene's manager. A missing manager is logged as "<T's full name> == null" and
// comes back as nothing.
//
//   class MapManager : public SingletonComponent<MapManager> { ... };

#include <string_view>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/type_name.h"
#include "engine/scene/scene_manager.h"

namespace singleton_component_detail {
void LogMissing(std::string_view typeName);
}

template <class T>
class SingletonComponent : public engine::Behaviour {
 public:
  static T* Instance() {
    engine::Ref<T>& found = instance();
    if (!found) {
      found = engine::FindObjectOfType<T>();
      if (!found) {
        singleton_component_detail::LogMissing(engine::TypeName<T>());
        return nullptr;
      }
    }
    return found.get();
  }

  // The remembered T (per T and per runtime).
  static engine::Ref<T>& instance() {
    return engine::Runtime::Current().Global<StaticState>().instance;
  }

 private:
  struct StaticState {
    engine::Ref<T> instance;
  };
};
