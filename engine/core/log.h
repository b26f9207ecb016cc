#pragma once
// The engine log: information, warning and error (plus debug, off unless switched on).
// Lines go to the console, to the log file when one is open, and to every listener (the
// headless trace, tests' LogCapture). The free functions log into the current runtime's
// logger; with no runtime they write to stderr.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel : int32_t { Debug = 0, Info = 1, Warning = 2, Error = 3 };

std::string_view LogLevelName(LogLevel level);

struct LogEntry {
  LogLevel level;
  std::string text;
};

class Logger {
 public:
  using Listener = std::function<void(LogLevel, const std::string&)>;

  Logger();
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  void Write(LogLevel level, std::string_view text);

  void SetDebugEnabled(bool on) { debugEnabled_ = on; }
  bool DebugEnabled() const { return debugEnabled_; }
  void SetConsoleEnabled(bool on) { consoleEnabled_ = on; }
  bool ConsoleEnabled() const { return consoleEnabled_; }
  // Appends to the file (creating folders as needed). False with the reason in `error`.
  bool OpenFile(const std::string& path, std::string* error = nullptr);
  void CloseFile();

  // Listeners are called in the order they were added; the id removes one.
  int AddListener(Listener listener);
  void RemoveListener(int id);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool debugEnabled_ = false;
  bool consoleEnabled_ = true;
};

namespace Log {
void Debug(std::string_view text);
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(LogLevel level, std::string_view text);
}  // namespace Log

// The current runtime's logger, or a process-wide fallback when no runtime exists.
Logger& CurrentLogger();

// Collects every line written while it lives (and keeps the console quiet unless asked),
// so tests can check exact texts.
class LogCapture {
 public:
  explicit LogCapture(bool echoToConsole = false);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogEntry>& Entries() const { return entries_; }
  bool Contains(LogLevel level, std::string_view text) const;
  bool ContainsSubstring(std::string_view text) const;
  size_t Count(LogLevel level) const;
  void Clear() { entries_.clear(); }

 private:
  Logger* logger_;
  int id_;
  bool previousConsole_;
  std::vector<LogEntry> entries_;
};

}  // namespace engine
