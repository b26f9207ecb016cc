#pragma once
// ServiceFactory: the application frame's service registry. It maps a service type to the
// concrete type that implements it and hands out either one shared instance (singletons)
// or a new instance per request (transients). The boot hook registers the message router
// here; every scene unload resets the registry to its multi-scene singletons.
//
// There is one registry per runtime (ServiceFactory::Instance()). Main thread only.
//
// Instances come back as std::shared_ptr<T>:
// - plain classes: shared ownership, as a garbage-collected reference would be; a
//   transient belongs to the caller alone, and a singleton dropped by Reset() lives on
//   while someone still holds it;
// - engine components: a non-owning pointer to a component on an object in the active
//   scene (the scene owns it). Like any raw component pointer it is good for the current
//   frame; keep an engine::Ref<T> for longer. Once that object has been destroyed, Resolve
//   returns nothing for it (and does not make a new one while the entry stays).

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/type_name.h"
#include "game/frame/i_multi_scene_singleton.h"

namespace engine {
class Runtime;
}

class ServiceFactory {
 public:
  // The runtime's registry, created on first use.
  static ServiceFactory& Instance();

  // True when no singleton and no transient is registered (instances are not consulted).
  bool IsEmpty() const { return singletons.empty() && transients.empty(); }

  template <class T>
  void RegisterSingleton() {
    RegisterSingleton<T, T>();
  }
  template <class TAbstract, class TConcrete>
  void RegisterSingleton() {
    static_assert(std::is_base_of_v<TAbstract, TConcrete>, "the concrete type must be a TAbstract");
    Set(singletons, typeid(TAbstract), Concrete<TAbstract, TConcrete>());
  }
  // Registers T with an instance made elsewhere.
  template <class T>
  void RegisterSingleton(std::shared_ptr<T> instance) {
    static_assert(!std::is_base_of_v<engine::Component, T>,
                  "components belong to their objects: pass the component pointer");
    Made made;
    made.isMulti = IsMulti(instance.get());
    made.object = std::move(instance);
    SetSupplied<T>(made, made.object ? RunTimeType(static_cast<T*>(made.object.get())) : typeid(T));
  }
  // Registers the component type T with a component that already lives on an object.
  template <class T>
  void RegisterSingleton(T* instance) {
    static_assert(std::is_base_of_v<engine::Component, T>,
                  "plain instances are shared: pass a std::shared_ptr");
    Made made;
    made.isComponent = true;
    made.isMulti = IsMulti(instance);
    if (instance) {
      made.object = std::shared_ptr<void>(std::shared_ptr<void>(), static_cast<void*>(instance));
      made.engineObject = instance;
    }
    SetSupplied<T>(made,
                   instance ? std::type_index(typeid(*instance)) : std::type_index(typeid(T)));
  }

  template <class TAbstract, class TConcrete>
  void RegisterTransient() {
    static_assert(std::is_base_of_v<TAbstract, TConcrete>, "the concrete type must be a TAbstract");
    static_assert(!std::is_base_of_v<engine::Component, TConcrete>,
                  "a component cannot be made without an object; register it as a singleton");
    Set(transients, typeid(TAbstract), Concrete<TAbstract, TConcrete>());
  }

  // The shared instance of T (made on first request), a new transient T, or nothing when
  // T is not registered. With onlyExisting, a singleton that has not been made yet comes
  // back as nothing and nothing is made.
  template <class T>
  std::shared_ptr<T> Resolve(bool onlyExisting = false) {
    Made made = ResolveUntyped(typeid(T), onlyExisting);
    // Instances are stored as the service type they were registered for, so the pointer
    // is a T.
    if (!made.object) return nullptr;
    if (made.isComponent && !made.engineObject) return nullptr;
    return std::shared_ptr<T>(made.object, static_cast<T*>(made.object.get()));
  }

  // Drops every registration and instance except the instances that implement
  // IMultiSceneSingleton, which stay registered under their own run-time type.
  void Reset();

  // Inspection (tests, tools).
  size_t SingletonCount() const { return singletons.size(); }
  size_t TransientCount() const { return transients.size(); }
  size_t InstanceCount() const { return singletonInstances.size(); }
  template <class T>
  bool IsSingletonRegistered() const {
    return Has(singletons, typeid(T));
  }
  template <class T>
  bool IsTransientRegistered() const {
    return Has(transients, typeid(T));
  }
  template <class T>
  bool HasInstance() const {
    return HasInstanceUntyped(typeid(T));
  }

