#pragma once
// Event<Args...>: a multicast callback list (what C#-style events are in the code this
// game was designed around). Handlers run in subscription order. The list carries a
// version count: changing it while it is being walked makes the walk throw
// InvalidOperationException at its next step. Handlers bound to an object are skipped
// once that object is destroyed.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace engine {

inline constexpr const char* kCollectionModified =
    "Collection was modified; enumeration operation may not execute.";

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  int Subscribe(Handler handler) { return Add(nullptr, std::move(handler)); }
  // The handler is skipped once `owner` is destroyed.
  int Subscribe(Object& owner, Handler handler) { return Add(&owner, std::move(handler)); }
  void Unsubscribe(int id) {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].id == id) {
        entries_.erase(entries_.begin() + std::ptrdiff_t(i));
        ++version_;
        return;
      }
  }
  void Clear() {
    if (!entries_.empty()) ++version_;
    entries_.clear();
  }
  size_t Count() const { return entries_.size(); }

  void Invoke(Args... args) {
    const uint64_t v = version_;
    for (size_t i = 0; i < entries_.size(); ++i) {
      auto& e = entries_[i];
      if (e.bound && !e.owner) continue;
      Handler h = e.handler;  // the entry may go away inside the call
      h(args...);
      if (version_ != v) throw InvalidOperationException(kCollectionModified);
    }
  }

  // Like Invoke, but every handler runs through `guard` (which catches and logs what it
  // throws), so one failing handler does not keep the later ones from running. Changing the
  // list during the walk still ends it with InvalidOperationException.
  template <class Guard>
  void InvokeEach(Guard&& guard, Args... args) {
    const uint64_t v = version_;
    for (size_t i = 0; i < entries_.size(); ++i) {
      auto& e = entries_[i];
      if (e.bound && !e.owner) continue;
      Handler h = e.handler;  // the entry may go away inside the call
      guard([&] { h(args...); });
      if (version_ != v) throw InvalidOperationException(kCollectionModified);
    }
  }

 private:
  struct Entry {
    int id;
    bool bound;
    Ref<Object> owner;
    Handler handler;
  };
  int Add(Object* owner, Handler handler) {
    int id = nextId_++;
    entries_.push_back(Entry{id, owner != nullptr, Ref<Object>(owner), std::move(handler)});
    ++version_;
    return id;
  }
  std::vector<Entry> entries_;
  uint64_t version_ = 0;
  int nextId_ = 1;
};

}  // namespace engine
