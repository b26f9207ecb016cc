#pragma once
// The run trace: a stream of records (event-bus topics, framework messages, log lines,
// scene events) that a headless run writes as JSON Lines. The engine and the game only
// report; the runner decides where records go. Values are JSON texts already, so this
// header needs no JSON library.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

struct TraceRecord {
  std::string kind;  // "topic", "message", "log", "scene"
  std::vector<std::pair<std::string, std::string>> fields;  // key, JSON text
};

namespace Trace {
// True when a writer is installed on the current runtime.
bool Enabled();
void SetWriter(std::function<void(const TraceRecord&)> writer);
void Write(TraceRecord record);
// JSON text of a string / number / bool.
std::string Quote(std::string_view text);
std::string Number(double value);
inline std::string Bool(bool b) { return b ? "true" : "false"; }
}  // namespace Trace

}  // namespace engine
