#include "engine/timing/disposable.h"

#include <utility>

#include "engine/core/object.h"

namespace engine {

struct Disposable::State {
  bool disposed = false;
  bool bound = false;  // AddTo(owner) was called; an empty `owner` then means "gone"
  Ref<Object> owner;
  std::function<void()> onDispose;
  std::vector<Disposable> attached;
};

Disposable Disposable::Create(std::function<void()> onDispose) {
  Disposable d;
  d.state_ = std::make_shared<State>();
  d.state_->onDispose = std::move(onDispose);
  return d;
}

void Disposable::Dispose() const {
  if (!state_ || state_->disposed) return;
  // Keep the state alive while its actions run: they may drop the last other copy.
  std::shared_ptr<State> keep = state_;
  keep->disposed = true;
  keep->owner = nullptr;
  // Move the actions out first: they may dispose this handle again or free what holds it.
  std::function<void()> fn = std::move(keep->onDispose);
  keep->onDispose = nullptr;
  std::vector<Disposable> attached = std::move(keep->attached);
  keep->attached.clear();
  if (fn) fn();
  for (const Disposable& d : attached) d.Dispose();
}

bool Disposable::IsDisposed() const { return !state_ || state_->disposed; }

Disposable Disposable::AddTo(Object& owner) const {
  if (!state_ || state_->disposed) return *this;
  state_->bound = true;
  state_->owner = &owner;
  if (!state_->owner) Dispose();  // already destroyed
  return *this;
}

Disposable Disposable::AddTo(CompositeDisposable& group) const {
  group.Add(*this);
  return *this;
}

void Disposable::Attach(Disposable inner) const {
  if (IsDisposed()) {
    inner.Dispose();
    return;
  }
  state_->attached.push_back(std::move(inner));
}

bool Disposable::CheckAlive() const {
  if (!state_ || state_->disposed) return false;
  if (state_->bound && !state_->owner) {
    Dispose();
    return false;
  }
  return true;
}

// ---- CompositeDisposable ----------------------------------------------------------------

CompositeDisposable::~CompositeDisposable() { Clear(); }

void CompositeDisposable::Add(Disposable d) {
  if (disposed_) {
    d.Dispose();
    return;
  }
  // Drop handles that ended on their own, so a long-lived group holding many short timers
  // does not grow without bound.
  if (items_.size() >= 32 && items_.size() == items_.capacity())
    std::erase_if(items_, [](const Disposable& x) { return x.IsDisposed(); });
  items_.push_back(std::move(d));
}

void CompositeDisposable::Dispose() {
  disposed_ = true;
  Clear();
}

void CompositeDisposable::Clear() {
  // A handle's dispose action may add to or clear this group: work on a moved-out list.
  std::vector<Disposable> items = std::move(items_);
  items_.clear();
  for (const Disposable& d : items) d.Dispose();
}

size_t CompositeDisposable::Count() const {
  size_t n = 0;
  for (const Disposable& d : items_)
    if (!d.IsDisposed()) ++n;
  return n;
}

}  // namespace engine
