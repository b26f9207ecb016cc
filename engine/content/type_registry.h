#pragma once
// Declared fields and invokable methods. Each component type (and each plain record type
// that content or saved data carries) declares its fields and methods once, in its .cpp:
//
//   ENGINE_REGISTER_COMPONENT(Enemy) {
//     t.Base<BaseCharacter>();
//     t.Field("move_speed", &Enemy::move_speed);
//     t.Method("Kill", &Enemy::KillForContent);
//   }
//
// That one declaration loads the type from content (keeping defaults for absent fields),
// saves it, validates it, copies it when a live object is instantiated, dumps it, and lets
// content bind events to methods by name. Descriptors are type-erased so that this header
// stays light and no component .cpp includes a JSON library.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace engine {

enum class FieldKind : int32_t {
  Bool,
  Int,
  Float,
  Double,
  String,
  Vector2,
  Vector3,
  Vector4,
  Quaternion,
  Color,
  Enum,
  ObjectRef,
  AssetRef,
  List,
  Record,
  Event,
  Int64,
  // A value the format's own reader interprets (a number or a note name, a key of any
  // width): kept as parsed. The field's type is nlohmann::json (engine/json/record_json.h).
  Json,
};

struct RecordType;

// How to read and write one kind of value. One static instance per C++ type.
struct FieldType {
  FieldKind kind;
  std::string_view cppName;
  // ObjectRef: stores the object (or the right component of it) in the field. False when
  // the object does not carry the component the field wants.
  bool (*assignRef)(void* field, GameObject* go) = nullptr;
  // ObjectRef: stores exactly this object or component (content that names one component
  // of several). False, leaving the field empty, when it is not of the field's type.
  bool (*assignObject)(void* field, Object* object) = nullptr;
  Object* (*readRef)(const void* field) = nullptr;
  void (*clearRef)(void* field) = nullptr;
  // AssetRef: loads by path; reads the path back.
  bool (*assignAsset)(void* field, const std::string& path, std::string& error) = nullptr;
  std::string (*readAsset)(const void* field) = nullptr;
  // List
  const FieldType* (*element)() = nullptr;
  size_t (*listSize)(const void* list) = nullptr;
  void* (*listAt)(void* list, size_t i) = nullptr;
  void (*listResize)(void* list, size_t n) = nullptr;
  // Record
  std::type_index (*recordType)() = nullptr;
  // Enum: names by value (optional, for readable content).
  std::vector<std::pair<std::string, int32_t>> (*enumNames)() = nullptr;
};

struct FieldInfo {
  std::string name;
  const FieldType* type;
  std::function<void*(void*)> access;  // object pointer (of the declaring type) -> field
};

// Argument kinds an invokable method may take (content events pass one of these).
enum class ArgKind : int32_t { None, Bool, Int, Float, String, Object };

struct MethodArg {
  ArgKind kind = ArgKind::None;
  bool b = false;
  int32_t i = 0;
  float f = 0;
  std::string s;
  Ref<Object> object;
};

struct MethodInfo {
  std::string name;
  ArgKind arg;
  std::function<void(void*, const MethodArg&)> invoke;
};

struct RecordType {
  std::string name;
  std::type_index type = typeid(void);
  bool isComponent = false;
  // Components only.
  std::function<std::unique_ptr<Component>()> create;
  void* (*fromComponent)(Component*) = nullptr;
  uint32_t callbacks = 0;
  // Plain records only.
  std::function<std::shared_ptr<void>()> createRecord;

  // Own declarations; AllFields() adds the bases' first.
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  struct BaseLink {
    std::type_index type;
    std::function<void*(void*)> upcast;
  };
  std::vector<BaseLink> bases;

  const std::vector<FieldInfo>& AllFields() const;
  const std::vector<MethodInfo>& AllMethods() const;
  const FieldInfo* FindField(std::string_view name) const;
  const MethodInfo* FindMethod(std::string_view name) const;

