/*
 * Keeps a set of subscribers per topic and calls them in order when the topic is published,
 * tracing the publication first if tracing is on. Subscribing, unsubscribing and delivering all
 * reach the set through the same lookup, which creates it when needed. ObserverSet raises its
 * version on each real change, and Deliver compares versions to notice a callback that altered the
 * set it is walking.
 */
#include "game/core/observer.h"

#include <cstdint>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/type_name.h"
#include "game/core/enemy_dead_data.h"

using engine::Trace::Number;
using engine::Trace::Quote;

// ---- ObserverSet ------------------------------------------------------------------------

bool ObserverSet::Add(const CallBackObserver& callback) {
  // A refused duplicate leaves the version alone, so adding an existing callback again during a
  // delivery does not stop that delivery.
  if (Contains(callback)) return false;
  callbacks_.push_back(callback);
  ++version_;
  return true;
}

bool ObserverSet::Remove(const CallBackObserver& callback) {
  for (auto it = callbacks_.begin(); it != callbacks_.end(); ++it)
    if (*it == callback) {
      // Erasing keeps the others in subscription order. Returning at once is enough, since Add
      // admits no equal callbacks, and it avoids stepping an iterator that erase has invalidated.
      callbacks_.erase(it);
      ++version_;
      return true;
    }
  return false;
}

bool ObserverSet::Contains(const CallBackObserver& callback) const {
  for (const CallBackObserver& c : callbacks_)
    if (c == callback) return true;
  return false;
}

// ---- Observer ---------------------------------------------------------------------------

ObserverSet& Observer::CreateListObserverForTopic(const std::string& topicName) {
  // Node-based map: a set stays where it is while other topics are added.
  return dictObserver[topicName];
}

bool Observer::HasTopic(const std::string& topicName) const {
  // Uses find, not operator[], so that asking about a topic does not create it.
  return dictObserver.find(topicName) != dictObserver.end();
}

void Observer::AddObserver(const std::string& topicName, const CallBackObserver& callbackObserver) {
  CreateListObserverForTopic(topicName).Add(callbackObserver);
}

void Observer::RemoveObserver(const std::string& topicName,
                              const CallBackObserver& callbackObserver) {
  // For a topic not named before, this leaves an empty set behind and removes nothing.
  CreateListObserverForTopic(topicName).Remove(callbackObserver);
}

void Observer::Notify(const std::string& topicName) {
  // Written before delivery, so the record precedes those of nested publications and exists even
  // if a callback throws.
  if (engine::Trace::Enabled()) TraceTopic(topicName, "null");
  Deliver(topicName, std::any());
}

void Observer::Deliver(const std::string& topicName, const std::any& data) {
  ObserverSet& set = CreateListObserverForTopic(topicName);
  const uint64_t version = set.version();
  for (size_t i = 0; i < set.Count(); ++i) {
    // A copy: the callback may change the set (which then fails below).
    CallBackObserver callback = set.At(i);
    // A subscriber destroyed without unsubscribing is skipped (the callback checks its
    // handle): calling it would touch freed memory.
    callback(data);
    // Checked after each callback, the last included, before the next index is read. If three
    // callbacks were added (version 3) and the first removes itself, the version becomes 4 and the
    // second is not called.
    if (set.version() != version)
      throw engine::InvalidOperationException(engine::kCollectionModified);
  }
}

void Observer::TraceTopic(const std::string& topicName, const std::string& payload) {
  engine::Trace::Write(
      engine::TraceRecord{"topic", {{"name", Quote(topicName)}, {"payload", payload}}});
}

std::string Observer::ObjectSummary(const engine::Object* object) {
  return object ? Quote(object->ToString()) : "null";
}

std::string Observer::BoxedSummary(const std::any& boxed) {
  if (!boxed.has_value()) return "null";
  // The pointer form of any_cast gives null instead of throwing, and matches the exact type only:
  // a short is not widened to int32_t but falls through to the type name at the end.
  if (auto* b = std::any_cast<bool>(&boxed)) return engine::Trace::Bool(*b);
  if (auto* i = std::any_cast<int32_t>(&boxed)) return Number(*i);
  if (auto* u = std::any_cast<uint32_t>(&boxed)) return Number(*u);
  // Passing through double is exact up to 2^53 in size; this affects the trace text, not the
  // payload delivered.
  if (auto* l = std::any_cast<int64_t>(&boxed)) return Number(double(*l));
  if (auto* f = std::any_cast<float>(&boxed)) return Number(*f);
  if (auto* d = std::any_cast<double>(&boxed)) return Number(*d);
  if (auto* s = std::any_cast<std::string>(&boxed)) return Quote(*s);
  if (auto* e = std::any_cast<EnemyDeadData>(&boxed)) return e->ToJson();
  if (auto* v = std::any_cast<engine::Vector3>(&boxed))
    return "[" + Number(v->x) + "," + Number(v->y) + "," + Number(v->z) + "]";
  if (boxed.type() == typeid(std::nullptr_t)) return "null";
  // Other types are traced by name alone, so a new payload type needs a case above only if its
  // contents should show in the trace.
  return Quote(engine::TypeNameOf(boxed.type()));
}
