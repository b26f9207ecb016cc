/*
 * Runs the content-bound calls of a value event on their live targets and gives single listener
 * calls a guarded entry point.
 */
#include "engine/ui/value_event.h"

#include "engine/core/object_life.h"

namespace engine {

namespace detail {

void InvokeContentCalls(const EventBinding& binding, const MethodArg& value) {
  auto calls = binding.calls;  // a call may change the bindings
  for (auto& call : calls) {
    Object* target = call.target.get();
    if (!target) continue;
    // An argument set in the content wins over the event's value.
    MethodArg arg = call.arg.kind == ArgKind::None ? value : call.arg;
    EventBinding::InvokeMethod(*target, call.method, arg);
  }
}

void GuardedCall(const std::function<void()>& fn) { ObjectLife::Guard(fn); }

}  // namespace detail

}  // namespace engine
