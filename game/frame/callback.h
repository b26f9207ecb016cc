#pragma once
// Callback<Arg>: a handler that knows whom it belongs to, so that subscription lists can
// find it again. Two callbacks are equal exactly when they call the same member function
// on the same object (or the same free function), however and whenever they were built:
//
//   Observer& bus = Observer::Instance();
//   bus.AddObserver(ObserverName::WIN, CallBackObserver(this, &UIManager::OnWin));
//   ...
//   bus.RemoveObserver(ObserverName::WIN, CallBackObserver(this, &UIManager::OnWin));
//
// The second, freshly built callback removes the first subscription.
//
// A callback bound to an engine object holds a handle to it. Once the object is destroyed
// the callback does nothing when called: lists that still hold it skip it instead of
// calling into freed memory.
//
// A callback built from a lambda (FromFunction) has no function to compare by; it equals
// only its own copies.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeindex>
#include <utility>

#include "engine/core/object.h"

// What two callbacks are compared by: the target object (by instance id, which the engine
// never reuses within a run) and the function (its pointer type and bytes), or a token
// shared by the copies of one lambda callback.
class CallbackIdentity {
 public:
  enum class Kind : uint8_t { None, Member, Free, Function };

  CallbackIdentity() = default;

  template <class M>
  static CallbackIdentity ForMember(engine::Object& target, M fn) {
    CallbackIdentity id(Kind::Member, typeid(M));
    id.targetId_ = target.GetInstanceID();
    id.target_ = &target;
    id.StoreBytes(fn);
    return id;
  }
  template <class F>
  static CallbackIdentity ForFree(F* fn) {
    CallbackIdentity id(Kind::Free, typeid(F*));
    id.StoreBytes(fn);
    return id;
  }
  // A lambda callback; `owner` (optional) is the object whose destruction silences it.
  static CallbackIdentity ForFunction(engine::Object* owner);

  Kind kind() const { return kind_; }
  // True when the callback was built for an object (its `Target`).
  bool HasTarget() const { return targetId_ != 0; }
  // The target object, or nullptr when there is none or it has been destroyed.
  engine::Object* target() const { return target_.get(); }
  const engine::Ref<engine::Object>& targetRef() const { return target_; }
  // Built for an object that has been destroyed since.
  bool IsTargetDestroyed() const { return HasTarget() && !target_; }

  friend bool operator==(const CallbackIdentity& a, const CallbackIdentity& b);

 private:
  // Member-function pointers are two words under the Itanium ABI; leave room for others.
  static constexpr size_t kMaxFnBytes = 4 * sizeof(void*);

  CallbackIdentity(Kind kind, std::type_index fnType) : kind_(kind), fnType_(fnType) {}

  template <class P>
  void StoreBytes(P fn) {
    static_assert(std::is_trivially_copyable_v<P> && sizeof(P) <= kMaxFnBytes,
                  "function pointer too large to compare");
    std::memcpy(fnBytes_.data(), &fn, sizeof(P));
  }

  Kind kind_ = Kind::None;
  std::type_index fnType_ = typeid(void);
  std::array<unsigned char, kMaxFnBytes> fnBytes_{};
  engine::InstanceId targetId_ = 0;
  engine::Ref<engine::Object> target_;
  std::shared_ptr<const char> token_;  // Function kind only
};

template <class Arg>
class Callback {
 public:
  using Function = std::function<void(Arg)>;

  // An empty callback: calls nothing, equal to other empty ones.
  Callback() = default;

  // `fn` called on `target`. The target must be an engine object (component, game
  // object); it may not be null.
  template <class C, class B>
  requires std::is_base_of_v<B, C> && std::is_base_of_v<engine::Object, C> Callback(
      C* target, void (B::*fn)(Arg))
      : identity_(Bind(target, fn)) {
    B* self = target;
    call_ = [self, fn](Arg arg) { (self->*fn)(static_cast<Arg>(arg)); };
  }
  template <class C, class B>
  requires std::is_base_of_v<B, C> && std::is_base_of_v<engine::Object, C> Callback(
      C* target, void (B::*fn)(Arg) const)
      : identity_(Bind(target, fn)) {
    const B* self = target;
    call_ = [self, fn](Arg arg) { (self->*fn)(static_cast<Arg>(arg)); };
  }
  // A free (static) function; its target is nothing.
  explicit Callback(void (*fn)(Arg)) : identity_(CallbackIdentity::ForFree(fn)) {
    if (!fn) throw std::invalid_argument("Callback: the function is null");
    call_ = fn;
  }
  // A lambda. Equal only to its own copies; silent once `owner` (if any) is destroyed.
  static Callback FromFunction(Function fn, engine::Object* owner = nullptr) {
    return Callback(CallbackIdentity::ForFunction(owner), std::move(fn));
  }
  // The same identity with another call (delivery lists that store callbacks of several
  // argument types under one type).
  Callback(CallbackIdentity identity, Function fn)
      : identity_(std::move(identity)), call_(std::move(fn)) {}

  // Calls the handler. Returns false, calling nothing, when the callback is empty or its
  // target object has been destroyed.
  bool operator()(Arg arg) const {
    if (!call_ || identity_.IsTargetDestroyed()) return false;
    call_(static_cast<Arg>(arg));
    return true;
  }

  const CallbackIdentity& identity() const { return identity_; }
  // The object the callback belongs to (nullptr for free functions, lambdas without an
  // owner, and destroyed targets).
  engine::Object* target() const { return identity_.target(); }
  bool IsTargetDestroyed() const { return identity_.IsTargetDestroyed(); }
  explicit operator bool() const { return static_cast<bool>(call_); }

  friend bool operator==(const Callback& a, const Callback& b) {
    return a.identity_ == b.identity_;
  }

 private:
  template <class C, class M>
  static CallbackIdentity Bind(C* target, M fn) {
    if (!target) throw std::invalid_argument("Callback: the target object is null");
    if (!fn) throw std::invalid_argument("Callback: the member function is null");
    return CallbackIdentity::ForMember(*static_cast<engine::Object*>(target), fn);
  }

  CallbackIdentity identity_;
  Function call_;
};
