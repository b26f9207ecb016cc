#pragma once
// The messages of the application frame's router (connectivity notices, remote
// configuration readiness, app-open advert state). The router delivers a message to the
// handlers of its exact class only: a class derived from a message is a different message.

#include <cstdint>
#include <string>

namespace GameMessages {

enum class AnalyticsServiceAction : int32_t {
  None = 0,
  Initialized = 1,
  UpdateRemoteConfig = 2,
};

enum class AppOpenAdState : int32_t {
  NONE = 0,
  OPENING = 1,
  CLOSED = 2,
  TIME_OUT = 3,
};

const char* ToString(AnalyticsServiceAction action);
const char* ToString(AppOpenAdState state);

// Base of every router message. Its run-time class is what the router routes by.
class Message {
 public:
  virtual ~Message() = default;
  // Text form: the full type name ("GameMessages::InternetMessage").
  std::string ToString() const;
  // The message's fields as a JSON object text, for the run trace.
  virtual std::string TraceFields() const = 0;

 protected:
  Message() = default;
  Message(const Message&) = default;
  Message& operator=(const Message&) = default;
};

// Raised by the no-connection notice: false when it shows, true when it hides.
class InternetMessage : public Message {
 public:
  InternetMessage() = default;
  explicit InternetMessage(bool connected) : isConnected(connected) {}
  std::string TraceFields() const override;

  bool isConnected = true;
};

// Raised by the analytics manager, with Initialized once remote values have been fetched.
class AnalyticsServiceMessage : public Message {
 public:
  AnalyticsServiceMessage() = default;
  explicit AnalyticsServiceMessage(GameMessages::AnalyticsServiceAction action)
      : AnalyticsServiceMessageAction(action) {}
  std::string TraceFields() const override;

  GameMessages::AnalyticsServiceAction AnalyticsServiceMessageAction =
      GameMessages::AnalyticsServiceAction::None;
};

// Raised by the app-open advert component, with CLOSED when an advert is dismissed.
class AppOpenAdMessage : public Message {
 public:
  AppOpenAdMessage() = default;
  explicit AppOpenAdMessage(GameMessages::AppOpenAdState state) : AppOpenAdState(state) {}
  std::string TraceFields() const override;

  // Named like its type, as saved traces and the services expect; inside this class the
  // type is spelled GameMessages::AppOpenAdState.
  GameMessages::AppOpenAdState AppOpenAdState = GameMessages::AppOpenAdState::NONE;
};

}  // namespace GameMessages