 private:
  mutable bool resolved_ = false;
  mutable std::vector<FieldInfo> allFields_;
  mutable std::vector<MethodInfo> allMethods_;
  void Resolve() const;
};

using ComponentType = RecordType;

// Registered types: code facts, shared by every runtime.
class TypeRegistry {
 public:
  static TypeRegistry& Instance();
  void Add(std::unique_ptr<RecordType> type);
  // By full name ("engine::BoxCollider") or, when unambiguous, by the short name.
  const RecordType* Find(std::string_view name) const;
  const RecordType* Find(std::type_index type) const;
  template <class T>
  const RecordType* Find() const {
    return Find(std::type_index(typeid(T)));
  }
  // Of a live component (its most derived registered type), or nullptr.
  const RecordType* Of(const Component& c) const { return Find(std::type_index(typeid(c))); }
  std::vector<const RecordType*> All() const;

 private:
  std::vector<std::unique_ptr<RecordType>> types_;
};

// ---- value types ----------------------------------------------------------------------

template <class T>
struct AssetTraits;  // specialised by asset types: Load(path, T&, error), Path(const T&)

template <class T>
struct EnumNames {  // specialise to give content readable enum names
  static std::vector<std::pair<std::string, int32_t>> Get() { return {}; }
};

class EventBinding;

namespace detail {
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
  using Element = T;
};
template <class T>
concept HasAssetTraits = requires { AssetTraits<T>::Load; };
// Specialised for nlohmann::json in engine/json/record_json.h, so this header stays
// free of the JSON library.
template <class T>
struct IsJsonValue : std::false_type {};
}  // namespace detail

template <class T>
const FieldType* FieldTypeOf();

namespace detail {
template <class T>
bool AssignRefImpl(void* field, GameObject* go) {
  using Target = typename IsRef<T>::Target;
  auto& ref = *static_cast<T*>(field);
  if (!go) {
    ref = nullptr;
    return true;
  }
  if constexpr (std::is_same_v<Target, GameObject> || std::is_same_v<Target, Object>) {
    ref = go;
    return true;
  } else if constexpr (std::is_same_v<Target, Transform>) {
    ref = &go->transform();
    return true;
  } else {
    Target* c = go->GetComponent<Target>();
    ref = c;
    return c != nullptr;
  }
}
template <class T>
bool AssignObjectImpl(void* field, Object* object) {
  using Target = typename IsRef<T>::Target;
  Target* t = object ? dynamic_cast<Target*>(object) : nullptr;
  *static_cast<T*>(field) = t;
  return t != nullptr;
}
template <class T>
Object* ReadRefImpl(const void* field) {
  auto* p = static_cast<const T*>(field)->get();
  return p ? AsObject(p) : nullptr;
}
}  // namespace detail