 private:
  friend class engine::Runtime;  // makes the one instance (Runtime::Global)
  ServiceFactory() = default;

  // An instance, type-erased. `object` points at the instance as the service type.
  struct Made {
    std::shared_ptr<void> object;
    engine::Ref<engine::Object> engineObject;  // components: the handle that knows if it died
    bool isComponent = false;
    bool isMulti = false;
  };
  // A new instance and, when it has one, its multi-scene interface (to be told once).
  struct Created {
    Made made;
    IMultiSceneSingleton* multi = nullptr;
  };
  struct ConcreteType {
    std::type_index type = typeid(void);
    std::function<Created()> create;  // empty when T cannot be default-constructed
  };
  struct StoredInstance {
    Made made;
    ConcreteType concrete;  // what the instance is, for re-registration after a reset
  };
  // Maps keep registration order: a reset walks them, and walks must repeat run to run.
  template <class V>
  using TypeMap = std::vector<std::pair<std::type_index, V>>;

  template <class P>
  static IMultiSceneSingleton* MultiOf(P* p) {
    if constexpr (std::is_base_of_v<IMultiSceneSingleton, P>) {
      return p;
    } else if constexpr (std::is_polymorphic_v<P>) {
      return dynamic_cast<IMultiSceneSingleton*>(p);
    } else {
      return nullptr;
    }
  }
  template <class P>
  static bool IsMulti(P* p) {
    return MultiOf(p) != nullptr;
  }
  template <class P>
  static std::type_index RunTimeType(P* p) {
    if constexpr (std::is_polymorphic_v<P>) {
      return typeid(*p);
    } else {
      return typeid(P);
    }
  }

  template <class TAbstract, class TConcrete>
  static ConcreteType Concrete() {
    ConcreteType c;
    c.type = typeid(TConcrete);
    if constexpr (std::is_default_constructible_v<TConcrete> && !std::is_abstract_v<TConcrete>) {
      c.create = [] { return Create<TAbstract, TConcrete>(); };
    }
    return c;
  }

  template <class TAbstract, class TConcrete>
  static Created Create() {
    Created out;
    Made& made = out.made;
    if constexpr (std::is_base_of_v<engine::Component, TConcrete>) {
      // A component gets a new object of its own in the active scene; it is not kept
      // across scene loads.
      engine::GameObject* go = engine::GameObject::Create();
      TConcrete* c = go->AddComponent<TConcrete>();
      go->SetName(std::string(engine::TypeName<TAbstract>()) + " (singleton)");
      TAbstract* asService = c;
      made.object = std::shared_ptr<void>(std::shared_ptr<void>(), static_cast<void*>(asService));
      made.engineObject = c;
      made.isComponent = true;
      out.multi = MultiOf(c);
    } else {
      std::shared_ptr<TConcrete> p = std::make_shared<TConcrete>();
      out.multi = MultiOf(p.get());
      made.object = std::shared_ptr<TAbstract>(std::move(p));
    }
    made.isMulti = out.multi != nullptr;
    return out;
  }

  template <class T>
  void SetSupplied(const Made& made, std::type_index runTimeType) {
    ConcreteType self = Concrete<T, T>();
    Set(singletons, typeid(T), self);
    self.type = runTimeType;
    SetInstance(typeid(T), StoredInstance{made, self});
  }

  template <class V>
  static void Set(TypeMap<V>& map, std::type_index key, V value) {
    for (auto& entry : map)
      if (entry.first == key) {
        entry.second = std::move(value);
        return;
      }
    map.emplace_back(key, std::move(value));
  }
  template <class V>
  static bool Has(const TypeMap<V>& map, std::type_index key) {
    for (auto& entry : map)
      if (entry.first == key) return true;
    return false;
  }

  void SetInstance(std::type_index type, StoredInstance stored);
  bool HasInstanceUntyped(std::type_index type) const;
  Made ResolveUntyped(std::type_index type, bool onlyExisting);

  TypeMap<ConcreteType> singletons;
  TypeMap<ConcreteType> transients;
  TypeMap<StoredInstance> singletonInstances;
};
