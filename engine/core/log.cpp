/*
 * Sends each log line to the console, an optional file and the listeners, in that order. The Log
 * functions and LogCapture both go through the current logger, so a capture sees what the free
 * functions write to it. The sinks are spdlog's single-threaded kind and the listener list has no
 * lock, so use of one Logger from several threads needs outside locking.
 */
#include "engine/core/log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <filesystem>
#include <utility>

#include "engine/core/runtime.h"

namespace engine {

std::string_view LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

namespace {
spdlog::level::level_enum ToSpd(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return spdlog::level::debug;
    case LogLevel::Info: return spdlog::level::info;
    case LogLevel::Warning: return spdlog::level::warn;
    case LogLevel::Error: return spdlog::level::err;
  }
  return spdlog::level::info;
}
}  // namespace

struct Logger::Impl {
  std::shared_ptr<spdlog::logger> console;
  std::shared_ptr<spdlog::logger> file;
  std::vector<std::pair<int, Listener>> listeners;
  int nextId = 1;
};

Logger::Logger() : impl_(std::make_unique<Impl>()) {
  auto sink = std::make_shared<spdlog::sinks::stderr_sink_st>();
  impl_->console = std::make_shared<spdlog::logger>("console", sink);
  impl_->console->set_pattern("[%l] %v");
  // An spdlog logger starts at info level; trace lets debug lines through, leaving debugEnabled_
  // in Write to decide.
  impl_->console->set_level(spdlog::level::trace);
}

Logger::~Logger() = default;

void Logger::Write(LogLevel level, std::string_view text) {
  if (level == LogLevel::Debug && !debugEnabled_) return;
  // The text is passed as an argument, not as the format string, so braces in a message print
  // unchanged.
  if (consoleEnabled_) impl_->console->log(ToSpd(level), "{}", text);
  if (impl_->file) {
    impl_->file->log(ToSpd(level), "{}", text);
    // Warnings and errors are flushed at once, so they do not wait in the buffer if the program
    // stops soon after.
    if (level >= LogLevel::Warning) impl_->file->flush();
  }
  if (!impl_->listeners.empty()) {
    std::string s(text);
    // Copy so a listener may add or remove listeners.
    auto listeners = impl_->listeners;
    // A listener removed by an earlier one still gets this line from the copy, and one added here
    // misses it.
    for (auto& [id, l] : listeners) l(level, s);
  }
}

bool Logger::OpenFile(const std::string& path, std::string* error) {
  try {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_st>(path, false);
    // If opening the sink throws, this assignment is not reached and a file opened earlier stays
    // in use.
    impl_->file = std::make_shared<spdlog::logger>("file", sink);
    impl_->file->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
    impl_->file->set_level(spdlog::level::trace);
    return true;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
}

void Logger::CloseFile() {
  if (impl_->file) impl_->file->flush();
  impl_->file.reset();
}

int Logger::AddListener(Listener listener) {
  // Ids count up and are not handed out again after removal, so a stale id removes nothing.
  int id = impl_->nextId++;
  impl_->listeners.emplace_back(id, std::move(listener));
  return id;
}

void Logger::RemoveListener(int id) {
  std::erase_if(impl_->listeners, [id](auto& p) { return p.first == id; });
}

namespace Log {
void Write(LogLevel level, std::string_view text) { CurrentLogger().Write(level, text); }
void Debug(std::string_view text) { Write(LogLevel::Debug, text); }
void Info(std::string_view text) { Write(LogLevel::Info, text); }
void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Error(std::string_view text) { Write(LogLevel::Error, text); }
}  // namespace Log

// The logger is remembered so that the destructor undoes the changes on the same one, even if the
// current logger differs by then. It must outlive the capture.
LogCapture::LogCapture(bool echoToConsole) : logger_(&CurrentLogger()) {
  previousConsole_ = logger_->ConsoleEnabled();
  id_ = logger_->AddListener([this](LogLevel l, const std::string& t) { entries_.push_back({l, t}); });
  if (!echoToConsole) logger_->SetConsoleEnabled(false);
}

LogCapture::~LogCapture() {
  logger_->RemoveListener(id_);
  // Restoring the saved value keeps the console quiet when an inner capture ends inside a quiet
  // outer one.
  logger_->SetConsoleEnabled(previousConsole_);
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
  for (auto& e : entries_)
    if (e.level == level && e.text == text) return true;
  return false;
}

// Looks at entries of every level; an empty text matches as soon as one entry exists.
bool LogCapture::ContainsSubstring(std::string_view text) const {
  for (auto& e : entries_)
    if (e.text.find(text) != std::string::npos) return true;
  return false;
}

size_t LogCapture::Count(LogLevel level) const {
  size_t n = 0;
  for (auto& e : entries_) n += e.level == level;
  return n;
}

}  // namespace engine