template <class T>
const FieldType* FieldTypeOf() {
  static const FieldType type = [] {
    FieldType ft{};
    ft.cppName = TypeName<T>();
    if constexpr (std::is_same_v<T, bool>) {
      ft.kind = FieldKind::Bool;
    } else if constexpr (std::is_same_v<T, int32_t>) {
      ft.kind = FieldKind::Int;
    } else if constexpr (std::is_same_v<T, int64_t>) {
      ft.kind = FieldKind::Int64;
    } else if constexpr (std::is_same_v<T, float>) {
      ft.kind = FieldKind::Float;
    } else if constexpr (std::is_same_v<T, double>) {
      ft.kind = FieldKind::Double;
    } else if constexpr (std::is_same_v<T, std::string>) {
      ft.kind = FieldKind::String;
    } else if constexpr (std::is_same_v<T, Vector2>) {
      ft.kind = FieldKind::Vector2;
    } else if constexpr (std::is_same_v<T, Vector3>) {
      ft.kind = FieldKind::Vector3;
    } else if constexpr (std::is_same_v<T, Vector4>) {
      ft.kind = FieldKind::Vector4;
    } else if constexpr (std::is_same_v<T, Quaternion>) {
      ft.kind = FieldKind::Quaternion;
    } else if constexpr (std::is_same_v<T, Color>) {
      ft.kind = FieldKind::Color;
    } else if constexpr (std::is_enum_v<T>) {
      static_assert(sizeof(T) == 4, "content enums are 32-bit");
      ft.kind = FieldKind::Enum;
      ft.enumNames = &EnumNames<T>::Get;
    } else if constexpr (detail::IsRef<T>::value) {
      ft.kind = FieldKind::ObjectRef;
      ft.cppName = TypeName<typename detail::IsRef<T>::Target>();
      ft.assignRef = &detail::AssignRefImpl<T>;
      ft.assignObject = &detail::AssignObjectImpl<T>;
      ft.readRef = &detail::ReadRefImpl<T>;
      ft.clearRef = [](void* f) { *static_cast<T*>(f) = nullptr; };
    } else if constexpr (std::is_same_v<T, EventBinding>) {
      ft.kind = FieldKind::Event;
    } else if constexpr (detail::IsJsonValue<T>::value) {
      ft.kind = FieldKind::Json;
    } else if constexpr (detail::IsVector<T>::value) {
      using E = typename detail::IsVector<T>::Element;
      ft.kind = FieldKind::List;
      ft.element = [] { return FieldTypeOf<E>(); };
      ft.listSize = [](const void* l) { return static_cast<const T*>(l)->size(); };
      ft.listAt = [](void* l, size_t i) -> void* {
        if constexpr (std::is_same_v<E, bool>) {
          return nullptr;  // std::vector<bool> has no addressable elements
        } else {
          return &(*static_cast<T*>(l))[i];
        }
      };
      ft.listResize = [](void* l, size_t n) { static_cast<T*>(l)->resize(n); };
      static_assert(!std::is_same_v<E, bool>, "use std::vector<int32_t> for lists of flags");
    } else if constexpr (detail::HasAssetTraits<T>) {
      ft.kind = FieldKind::AssetRef;
      ft.assignAsset = [](void* f, const std::string& path, std::string& err) {
        return AssetTraits<T>::Load(path, *static_cast<T*>(f), err);
      };
      ft.readAsset = [](const void* f) { return AssetTraits<T>::Path(*static_cast<const T*>(f)); };
    } else if constexpr (std::is_class_v<T>) {
      // A plain record: registered with ENGINE_REGISTER_RECORD.
      ft.kind = FieldKind::Record;
      ft.recordType = [] { return std::type_index(typeid(T)); };
    } else {
      static_assert(sizeof(T) == 0, "this field type cannot be declared");
    }
    return ft;
  }();
  return &type;
}

