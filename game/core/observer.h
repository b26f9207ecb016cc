#pragma once
// Observer: the gameplay event bus. A publisher names a topic (an ObserverName constant)
// with an optional payload, and every callback subscribed to that topic runs at once,
// inside the publisher's call, before Notify returns.
//
//   Observer& bus = Observer::Instance();
//   bus.AddObserver(ObserverName::ENEMY_DIE, CallBackObserver(this, &MapManager::OnEnemyDie));
//   bus.Notify(ObserverName::ENEMY_DIE, EnemyDeadData{gold, position});
//
//   void MapManager::OnEnemyDie(const std::any& data) {
//     const auto& dead = std::any_cast<const EnemyDeadData&>(data);
//   }
//
// Rules a caller must know:
// - Payloads arrive boxed in std::any, as the type the publisher passed (a string literal
//   arrives as std::string). A topic published without a payload delivers an empty any.
// - Nothing is caught: a failing callback's exception leaves Notify and reaches the
//   publisher, and the callbacks after it are not called.
// - Adding or removing a subscriber of the topic being delivered, from inside one of its
//   callbacks, makes the delivery throw engine::InvalidOperationException at its next step.
//   Other topics may change freely, and a callback may publish (a nested delivery runs to
//   completion first).
// - Subscribe at creation or on the first frame and unsubscribe when destroyed, building
//   the callback afresh each time; equal callbacks (same object, same handler) make that
//   work. A callback whose object was destroyed without unsubscribing is skipped.
// - The bus lives as long as the runtime; scene changes do not clear it.

#include <any>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/trace.h"
#include "game/frame/callback.h"
#include "game/frame/sablet_singleton.h"

using CallBackObserver = Callback<const std::any&>;

namespace observer_detail {
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<engine::Ref<T>> : std::true_type {};
}  // namespace observer_detail

// The subscribers of one topic: each callback at most once, in subscription order. A
// version count tells a running delivery that the set changed.
class ObserverSet {
 public:
  // False when an equal callback is already in the set.
  bool Add(const CallBackObserver& callback);
  // False when no equal callback was in the set.
  bool Remove(const CallBackObserver& callback);
  bool Contains(const CallBackObserver& callback) const;
  size_t Count() const { return callbacks_.size(); }
  const CallBackObserver& At(size_t i) const { return callbacks_[i]; }
  uint64_t version() const { return version_; }

 private:
  std::vector<CallBackObserver> callbacks_;
  uint64_t version_ = 0;
};

class Observer : public SabletBase::DesignPattern::Singleton<Observer> {
 public:
  void AddObserver(const std::string& topicName, const CallBackObserver& callbackObserver);
  void RemoveObserver(const std::string& topicName, const CallBackObserver& callbackObserver);

  // Calls every callback of the topic with an empty payload.
  void Notify(const std::string& topicName);
  // Calls every callback of the topic with `Data`, boxed.
  template <class T>
  void Notify(const std::string& topicName, T Data) {
    std::any boxed = Box(std::move(Data));
    if (engine::Trace::Enabled()) TraceTopic(topicName, Summary<T>(boxed));
    Deliver(topicName, boxed);
  }

  // The topic's set, made empty first for a topic named for the first time. Every
  // operation above goes through here, so naming a topic anywhere registers it.
  ObserverSet& CreateListObserverForTopic(const std::string& topicName);

  // True once the topic has been named (tests, tools).
  bool HasTopic(const std::string& topicName) const;

 private:
  template <class T>
  static std::any Box(T data) {
    if constexpr (std::is_same_v<T, std::any>) {
      return data;
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
      return std::any(std::string(data ? data : ""));
    } else {
      return std::any(std::move(data));
    }
  }

  // The payload as JSON text for the trace: engine objects (by pointer or handle) as
  // their text form; everything else by its boxed value.
  template <class T>
  static std::string Summary(const std::any& boxed) {
    if constexpr (std::is_pointer_v<T> &&
                  std::is_base_of_v<engine::Object, std::remove_cv_t<std::remove_pointer_t<T>>>) {
      T p = std::any_cast<T>(boxed);
      return ObjectSummary(p);
    } else if constexpr (observer_detail::IsRef<T>::value) {
      return ObjectSummary(std::any_cast<const T&>(boxed).get());
    } else {
      return BoxedSummary(boxed);
    }
  }
  static std::string ObjectSummary(const engine::Object* object);
  static std::string BoxedSummary(const std::any& boxed);

  void TraceTopic(const std::string& topicName, const std::string& payload);
  void Deliver(const std::string& topicName, const std::any& data);

  std::unordered_map<std::string, ObserverSet> dictObserver;
};
