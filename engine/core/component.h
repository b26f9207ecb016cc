#pragma once
// Component: a piece of behaviour or data attached to a GameObject. The engine calls the
// lifecycle methods below; the frame order and the exact rules are in
// docs/engine-semantics.md. Override the ones you need (public or private both work).

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
class Runtime;

// Which per-frame methods a component type overrides; only those join the frame's lists.
enum ComponentCallbacks : uint32_t {
  kCallsUpdate = 1u << 0,
  kCallsFixedUpdate = 1u << 1,
  kCallsLateUpdate = 1u << 2,
};

class Component : public Object {
 public:
  ~Component() override;

  // Components come from the component pool (engine/core/component_pool.h), which keeps
  // components of one type side by side for the frame's update walks.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);
  static void* operator new(size_t size, std::align_val_t align) {
    return ::operator new(size, align);
  }
  static void operator delete(void* p, size_t size, std::align_val_t align) {
    ::operator delete(p, size, align);
  }

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  const std::string& name() const override;
  void SetName(std::string name) override;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  // Enabled flag. Disabling stops Update/FixedUpdate/LateUpdate and calls OnDisable.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Enabled and its object active in the hierarchy.
  bool isActiveAndEnabled() const { return live_; }

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  // Lifecycle. Awake and OnEnable run inside the call that creates or activates the
  // object; Start runs once before the first Update; OnDestroy at the end-of-frame flush.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationQuit() {}

  // Engine-side state, for the frame loop.
  bool awakeCalled() const { return awake_; }
  bool started() const { return started_; }
  uint32_t callbacks() const { return callbacks_; }

 protected:
  Component();
  // Engine components that must never be disabled (Transform) override this.
  virtual bool CanDisable() const { return true; }

 private:
  friend class GameObject;
  friend class Runtime;
  friend class ObjectLife;
  friend class TemplateBuilder;

  // The frame's update loops read `live_` and then call through the vtable: keep the
  // flags right after the base so both sit in the object's first cache line.
  bool live_ = false;  // enabled and active in hierarchy, OnEnable delivered
  bool enabled_ = true;
  bool awake_ = false;
  uint32_t callbacks_ = 0;
  GameObject* gameObject_ = nullptr;
  bool started_ = false;
  bool startQueued_ = false;
  bool inLists_ = false;
};

class Routine;
class RoutineHandle;

// A scripted component: what game code derives from. Adds timed routines.
class Behaviour : public Component {
 public:
  ~Behaviour() override;

  RoutineHandle StartCoroutine(Routine r);
  void StopCoroutine(const RoutineHandle& h);
  void StopAllCoroutines();
};

namespace detail {
// Detects at compile time which per-frame methods T overrides.
template <class T>
constexpr uint32_t CallbacksOf() {
  uint32_t f = 0;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::Update), void (Component::*)()>; })
    f |= kCallsUpdate;
  if constexpr (!requires {
                  requires std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>;
                })
    f |= kCallsFixedUpdate;
  if constexpr (!requires {
                  requires std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
                })
    f |= kCallsLateUpdate;
  return f;
}
}  // namespace detail

}  // namespace engine
