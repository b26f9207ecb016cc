/*
 * Keeps the registered types in one shared list and finds them by name or C++ type with linear
 * searches. Field and method lookups go through Resolve, which on first use merges the bases'
 * declarations with the type's own and caches the result. Bases are looked up at that moment, so
 * they must be registered before a derived type is first queried, or their members stay absent
 * from it.
 */
#include "engine/content/type_registry.h"

#include "engine/core/log.h"

namespace engine {

TypeRegistry& TypeRegistry::Instance() {
  static TypeRegistry registry;  // code registrations, shared by every runtime
  return registry;
}

void TypeRegistry::Add(std::unique_ptr<RecordType> type) {
  for (auto& t : types_)
    if (t->type == type->type) return;  // registered twice (two static libraries): keep one
  types_.push_back(std::move(type));
}

const RecordType* TypeRegistry::Find(std::string_view name) const {
  for (auto& t : types_)
    if (t->name == name) return t.get();
  // Reached only when no full name matched: "BoxCollider" finds "engine::BoxCollider" as long as
  // no other registered type shares that short name.
  const RecordType* shortMatch = nullptr;
  for (auto& t : types_)
    if (ShortTypeName(t->name) == name) {
      if (shortMatch) return nullptr;  // ambiguous: the full name is needed
      shortMatch = t.get();
    }
  return shortMatch;
}

const RecordType* TypeRegistry::Find(std::type_index type) const {
  for (auto& t : types_)
    if (t->type == type) return t.get();
  return nullptr;
}

std::vector<const RecordType*> TypeRegistry::All() const {
  std::vector<const RecordType*> out;
  for (auto& t : types_) out.push_back(t.get());
  return out;
}

void RecordType::Resolve() const {
  if (resolved_) return;
  resolved_ = true;
  for (auto& base : bases) {
    const RecordType* b = TypeRegistry::Instance().Find(base.type);
    if (!b) continue;  // an unregistered base declares nothing
    for (auto& f : b->AllFields()) {
      // The base's accessor expects a pointer to the base, so the derived pointer is converted
      // first. Over several levels these wrappers nest, one conversion per level.
      auto upcast = base.upcast;
      auto access = f.access;
      allFields_.push_back(FieldInfo{f.name, f.type, [upcast, access](void* p) { return access(upcast(p)); }});
    }
    for (auto& m : b->AllMethods()) {
      auto upcast = base.upcast;
      auto invoke = m.invoke;
      allMethods_.push_back(MethodInfo{m.name, m.arg, [upcast, invoke](void* p, const MethodArg& a) {
                                         invoke(upcast(p), a);
                                       }});
    }
  }
  // Own declarations override a base's of the same name.
  for (auto& f : fields) {
    // With base fields hp and speed and an own speed, the list becomes hp, then the own speed.
    std::erase_if(allFields_, [&](auto& x) { return x.name == f.name; });
    allFields_.push_back(f);
  }
  for (auto& m : methods) {
    std::erase_if(allMethods_, [&](auto& x) { return x.name == m.name; });
    allMethods_.push_back(m);
  }
}

const std::vector<FieldInfo>& RecordType::AllFields() const {
  Resolve();
  return allFields_;
}

const std::vector<MethodInfo>& RecordType::AllMethods() const {
  Resolve();
  return allMethods_;
}

const FieldInfo* RecordType::FindField(std::string_view n) const {
  for (auto& f : AllFields())
    if (f.name == n) return &f;
  return nullptr;
}

const MethodInfo* RecordType::FindMethod(std::string_view n) const {
  for (auto& m : AllMethods())
    if (m.name == n) return &m;
  return nullptr;
}

}  // namespace engine
