/*
 * Hands trace records to a single writer kept per runtime, and formats values as JSON text for
 * those records. With no writer installed a record is dropped, so a caller can ask Enabled first
 * and skip building it.
 */
#include "engine/core/trace.h"

#include <cmath>
#include <cstdio>

#include "engine/core/runtime.h"

namespace engine::Trace {

namespace {
struct TraceState {
  std::function<void(const TraceRecord&)> writer;
  bool writing = false;
};
TraceState& State() { return Runtime::Current().Global<TraceState>(); }
}  // namespace

bool Enabled() {
  // Can be asked while no runtime is current; the answer is then false.
  Runtime* rt = Runtime::CurrentOrNull();
  return rt && static_cast<bool>(rt->Global<TraceState>().writer);
}

void SetWriter(std::function<void(const TraceRecord&)> writer) { State().writer = std::move(writer); }

void Write(TraceRecord record) {
  TraceState& s = State();
  if (!s.writer || s.writing) return;  // a writer that logs must not recurse
  s.writing = true;
  s.writer(record);
  s.writing = false;
}

std::string Quote(std::string_view text) {
  std::string out = "\"";
  // As unsigned char, UTF-8 bytes from 0x80 up do not compare below 0x20 and pass through
  // unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += char(c);
        }
    }
  }
  out += "\"";
  return out;
}

std::string Number(double v) {
  // JSON has no NaN or infinity.
  if (!std::isfinite(v)) return "null";
  // Whole numbers keep all their digits: 1234567 stays as it is, where %.6g would give
  // 1.23457e+06.
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

}  // namespace engine::Trace
