#pragma once
// ValueEvent<T>: a widget event that carries the new value (a slider's value, a toggle's
// state, an input field's text). Code adds listeners that take the value; content binds
// methods by name through the widget's EventBinding field of the same name, and a bound
// method that takes an argument of the value's kind receives the value unless the content
// gave one. Content calls run first, then listeners in the order added, each inside its
// own catch (a failure is logged and the rest still run).

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/event_binding.h"

namespace engine {

namespace detail {
void InvokeContentCalls(const EventBinding& binding, const MethodArg& value);
void GuardedCall(const std::function<void()>& fn);
inline MethodArg ToMethodArg(float v) {
  MethodArg a;
  a.kind = ArgKind::Float;
  a.f = v;
  a.i = int32_t(v);
  return a;
}
inline MethodArg ToMethodArg(bool v) {
  MethodArg a;
  a.kind = ArgKind::Bool;
  a.b = v;
  return a;
}
inline MethodArg ToMethodArg(const std::string& v) {
  MethodArg a;
  a.kind = ArgKind::String;
  a.s = v;
  return a;
}
template <class T>
MethodArg ToMethodArg(const T&) {
  return {};
}
}  // namespace detail

template <class T>
class ValueEvent {
 public:
  explicit ValueEvent(EventBinding& content) : content_(&content) {}
  ValueEvent(const ValueEvent&) = delete;
  ValueEvent& operator=(const ValueEvent&) = delete;

  int AddListener(std::function<void(T)> fn) { return Add(nullptr, std::move(fn)); }
  // Skipped once `owner` is destroyed.
  int AddListener(Object& owner, std::function<void(T)> fn) { return Add(&owner, std::move(fn)); }
  void RemoveListener(int id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
  }
  void RemoveAllListeners() { entries_.clear(); }
  size_t listenerCount() const { return entries_.size(); }

  void Invoke(const T& value) {
    detail::InvokeContentCalls(*content_, detail::ToMethodArg(value));
    auto snapshot = entries_;  // a listener may add or remove listeners
    for (auto& e : snapshot) {
      if (e.bound && !e.owner) continue;
      detail::GuardedCall([&] { e.fn(value); });
    }
  }

 private:
  struct Entry {
    int id;
    bool bound;
    Ref<Object> owner;
    std::function<void(T)> fn;
  };
  int Add(Object* owner, std::function<void(T)> fn) {
    int id = nextId_++;
    entries_.push_back(Entry{id, owner != nullptr, Ref<Object>(owner), std::move(fn)});
    return id;
  }
  EventBinding* content_;
  std::vector<Entry> entries_;
  int nextId_ = 1;
};

}  // namespace engine
