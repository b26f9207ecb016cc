#pragma once
// Tovane::Singleton<T>: base of the frame's service components (dialog manager,
// attribution, analytics and remote configuration, notices, consent, advertising, app-open
// adverts, notifications). Instance finds the one T in the loaded scenes or, when there is
// none, makes an object "(singleton) <T's full name>" with a T on it and keeps that object
// across scene loads.
//
//   class AdsManager : public Tovane::Singleton<AdsManager> { ... };
//   AdsManager* ads = AdsManager::Instance();
//
// The state (_instance, _lock, applicationIsQuitting) exists once per T and per runtime.
// Every T's Awake clears applicationIsQuitting and every T's OnDestroy sets it: after a T
// has been destroyed, Instance returns nothing (with a warning) until a new T is made.
// A derived class that overrides Awake or OnDestroy must call Singleton<T>::Awake() /
// Singleton<T>::OnDestroy() from its override.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/type_name.h"
#include "engine/scene/scene_manager.h"

namespace Tovane {

namespace detail {
void LogAlreadyDestroyed(std::string_view typeName);
void LogMoreThanOne();
void LogCreated(std::string_view typeName, const engine::GameObject& created);
void LogUsingExisting(const engine::Object& found);
}  // namespace detail

template <class T>
class Singleton : public engine::Behaviour {
 public:
  // The one T, found or made; nothing once a T has been destroyed (see above).
  static T* Instance() {
    if (applicationIsQuitting()) {
      detail::LogAlreadyDestroyed(engine::TypeName<T>());
      return nullptr;
    }
    // The frame's only lock. The engine runs everything on the main thread; the lock is
    // re-entrant so that a T whose Awake asks for Instance does not deadlock.
    std::lock_guard<std::recursive_mutex> guard(_lock());
    engine::Ref<T>& instance = _instance();
    if (!instance) {
      std::vector<T*> found = engine::FindObjectsOfType<T>();
      instance = found.empty() ? nullptr : found.front();
      if (found.size() > 1) {
        detail::LogMoreThanOne();
      } else if (found.empty()) {
        engine::GameObject* go = engine::GameObject::Create();
        T* created = go->AddComponent<T>();
        instance = created;
        go->SetName("(singleton) " + std::string(engine::TypeName<T>()));
        engine::DontDestroyOnLoad(go);
        detail::LogCreated(engine::TypeName<T>(), *go);
      } else {
        detail::LogUsingExisting(*instance);
      }
    }
    return instance.get();
  }

  // An instance is set and not destroyed.
  static bool IsExist() { return static_cast<bool>(_instance()); }

  // The per-T state, in the current runtime.
  static engine::Ref<T>& _instance() { return State()._instance; }
  static std::recursive_mutex& _lock() { return State()._lock; }
  static bool& applicationIsQuitting() { return State().applicationIsQuitting; }

  void Awake() override { applicationIsQuitting() = false; }
  void OnDestroy() override { applicationIsQuitting() = true; }

 private:
  struct StaticState {
    engine::Ref<T> _instance;
    std::recursive_mutex _lock;
    bool applicationIsQuitting = false;
  };
  static StaticState& State() { return engine::Runtime::Current().Global<StaticState>(); }
};

}  // namespace Tovane
