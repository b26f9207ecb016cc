/*
 * Looks the router up afresh for each raised message and hands the message on.
 */
#include "game/frame/game_utils.h"

#include "engine/core/object.h"
#include "engine/core/type_name.h"
#include "game/frame/service_factory.h"

std::shared_ptr<MessageRouter> GameUtils::Router() {
  std::shared_ptr<MessageRouter> router = ServiceFactory::Instance().Resolve<MessageRouter>();
  // Throwing here lets callers dereference the result unchecked.
  if (!router) throw engine::MissingReferenceException(engine::TypeName<MessageRouter>(), false);
  return router;
}

void GameUtils::RaiseMessage(const GameMessages::Message& msg) { Router()->RaiseMessage(msg); }

// A null msg is passed on; the router logs it.
void GameUtils::RaiseMessage(const GameMessages::Message* msg) { Router()->RaiseMessage(msg); }
