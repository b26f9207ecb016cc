/*
 * Delivers an event to methods found by name through the type registry, then to listeners added
 * from code. Invoke works on copies of both lists, because a handler may change either while it
 * runs.
 */
#include "engine/content/event_binding.h"

#include "engine/core/log.h"
#include "engine/core/object_life.h"

namespace engine {

bool EventBinding::InvokeMethod(Object& target, const std::string& method, const MethodArg& arg) {
  auto tryComponent = [&](Component& c) -> bool {
    const RecordType* type = TypeRegistry::Instance().Of(c);
    if (!type) return false;
    const MethodInfo* m = type->FindMethod(method);
    if (!m) return false;
    // The invoker takes an untyped pointer, so the component is first converted to the address of
    // its registered type.
    void* self = type->fromComponent(&c);
    ObjectLife::Guard([&] { m->invoke(self, arg); });
    return true;
  };
  if (auto* c = dynamic_cast<Component*>(&target)) {
    if (tryComponent(*c)) return true;
  } else if (auto* go = dynamic_cast<GameObject*>(&target)) {
    for (auto& comp : go->components())
      if (tryComponent(*comp)) return true;
  }
  Log::Error("EventBinding: " + target.ToString() + " has no method '" + method + "'");
  return false;
}

void EventBinding::Invoke() {
  // Copy: a call may change the bindings.
  auto snapshot = calls;
  for (auto& call : snapshot) {
    if (Object* o = call.target.get()) InvokeMethod(*o, call.method, call.arg);
  }
  // The listeners this delivery started with; one removed meanwhile is skipped.
  std::vector<Listener> started = listeners_;
  for (auto& l : started) {
    bool present = false;
    // Ids only count up, so a listener added during the delivery cannot pass for a removed one.
    for (auto& now : listeners_) present = present || now.id == l.id;
    if (present) ObjectLife::Guard([&] { (*l.fn)(); });
  }
}

int EventBinding::AddListener(std::function<void()> fn) {
  int id = nextId_++;
  // Shared ownership keeps the function alive in Invoke's copy when a listener removes itself
  // while running.
  listeners_.push_back({id, std::make_shared<std::function<void()>>(std::move(fn))});
  return id;
}

void EventBinding::RemoveListener(int id) {
  std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

}  // namespace engine
