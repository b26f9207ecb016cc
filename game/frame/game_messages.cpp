/*
 * Turns router messages and their enum values into text for the run trace. The router writes
 * ToString as the record's type and TraceFields, hand-built JSON, as its fields.
 */
#include "game/frame/game_messages.h"

#include "engine/core/trace.h"
#include "engine/core/type_name.h"

namespace GameMessages {

const char* ToString(AnalyticsServiceAction action) {
  switch (action) {
    case AnalyticsServiceAction::None:
      return "None";
    case AnalyticsServiceAction::Initialized:
      return "Initialized";
    case AnalyticsServiceAction::UpdateRemoteConfig:
      return "UpdateRemoteConfig";
  }
  // Reached by a value outside the enumerators, such as a cast integer.
  return "?";
}

const char* ToString(AppOpenAdState state) {
  switch (state) {
    case AppOpenAdState::NONE:
      return "NONE";
    case AppOpenAdState::OPENING:
      return "OPENING";
    case AppOpenAdState::CLOSED:
      return "CLOSED";
    case AppOpenAdState::TIME_OUT:
      return "TIME_OUT";
  }
  return "?";
}

// typeid on a polymorphic object yields the derived class, so this one non-virtual function serves
// every message class.
std::string Message::ToString() const { return std::string(engine::TypeNameOf(typeid(*this))); }

std::string InternetMessage::TraceFields() const {
  return "{\"isConnected\":" + engine::Trace::Bool(isConnected) + "}";
}

std::string AnalyticsServiceMessage::TraceFields() const {
  // The qualifier is needed: inside the class, Message::ToString hides the namespace overloads.
  return "{\"AnalyticsServiceMessageAction\":" +
         engine::Trace::Quote(GameMessages::ToString(AnalyticsServiceMessageAction)) + "}";
}

std::string AppOpenAdMessage::TraceFields() const {
  return "{\"AppOpenAdState\":" + engine::Trace::Quote(GameMessages::ToString(AppOpenAdState)) +
         "}";
}

}  // namespace GameMessages
