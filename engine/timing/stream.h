#pragma once
// Event streams in the reactive style the game code was written in:
//
//   Subject<T>      a hot source: OnNext(v) delivers v to every current subscriber.
//   Stream<T>       anything you can Subscribe to; Observable::Create builds one whose
//                   subscribe and dispose run custom code (message routers, input).
//   Observable::    Timer / Interval / EveryUpdate streams on the engine's timers.
//
//   subject.Subscribe([this](const Hit& h) { ... }).AddTo(*this);
//   Observable::Timer(2.0f).Subscribe([this] { Explode(); }).AddTo(*this);
//
// Delivery rules: a value goes to a snapshot of the subscribers taken when OnNext starts
// (subscribers added during delivery get the next value); a subscription disposed during
// delivery, or whose AddTo owner is destroyed, is skipped. Each subscriber runs inside its
// own catch: a throwing subscriber is logged ("Type: message") and the rest still run.
//
// A dead AddTo owner is noticed when a value is next delivered to it: the subscription is
// disposed right then, so a Create source's dispose code may run while that source is
// delivering (as it does when a subscriber disposes itself). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/timing/clock.h"
#include "engine/timing/disposable.h"

namespace engine {

// The value of streams that carry no data.
struct Unit {
  friend bool operator==(Unit, Unit) { return true; }
};

namespace detail {
// Runs fn(ctx) inside the engine's failure guard (defined in stream.cpp, so this header
// does not pull in the object-life internals).
void GuardedInvoke(void (*fn)(void*), void* ctx);

// Calls f(value) inside the guard.
template <class F, class V>
void Guarded(F& f, const V& value) {
  struct Call {
    F* f;
    const V* value;
  };
  Call call{&f, &value};
  GuardedInvoke([](void* p) { (*static_cast<Call*>(p)->f)(*static_cast<Call*>(p)->value); }, &call);
}
}  // namespace detail

template <class T>
class Stream {
 public:
  using Observer = std::function<void(const T&)>;
  using SubscribeFn = std::function<Disposable(Observer)>;

  Stream() = default;  // never delivers
  explicit Stream(SubscribeFn subscribe) : subscribe_(std::move(subscribe)) {}

  // The handle cancels the subscription (and runs the source's dispose code). The observer
  // passed to the source checks the handle before every call, so after Dispose() or the
  // AddTo owner's destruction nothing reaches `fn`, whatever the source does.
  Disposable Subscribe(Observer fn) const {
    Disposable outer = Disposable::Create();
    if (!subscribe_ || !fn) {
      outer.Dispose();
      return outer;
    }
    Observer guarded = [outer, fn = std::move(fn)](const T& value) mutable {
      if (!outer.CheckAlive()) return;
      detail::Guarded(fn, value);
    };
    outer.Attach(subscribe_(std::move(guarded)));
    return outer;
  }
  Disposable Subscribe(std::function<void()> fn) const {
    if (!fn) return Subscribe(Observer());
    return Subscribe(Observer([fn = std::move(fn)](const T&) { fn(); }));
  }

 private:
  SubscribeFn subscribe_;
};

template <class T>
class Subject {
 public:
  Subject() : core_(std::make_shared<Core>()) {}
  Subject(const Subject&) = delete;
  Subject& operator=(const Subject&) = delete;
  Subject(Subject&&) noexcept = default;
  Subject& operator=(Subject&&) noexcept = default;
  // Subscribers are released with the subject; their handles then read as disposed.
  ~Subject() {
    if (!core_) return;
    std::vector<std::shared_ptr<Entry>> entries = std::move(core_->entries);
    core_.reset();
    for (auto& e : entries) e->handle.Dispose();
  }

  void OnNext(const T& value) {
    if (!core_ || core_->entries.empty()) return;
    // Snapshot: subscribers may subscribe or dispose (themselves or others) meanwhile.
    std::vector<std::shared_ptr<Entry>> snapshot = core_->entries;
    for (auto& e : snapshot) {
      if (!e->handle.CheckAlive()) continue;
      detail::Guarded(e->fn, value);
    }
  }

  Disposable Subscribe(std::function<void(const T&)> fn) {
    if (!core_) core_ = std::make_shared<Core>();
    return Add(core_, std::move(fn));
  }
  Disposable Subscribe(std::function<void()> fn) {
    if (!fn) return Subscribe(std::function<void(const T&)>());
    return Subscribe(std::function<void(const T&)>([fn = std::move(fn)](const T&) { fn(); }));
  }

  // A stream view of this subject (what a class exposes while keeping OnNext private).
  Stream<T> AsObservable() {
    if (!core_) core_ = std::make_shared<Core>();
    std::weak_ptr<Core> weak = core_;
    return Stream<T>([weak](typename Stream<T>::Observer observer) {
      if (auto core = weak.lock()) return Add(core, std::move(observer));
      return Disposable();
    });
  }

  // Subscribers not yet disposed (dead AddTo owners count until the next delivery).
  size_t ObserverCount() const {
    size_t n = 0;
    if (core_)
      for (auto& e : core_->entries)
        if (!e->handle.IsDisposed()) ++n;
    return n;
  }
  bool HasObservers() const { return ObserverCount() > 0; }

 private:
  struct Entry {
    uint64_t id;
    std::function<void(const T&)> fn;
    Disposable handle;
  };
  struct Core {
    std::vector<std::shared_ptr<Entry>> entries;
    uint64_t nextId = 1;
  };

  static Disposable Add(const std::shared_ptr<Core>& core, std::function<void(const T&)> fn) {
    if (!fn) return Disposable();
    const uint64_t id = core->nextId++;
    std::weak_ptr<Core> weak = core;
    auto entry = std::make_shared<Entry>();
    entry->id = id;
    entry->fn = std::move(fn);
    entry->handle = Disposable::Create([weak, id] {
      auto c = weak.lock();
      if (!c) return;
      // Entries are kept in subscription order; delivery snapshots keep removed ones alive.
      std::erase_if(c->entries, [id](const std::shared_ptr<Entry>& e) { return e->id == id; });
    });
    core->entries.push_back(entry);
    return entry->handle;
  }

  std::shared_ptr<Core> core_;
};

// Factories. Timer streams are cold: each Subscribe starts its own timer at that moment.
class Observable {
 public:
  // A stream whose Subscribe runs `subscribe` (which returns the handle that undoes it).
  template <class T>
  static Stream<T> Create(std::function<Disposable(std::function<void(const T&)>)> subscribe) {
    return Stream<T>(std::move(subscribe));
  }

  // Delivers 0 once, `seconds` after subscription. (The subscription handle does not turn
  // disposed by itself afterwards; disposing it then is harmless.)
  static Stream<int64_t> Timer(float seconds, Clock clock = Clock::Game);
  // Delivers 0, 1, 2, ... every `period` seconds, the first one period after subscription.
  static Stream<int64_t> Interval(float period, Clock clock = Clock::Game);
  // Delivers the frame count once a frame, in the timer phase, starting next frame.
  static Stream<int64_t> EveryUpdate();
};

}  // namespace engine