// Builder handed to the registration body.
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(RecordType& type) : type_(type) {}

  template <class M, class C>
  TypeBuilder& Field(std::string name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>, "field of another class");
    type_.fields.push_back(FieldInfo{std::move(name), FieldTypeOf<M>(), [member](void* obj) -> void* {
                                       return &(static_cast<C*>(static_cast<T*>(obj))->*member);
                                     }});
    return *this;
  }

  template <class B>
  TypeBuilder& Base() {
    static_assert(std::is_base_of_v<B, T>);
    type_.bases.push_back(RecordType::BaseLink{
        std::type_index(typeid(B)),
        [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); }});
    return *this;
  }

  template <class C>
  TypeBuilder& Method(std::string name, void (C::*fn)()) {
    type_.methods.push_back(MethodInfo{std::move(name), ArgKind::None, [fn](void* o, const MethodArg&) {
                                         (static_cast<C*>(static_cast<T*>(o))->*fn)();
                                       }});
    return *this;
  }
  template <class C>
  TypeBuilder& Method(std::string name, void (C::*fn)(bool)) {
    return Add<C, bool>(std::move(name), fn, ArgKind::Bool, [](const MethodArg& a) { return a.b; });
  }
  template <class C>
  TypeBuilder& Method(std::string name, void (C::*fn)(int32_t)) {
    return Add<C, int32_t>(std::move(name), fn, ArgKind::Int, [](const MethodArg& a) { return a.i; });
  }
  template <class C>
  TypeBuilder& Method(std::string name, void (C::*fn)(float)) {
    return Add<C, float>(std::move(name), fn, ArgKind::Float, [](const MethodArg& a) { return a.f; });
  }
  template <class C>
  TypeBuilder& Method(std::string name, void (C::*fn)(std::string)) {
    return Add<C, std::string>(std::move(name), fn, ArgKind::String,
                               [](const MethodArg& a) { return a.s; });
  }
  template <class C>
  TypeBuilder& Method(std::string name, void (C::*fn)(const std::string&)) {
    type_.methods.push_back(MethodInfo{std::move(name), ArgKind::String,
                                       [fn](void* o, const MethodArg& a) {
                                         (static_cast<C*>(static_cast<T*>(o))->*fn)(a.s);
                                       }});
    return *this;
  }

 private:
  template <class C, class A, class M, class G>
  TypeBuilder& Add(std::string name, M fn, ArgKind kind, G get) {
    type_.methods.push_back(MethodInfo{std::move(name), kind, [fn, get](void* o, const MethodArg& a) {
                                         (static_cast<C*>(static_cast<T*>(o))->*fn)(get(a));
                                       }});
    return *this;
  }
  RecordType& type_;
};

namespace detail {
template <class T>
std::unique_ptr<RecordType> MakeComponentType(void (*body)(TypeBuilder<T>&)) {
  static_assert(std::is_base_of_v<Component, T>);
  auto type = std::make_unique<RecordType>();
  type->name = std::string(TypeName<T>());
  type->type = std::type_index(typeid(T));
  type->isComponent = true;
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
    type->create = [] { return std::unique_ptr<Component>(new T()); };
  }
  type->fromComponent = [](Component* c) -> void* { return static_cast<T*>(c); };
  type->callbacks = CallbacksOf<T>();
  TypeBuilder<T> b(*type);
  body(b);
  return type;
}
template <class T>
std::unique_ptr<RecordType> MakeRecordType(void (*body)(TypeBuilder<T>&)) {
  auto type = std::make_unique<RecordType>();
  type->name = std::string(TypeName<T>());
  type->type = std::type_index(typeid(T));
  type->createRecord = [] { return std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); }); };
  TypeBuilder<T> b(*type);
  body(b);
  return type;
}
}  // namespace detail

// Registers a component type; the body that follows receives `t` (a TypeBuilder<T>&).
#define ENGINE_REGISTER_COMPONENT(T)                                                          \
  static void ENGINE_CONCAT(engine_register_body_, __LINE__)(::engine::TypeBuilder<T> & t);   \
  static const bool ENGINE_CONCAT(engine_registered_, __LINE__) = [] {                        \
    ::engine::TypeRegistry::Instance().Add(                                                   \
        ::engine::detail::MakeComponentType<T>(&ENGINE_CONCAT(engine_register_body_, __LINE__))); \
    return true;                                                                              \
  }();                                                                                        \
  static void ENGINE_CONCAT(engine_register_body_, __LINE__)([[maybe_unused]] ::engine::TypeBuilder<T> & t)

// Registers a plain record type (catalogue entries, saved records).
#define ENGINE_REGISTER_RECORD(T)                                                             \
  static void ENGINE_CONCAT(engine_register_body_, __LINE__)(::engine::TypeBuilder<T> & t);   \
  static const bool ENGINE_CONCAT(engine_registered_, __LINE__) = [] {                        \
    ::engine::TypeRegistry::Instance().Add(                                                   \
        ::engine::detail::MakeRecordType<T>(&ENGINE_CONCAT(engine_register_body_, __LINE__)));   \
    return true;                                                                              \
  }();                                                                                        \
  static void ENGINE_CONCAT(engine_register_body_, __LINE__)([[maybe_unused]] ::engine::TypeBuilder<T> & t)

}  // namespace engine
