/*
 * Finds services by type key, scanning small vectors in registration order. Resolving tries
 * singletons first, so a type registered both ways yields the shared instance; transients are made
 * per request and not stored. Reset keeps only multi-scene instances.
 */
#include "game/frame/service_factory.h"

#include "engine/core/runtime.h"

ServiceFactory& ServiceFactory::Instance() {
  return engine::Runtime::Current().Global<ServiceFactory>();
}

void ServiceFactory::SetInstance(std::type_index type, StoredInstance stored) {
  Set(singletonInstances, type, std::move(stored));
}

bool ServiceFactory::HasInstanceUntyped(std::type_index type) const {
  return Has(singletonInstances, type);
}

ServiceFactory::Made ServiceFactory::ResolveUntyped(std::type_index type, bool onlyExisting) {
  for (auto& [key, concrete] : singletons) {
    if (key != type) continue;
    for (auto& [instanceKey, stored] : singletonInstances)
      if (instanceKey == type) return stored.made;
    // Also empty for a type that cannot be default-constructed and has no stored instance.
    if (onlyExisting || !concrete.create) return {};
    // Making a component runs its Awake, which may register or resolve other services
    // and so change the maps: work on copies from here on.
    ConcreteType made = concrete;
    Created created = made.create();
    // Stored before the call below, so resolving this type from there finds this instance.
    SetInstance(type, StoredInstance{created.made, made});
    // The returned sequence is not run.
    if (created.multi) created.multi->HandleNewSceneLoaded();
    return created.made;
  }
  for (auto& [key, concrete] : transients) {
    if (key != type) continue;
    if (!concrete.create) return {};
    ConcreteType made = concrete;
    return made.create().made;
  }
  return {};
}

void ServiceFactory::Reset() {
  // Copied first, because clearing the maps releases the registry's own references.
  std::vector<std::pair<std::type_index, StoredInstance>> survivors;
  for (auto& [type, stored] : singletonInstances)
    if (stored.made.isMulti) survivors.emplace_back(type, stored);
  singletons.clear();
  transients.clear();
  singletonInstances.clear();
  for (auto& [type, stored] : survivors) {
    // Both entries are needed: ResolveUntyped reaches an instance only through its singletons
    // entry.
    Set(singletons, type, stored.concrete);
    Set(singletonInstances, type, stored);
  }
}
