#pragma once
// GameUtils: the facade game code uses for router messages. Every operation resolves the
// router through the service registry on each call and forwards to it, so it always talks
// to the router of the current runtime. Without a registered router (the boot hook has not
// run) the operations throw engine::MissingReferenceException.
//
//   GameUtils::AddHandler(this, &SplashLoader::OnAppOpenAdMessage);
//   GameUtils::RaiseMessage(GameMessages::AppOpenAdMessage(GameMessages::AppOpenAdState::CLOSED));
//   GameUtils::AsObservable<GameMessages::InternetMessage>()
//       .Subscribe([this](const GameMessages::InternetMessage& m) { ... })
//       .AddTo(*this);

#include <functional>
#include <memory>
#include <utility>

#include "engine/core/runtime.h"
#include "engine/timing/disposable.h"
#include "engine/timing/stream.h"
#include "game/frame/callback.h"
#include "game/frame/game_messages.h"
#include "game/frame/message_router.h"

class GameUtils {
 public:
  GameUtils() = delete;

  static void RaiseMessage(const GameMessages::Message& msg);
  static void RaiseMessage(const GameMessages::Message* msg);

  template <class T>
  static void AddHandler(const Callback<const T&>& callback) {
    Router()->template AddHandler<T>(callback);
  }
  template <class C, class B, class T>
  static void AddHandler(C* target, void (B::*fn)(const T&)) {
    AddHandler<T>(Callback<const T&>(target, fn));
  }
  template <class T>
  static void RemoveHandler(const Callback<const T&>& callback) {
    Router()->template RemoveHandler<T>(callback);
  }
  template <class C, class B, class T>
  static void RemoveHandler(C* target, void (B::*fn)(const T&)) {
    RemoveHandler<T>(Callback<const T&>(target, fn));
  }

  // A stream of T messages: each subscription adds a router handler, and disposing it
  // removes that handler (a disposal during a delivery of T takes effect after it).
  template <class T>
  static engine::Stream<T> AsObservable() {
    return engine::Observable::Create<T>([](std::function<void(const T&)> observer) {
      Callback<const T&> callback = Callback<const T&>::FromFunction(std::move(observer));
      AddHandler<T>(callback);
      return engine::Disposable::Create([callback] {
        // A subscription disposed while its runtime is being torn down has nothing left
        // to unsubscribe from.
        if (engine::Runtime::CurrentOrNull()) RemoveHandler<T>(callback);
      });
    });
  }

 private:
  static std::shared_ptr<MessageRouter> Router();
};
