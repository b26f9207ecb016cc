#pragma once
// Object: the base of everything that lives in a scene (game objects and components),
// and Ref<T>, the handle that reads as empty once its object has been destroyed.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/core/type_name.h"

namespace engine {

using InstanceId = int64_t;

class Object;

// Shared between an object and the handles to it. The object clears `object` when it is
// destroyed; the last owner (object or handle) frees the token. Main thread only.
struct LifeToken {
  Object* object = nullptr;
  uint32_t refs = 0;
};

// Thrown when code uses a handle whose object is gone (or was never set).
class MissingReferenceException : public std::runtime_error {
 public:
  explicit MissingReferenceException(std::string_view typeName, bool wasAssigned);
};

// Thrown by delivery lists changed while they are being walked.
class InvalidOperationException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  InstanceId GetInstanceID() const { return id_; }
  // Game objects carry the name; components share their game object's.
  virtual const std::string& name() const = 0;
  virtual void SetName(std::string name) = 0;
  // Registered, readable type name ("Enemy", "engine::Transform").
  std::string_view GetTypeName() const { return TypeNameOf(typeid(*this)); }
  // Text form "name (Type)".
  std::string ToString() const;
  // True once the end-of-frame flush has destroyed it (its handles read empty).
  bool IsDestroyed() const { return destroyed_; }
  // True from Destroy() until the flush.
  bool IsDestroyPending() const { return destroyPending_; }

  LifeToken* Token();

 protected:
  Object();

 private:
  friend class Runtime;
  friend class ObjectLife;
  void KillToken();

  InstanceId id_;
  LifeToken* token_ = nullptr;
  bool destroyed_ = false;
  bool destroyPending_ = false;
};

namespace detail {
template <class T>
Object* AsObject(T* p) {
  if constexpr (std::is_base_of_v<Object, T>) {
    return static_cast<Object*>(p);
  } else {
    return dynamic_cast<Object*>(p);
  }
}
[[noreturn]] void ThrowMissing(std::string_view typeName, bool wasAssigned);
}  // namespace detail

// A handle to an object. Reads as empty once the object is destroyed, so "is the target
// gone" is a plain test. Using an empty handle through -> or * throws
// MissingReferenceException naming the type. T may be an interface implemented by a
// component (Ref<IDamageable>).
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { Reset(p); }
  Ref(T& p) { Reset(&p); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) {
    if (U* u = o.get()) Reset(static_cast<T*>(u));
  }
  Ref(const Ref& o) : token_(o.token_), ptr_(o.ptr_) {
    if (token_) ++token_->refs;
  }
  Ref(Ref&& o) noexcept : token_(o.token_), ptr_(o.ptr_) {
    o.token_ = nullptr;
    o.ptr_ = nullptr;
  }
  Ref& operator=(const Ref& o) {
    if (this != &o) {
      Release();
      token_ = o.token_;
      ptr_ = o.ptr_;
      if (token_) ++token_->refs;
    }
    return *this;
  }
  Ref& operator=(Ref&& o) noexcept {
    if (this != &o) {
      Release();
      token_ = o.token_;
      ptr_ = o.ptr_;
      o.token_ = nullptr;
      o.ptr_ = nullptr;
    }
    return *this;
  }
  Ref& operator=(T* p) {
    Reset(p);
    return *this;
  }
  Ref& operator=(std::nullptr_t) {
    Release();
    return *this;
  }
  ~Ref() { Release(); }

  // The object, or nullptr when it is gone or was never set.
  T* get() const { return token_ && token_->object ? ptr_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return &**this; }
  T& operator*() const {
    T* p = get();
    if (!p) detail::ThrowMissing(TypeName<T>(), token_ != nullptr);
    return *p;
  }
  // True when the handle was set once (even if the object is gone now).
  bool WasAssigned() const { return token_ != nullptr; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  void Reset(T* p) {
    Release();
    if (!p) return;
    Object* o = detail::AsObject(p);
    if (!o || o->IsDestroyed()) return;
    token_ = o->Token();
    ++token_->refs;
    ptr_ = p;
  }
  void Release() {
    if (token_ && --token_->refs == 0) delete token_;
    token_ = nullptr;
    ptr_ = nullptr;
  }

  LifeToken* token_ = nullptr;
  T* ptr_ = nullptr;
};

}  // namespace engine
