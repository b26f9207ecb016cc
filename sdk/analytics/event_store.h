#pragma once
// EventStore: the analytics stand-in's local event store, a SQLite file in the data folder.
// Every analytics event, user property and attribution event is one row, written when it
// is logged (its own commit, so a crash loses nothing). Rows not yet accepted by a
// collector are "pending"; an upload marks them sent. The store is bounded: past its row
// limit the oldest sent rows go first, then (with a warning) the oldest pending ones.
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sdk {

struct StoredEvent {
  int64_t id = 0;
  int64_t timeMs = 0;  // wall clock, milliseconds since 1970
  std::string kind;    // "event", "user_property" or "attribution"
  std::string name;
  std::string params;  // a JSON object, parameters in the order they were given
  bool sent = false;
};

// One row as `parasite --analytics-log` prints it:
// "#12 2026-12-26 02:10:55 event win_level {"level":"12"} (sent)", local time.
std::string FormatEvent(const StoredEvent& e);

class EventStore {
 public:
  EventStore();
  ~EventStore();
  EventStore(const EventStore&) = delete;
  EventStore& operator=(const EventStore&) = delete;

  // Opens or creates the file (and its folders). A file that is no event store is moved
  // aside to <path>.damaged-<N> and a new one made. False: the store keeps rows in
  // memory for this run only (logged).
  bool Open(const std::string& path, size_t maxRows = 10000);
  bool IsOpen() const;

  // Appends a row; its id.
  int64_t Append(const std::string& kind, const std::string& name, const std::string& params,
                 int64_t timeMs);
  // The oldest pending rows, at most `limit`.
  std::vector<StoredEvent> Pending(size_t limit) const;
  void MarkSent(const std::vector<int64_t>& ids);
  // Every row, oldest first.
  std::vector<StoredEvent> All() const;
  size_t Count() const;
  size_t PendingCount() const;
  // Pending rows dropped because the store was full (this run).
  size_t dropped() const { return dropped_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  size_t dropped_ = 0;
};

}  // namespace sdk
