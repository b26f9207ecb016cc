#pragma once
// MessageRouter: the application frame's typed message channel. Handlers subscribe per
// message class; RaiseMessage delivers a message to the handlers of its exact run-time
// class, in subscription order (base classes are not consulted). A failing handler is
// caught and logged as an error ("Exception while raising message <type>: <Type: what>")
// and ends that one delivery; the router stays usable.
//
// Rules a caller must know:
// - Removing a handler from a class whose delivery is running takes effect when that
//   delivery (and every nested delivery of the same class) has finished; until then the
//   handler still hears the running delivery. Removing from any other class takes effect
//   at once, also from inside a handler.
// - A message raised from inside a handler is delivered completely before the outer
//   delivery goes on; each delivery keeps its own state.
// - Adding a handler for the message class being delivered, from inside one of its
//   handlers, ends the delivery with the logged failure.
// - Every scene unload empties the router (see ApplicationStart); subscribe again after
//   a scene change.
// - A handler whose object was destroyed without unsubscribing is skipped.
//
// Reached through ServiceFactory::Instance().Resolve<MessageRouter>() (or GameUtils).

#include <cstddef>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "game/frame/callback.h"
#include "game/frame/game_messages.h"
#include "game/frame/i_multi_scene_singleton.h"
#include "game/frame/message_handler.h"

class MessageRouter final : public IMultiSceneSingleton {
 public:
  MessageRouter() = default;
  MessageRouter(const MessageRouter&) = delete;
  MessageRouter& operator=(const MessageRouter&) = delete;

  // Subscribes `callback` to messages of class T. An equal callback (same object, same
  // function) already subscribed to T is not added again.
  template <class T>
  void AddHandler(const Callback<const T&>& callback) {
    static_assert(std::is_base_of_v<GameMessages::Message, T>, "T must be a router message");
    AddErased(typeid(T), Erase<T>(callback));
  }
  // AddHandler(this, &AppOpenAdManager::OnAppOpenAdMessage)
  template <class C, class B, class T>
  void AddHandler(C* target, void (B::*fn)(const T&)) {
    AddHandler<T>(Callback<const T&>(target, fn));
  }

  // Unsubscribes the callback equal to `callback` from T, now or, during a delivery,
  // after the delivery loop.
  template <class T>
  void RemoveHandler(const Callback<const T&>& callback) {
    static_assert(std::is_base_of_v<GameMessages::Message, T>, "T must be a router message");
    RemoveErased(typeid(T), callback.identity());
  }
  template <class C, class B, class T>
  void RemoveHandler(C* target, void (B::*fn)(const T&)) {
    RemoveHandler<T>(Callback<const T&>(target, fn));
  }

  void RaiseMessage(const GameMessages::Message& msg) { RaiseMessage(&msg); }
  // A null message is logged like a failing handler.
  void RaiseMessage(const GameMessages::Message* msg);

  // Drops every subscription of every message class.
  void Reset();

  // Waits one frame and ends; nothing else.
  StepSequence HandleNewSceneLoaded() override;

  // Subscriptions for T (tests, tools).
  template <class T>
  size_t HandlerCount() const {
    return HandlerCountUntyped(typeid(T));
  }

 private:
  // A list carries a version count so that a change during its walk is noticed, and
  // its own walk count and deferred removals so that nested deliveries (of this class or
  // another) never share state.
  struct HandlerList {
    std::vector<MessageHandler> entries;
    uint64_t version = 0;
    int walkers = 0;
    std::vector<CallbackIdentity> pendingRemovals;
  };
  class Walk;

  template <class T>
  static MessageHandler Erase(const Callback<const T&>& callback) {
    MessageHandler h;
    h.Target = callback.identity().targetRef();
    h.Delegate = Callback<const GameMessages::Message&>(
        callback.identity(),
        // The router looked the list up by the message's exact class, so it is a T.
        [callback](const GameMessages::Message& msg) { callback(static_cast<const T&>(msg)); });
    return h;
  }

  void AddErased(std::type_index type, MessageHandler handler);
  void RemoveErased(std::type_index type, const CallbackIdentity& callback);
  size_t HandlerCountUntyped(std::type_index type) const;

  // Lists are shared so that a delivery keeps walking its list even if Reset() drops it.
  std::unordered_map<std::type_index, std::shared_ptr<HandlerList>> handlers;
};
