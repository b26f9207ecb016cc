#pragma once
// MessageHandler: one router subscription. `Target` is the object the callback belongs to
// (empty for a free function); `Delegate` is the callback, taking the message.

#include "engine/core/object.h"
#include "game/frame/callback.h"
#include "game/frame/game_messages.h"

struct MessageHandler {
  engine::Ref<engine::Object> Target;
  Callback<const GameMessages::Message&> Delegate;
};
