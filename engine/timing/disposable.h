#pragma once
// Disposable: the handle a timer or a subscription hands back. Copies share one state, so
// any copy can cancel; disposing twice does nothing. Dropping every copy does NOT cancel
// (fire-and-forget subscriptions keep running), only Dispose() or the bound owner's
// destruction does.
//
// AddTo(owner) binds the handle to an object: once the object is destroyed the timer or
// stream that delivers through this handle drops it at its next delivery (the engine has
// no destroy-listener hook, so dead owners are found lazily and never called into).
//
// CompositeDisposable: a list of handles disposed together (a component's subscriptions).
// Main thread only, like everything that touches objects.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Object;
class CompositeDisposable;

class Disposable {
 public:
  // An empty handle: reads as disposed, Dispose() does nothing.
  Disposable() = default;
  // A live handle; `onDispose` runs once, on the first Dispose().
  static Disposable Create(std::function<void()> onDispose = nullptr);

  void Dispose() const;
  bool IsDisposed() const;

  // Disposes this handle when `owner` is destroyed (checked at delivery). Binding to an
  // object that is already destroyed disposes at once. Returns the handle, for chaining.
  Disposable AddTo(Object& owner) const;
  Disposable AddTo(CompositeDisposable& group) const;

  // Disposing this handle also disposes `inner`; when this one is already disposed,
  // `inner` is disposed now. Used by streams that wrap another subscription.
  void Attach(Disposable inner) const;

  // For code that delivers through the handle (timers, streams): false when disposed; when
  // the bound owner is gone it disposes the handle first and returns false.
  bool CheckAlive() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

class CompositeDisposable {
 public:
  CompositeDisposable() = default;
  // Disposes whatever it still holds, so a member of a component cleans up with it.
  ~CompositeDisposable();
  CompositeDisposable(const CompositeDisposable&) = delete;
  CompositeDisposable& operator=(const CompositeDisposable&) = delete;

  // Once this group is disposed, added handles are disposed at once.
  void Add(Disposable d);
  // Disposes every handle, in the order they were added; the group stays disposed.
  void Dispose();
  // Disposes every handle; the group stays usable.
  void Clear();
  bool IsDisposed() const { return disposed_; }
  // Handles held that are not disposed yet.
  size_t Count() const;

 private:
  std::vector<Disposable> items_;
  bool disposed_ = false;
};

}  // namespace engine
