#pragma once
// EventBinding: an event that content can wire to methods by name (a button's click, a
// loader's "done", an animation event), plus listeners added from code. Content calls
// run first, in their authored order, then code listeners in the order they were added.
// Each call runs inside its own catch, so one failing listener does not stop the others.
// Unlike Event<>, listeners may be added or removed while the event is delivered (a
// one-shot handler removing itself): a delivery goes to the listeners it started with,
// except those removed before their turn; changes count from the next delivery.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/type_registry.h"
#include "engine/core/event.h"

namespace engine {

class EventBinding {
 public:
  struct Call {
    Ref<Object> target;   // a GameObject (method looked up on its components) or a component
    std::string method;   // a method declared by the target's type
    MethodArg arg;        // the authored argument, if the method takes one
  };

  std::vector<Call> calls;

  int AddListener(std::function<void()> fn);
  void RemoveListener(int id);
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }

  void Invoke();

  // Runs `method` on `target` (its first component that declares it, for a GameObject).
  // False with a logged error when nothing declares it.
  static bool InvokeMethod(Object& target, const std::string& method, const MethodArg& arg);

 private:
  struct Listener {
    int id;
    std::shared_ptr<std::function<void()>> fn;
  };
  std::vector<Listener> listeners_;
  int nextId_ = 1;
};

}  // namespace engine
