/*
 * Turns engine trace records, log messages and scene events into a file with one JSON object per
 * line. The log and scene callbacks never touch the stream; they raise trace records themselves,
 * so every line passes through the one writer that is installed at the start and removed at the
 * end.
 */
#include "app/trace_file.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/scene/scene_manager.h"

namespace app {

TraceFile::~TraceFile() {
  // The writer captures this object, so it must be removed before the stream is destroyed.
  if (routed_) engine::Trace::SetWriter(nullptr);
}

bool TraceFile::Start(const std::string& path, engine::Runtime& rt, std::string& error) {
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) {
    error = "could not write the trace file '" + path + "'";
    return false;
  }
  path_ = path;
  routed_ = true;
  engine::Trace::SetWriter([this](const engine::TraceRecord& r) { Write(r); });
  rt.logger().AddListener([](engine::LogLevel level, const std::string& text) {
    engine::Trace::Write({"log",
                          {{"level", engine::Trace::Quote(engine::LogLevelName(level))},
                           {"text", engine::Trace::Quote(text)}}});
  });
  rt.scenes().onSceneEvent = [](const std::string& event, const std::string& name) {
    engine::Trace::Write(
        {"scene", {{"event", engine::Trace::Quote(event)}, {"name", engine::Trace::Quote(name)}}});
  };
  return true;
}

// Frame, game time, kind, then the record's fields.
void TraceFile::Write(const engine::TraceRecord& r) {
  engine::Runtime& rt = engine::Runtime::Current();
  std::string line = "{\"frame\":" + std::to_string(rt.time().frameCount) + ",\"t\":" +
                     engine::Trace::Number(engine::TicksToSeconds(rt.time().gameTicks)) +
                     ",\"kind\":" + engine::Trace::Quote(r.kind);
  // Values are pasted in unquoted, so a record must carry finished JSON; text goes through Quote
  // first.
  for (auto& [k, v] : r.fields) line += "," + engine::Trace::Quote(k) + ":" + v;
  line += "}\n";
  out_ << line;
  ++count_;
}

bool TraceFile::Finish(std::string& error) {
  if (routed_) engine::Trace::SetWriter(nullptr);
  routed_ = false;
  if (!out_.is_open()) return true;
  // Closing flushes what is still buffered, and stream errors stick, so one check here also
  // catches earlier failed writes.
  out_.close();
  if (out_.fail()) {
    error = "could not write the trace file '" + path_ + "'";
    return false;
  }
  return true;
}

}  // namespace app
