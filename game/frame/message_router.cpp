#include "game/frame/message_router.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "engine/core/event.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/core/type_name.h"

namespace Log = engine::Log;

namespace {

void TraceMessage(const GameMessages::Message& msg) {
  if (!engine::Trace::Enabled()) return;
  engine::Trace::Write(engine::TraceRecord{
      "message", {{"type", engine::Trace::Quote(msg.ToString())}, {"fields", msg.TraceFields()}}});
}

// Finds the first entry whose callback equals `callback`.
std::vector<MessageHandler>::iterator FindEntry(std::vector<MessageHandler>& entries,
                                                const CallbackIdentity& callback) {
  for (auto it = entries.begin(); it != entries.end(); ++it)
    if (it->Delegate.identity() == callback) return it;
  return entries.end();
}

// Erases the first entry equal to `callback`; true when there was one.
bool EraseEntry(std::vector<MessageHandler>& entries, const CallbackIdentity& callback) {
  auto entry = FindEntry(entries, callback);
  if (entry == entries.end()) return false;
  entries.erase(entry);
  return true;
}

}  // namespace

// One delivery's hold on a list: while any delivery walks it, removals wait; the last one
// out applies them, however it leaves (a failing handler included).
class MessageRouter::Walk {
 public:
  explicit Walk(std::shared_ptr<HandlerList> list) : list_(std::move(list)) { ++list_->walkers; }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;
  ~Walk() {
    if (--list_->walkers > 0) return;
    std::vector<CallbackIdentity> removals = std::move(list_->pendingRemovals);
    list_->pendingRemovals.clear();
    for (const CallbackIdentity& callback : removals)
      if (EraseEntry(list_->entries, callback)) ++list_->version;
  }
  HandlerList& list() { return *list_; }

 private:
  std::shared_ptr<HandlerList> list_;
};

void MessageRouter::AddErased(std::type_index type, MessageHandler handler) {
  std::shared_ptr<HandlerList>& list = handlers[type];
  if (!list) list = std::make_shared<HandlerList>();
  if (FindEntry(list->entries, handler.Delegate.identity()) != list->entries.end()) return;
  list->entries.push_back(std::move(handler));
  ++list->version;
}

void MessageRouter::RemoveErased(std::type_index type, const CallbackIdentity& callback) {
  auto found = handlers.find(type);
  if (found == handlers.end()) return;
  HandlerList& list = *found->second;
  if (FindEntry(list.entries, callback) == list.entries.end()) return;
  if (list.walkers > 0) {
    list.pendingRemovals.push_back(callback);
    return;
  }
  EraseEntry(list.entries, callback);
  ++list.version;
}

void MessageRouter::RaiseMessage(const GameMessages::Message* msg) {
  try {
    if (!msg) throw std::invalid_argument("there is no message to raise");
    TraceMessage(*msg);
    auto found = handlers.find(typeid(*msg));
    if (found == handlers.end()) return;
    Walk walk(found->second);
    HandlerList& list = walk.list();
    const uint64_t version = list.version;
    for (size_t i = 0; i < list.entries.size(); ++i) {
      // A copy: a handler may add to the list (which then fails below) and move it.
      Callback<const GameMessages::Message&> callback = list.entries[i].Delegate;
      // A handler whose object was destroyed without unsubscribing is skipped (the
      // callback checks its handle): calling it would touch freed memory.
      callback(*msg);
      if (list.version != version)
        throw engine::InvalidOperationException(engine::kCollectionModified);
    }
  } catch (const std::exception& e) {
    Log::Error("Exception while raising message " + (msg ? msg->ToString() : std::string()) + ": " +
               std::string(engine::TypeNameOf(typeid(e))) + ": " + e.what());
  } catch (...) {
    Log::Error("Exception while raising message " + (msg ? msg->ToString() : std::string()) +
               ": unknown: a handler threw a non-exception");
  }
}

void MessageRouter::Reset() { handlers.clear(); }

StepSequence MessageRouter::HandleNewSceneLoaded() { return StepSequence::WaitFrames(1); }

size_t MessageRouter::HandlerCountUntyped(std::type_index type) const {
  auto found = handlers.find(type);
  return found == handlers.end() ? 0 : found->second->entries.size();
}
