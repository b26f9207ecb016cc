#pragma once
// The run's trace (--trace FILE): engine trace records, log lines and scene events as
// JSON Lines (docs/trace.md).

#include <cstddef>
#include <fstream>
#include <string>

namespace engine {
class Runtime;
struct TraceRecord;
}  // namespace engine

namespace app {

class TraceFile {
 public:
  ~TraceFile();
  // Opens the file and routes the runtime's trace, log and scene events to it.
  bool Start(const std::string& path, engine::Runtime& rt, std::string& error);
  // Stops routing and closes the file; false when any of it could not be written.
  bool Finish(std::string& error);
  size_t count() const { return count_; }

 private:
  void Write(const engine::TraceRecord& r);

  std::ofstream out_;
  std::string path_;
  size_t count_ = 0;
  bool routed_ = false;
};

}  // namespace app
