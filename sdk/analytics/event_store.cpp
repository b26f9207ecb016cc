/*
 * Keeps analytics events as rows in an SQLite database, in memory when the file cannot be used.
 * Append inserts a row and trims the store to its limit; Pending hands out the oldest unsent rows,
 * and MarkSent flags rows by id, which makes them the first to be trimmed. Open sets the limit and
 * the starting row count that Append then keeps up to date, so code that adds or deletes rows must
 * keep that count in step with the table.
 */
#include "sdk/analytics/event_store.h"

#include <sqlite3.h>

#include <ctime>
#include <filesystem>

#include "engine/core/log.h"

namespace sdk {

namespace {
const char* kSchema =
    "CREATE TABLE IF NOT EXISTS events ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " time_ms INTEGER NOT NULL,"
    " kind TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " params TEXT NOT NULL,"
    " sent INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS events_pending ON events(sent, id);";

// One prepared statement, finalised when it goes out of scope.
class Statement {
 public:
  // A failed prepare leaves a null statement, which operator bool reports; finalising null does
  // nothing.
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }
  void Bind(int i, int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
  // Parameters count from 1, while the columns read in Row count from 0. SQLITE_TRANSIENT makes
  // SQLite copy the text, so the string need not outlive the call.
  void Bind(int i, const std::string& v) {
    sqlite3_bind_text(stmt_, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
  }
  int Step() { return sqlite3_step(stmt_); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

std::string Text(sqlite3_stmt* s, int col) {
  // The text is fetched before its byte count, as the fetch may convert the value and change its
  // size. A NULL column becomes an empty string.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
  return p ? std::string(p, size_t(sqlite3_column_bytes(s, col))) : std::string();
}

StoredEvent Row(sqlite3_stmt* s) {
  StoredEvent e;
  e.id = sqlite3_column_int64(s, 0);
  e.timeMs = sqlite3_column_int64(s, 1);
  e.kind = Text(s, 2);
  e.name = Text(s, 3);
  e.params = Text(s, 4);
  e.sent = sqlite3_column_int64(s, 5) != 0;
  return e;
}

// The database at `path` with the events table ready, or nullptr.
sqlite3* OpenDatabase(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, and it has to be closed too.
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 1000);
  // As the preferences: a committed row survives the game being killed; only a power cut
  // can take the last ones.
  sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr, nullptr,
               nullptr);
  // sqlite3_open does not read the file yet, so a file that is no database only shows up once
  // these statements run.
  if (sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, "SELECT count(*) FROM events", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}
}  // namespace

std::string FormatEvent(const StoredEvent& e) {
  // Drops the milliseconds: 1999 ms prints as second 1.
  const std::time_t t = std::time_t(e.timeMs / 1000);
  std::tm local{};
  localtime_r(&t, &local);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  return "#" + std::to_string(e.id) + " " + when + " " + e.kind + " " + e.name + " " + e.params +
         (e.sent ? " (sent)" : " (pending)");
}

struct EventStore::Impl {
  sqlite3* db = nullptr;
  bool onDisk = false;
  size_t maxRows = 10000;
  size_t rows = 0;  // kept so an append needs no count
  ~Impl() { sqlite3_close(db); }
};

EventStore::EventStore() : impl_(std::make_unique<Impl>()) {}
EventStore::~EventStore() = default;

bool EventStore::Open(const std::string& path, size_t maxRows) {
  sqlite3_close(impl_->db);
  impl_->db = nullptr;
  impl_->onDisk = false;
  // A limit of at least 1 keeps the trimming in Append from removing the row just added.
  impl_->maxRows = maxRows < 1 ? 1 : maxRows;
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  impl_->db = OpenDatabase(path);
  // Without a file at the path there is nothing to move aside, and the in-memory store below takes
  // over.
  if (!impl_->db && fs::exists(path, ec)) {
    // Not ours to overwrite: kept aside for whoever wants to look at it.
    std::string aside;
    for (int n = 1; n < 1000; ++n) {
      aside = path + ".damaged-" + std::to_string(n);
      if (!fs::exists(aside, ec)) break;
    }
    fs::rename(path, aside, ec);
    engine::Log::Error("Analytics: the event store " + path + " could not be read; moved to " +
                       aside + " and started a new one");
    // Tried again only when the rename worked, as otherwise the same unreadable file would still
    // be in place.
    if (!ec) impl_->db = OpenDatabase(path);
  }
  if (impl_->db) {
    impl_->onDisk = true;
    impl_->rows = Count();
    return true;
  }
  engine::Log::Error("Analytics: cannot use the event store " + path +
                     "; events are kept in memory for this run");
  impl_->db = OpenDatabase(":memory:");
  impl_->rows = 0;
  return false;
}

bool EventStore::IsOpen() const { return impl_->onDisk; }

int64_t EventStore::Append(const std::string& kind, const std::string& name,
                           const std::string& params, int64_t timeMs) {
  // Without an earlier Open the rows go to memory, and IsOpen stays false.
  if (!impl_->db) impl_->db = OpenDatabase(":memory:");
  sqlite3* db = impl_->db;
  Statement add(db, "INSERT INTO events(time_ms, kind, name, params) VALUES(?,?,?,?)");
  if (!add) return 0;
  add.Bind(1, timeMs);
  add.Bind(2, kind);
  add.Bind(3, name);
  add.Bind(4, params);
  if (add.Step() != SQLITE_DONE) {
    engine::Log::Error(std::string("Analytics: could not store the event ") + name + ": " +
                       sqlite3_errmsg(db));
    return 0;
  }
  const int64_t id = sqlite3_last_insert_rowid(db);
  // With a limit of 10000, a store reopened with 10050 rows has 10051 after this insert, so 51
  // must go: if 30 rows are marked sent, those leave first and the other 21 are the oldest pending
  // ones.
  if (++impl_->rows > impl_->maxRows) {
    int64_t over = int64_t(impl_->rows - impl_->maxRows);
    Statement dropSent(
        db,
        "DELETE FROM events WHERE id IN (SELECT id FROM events WHERE sent=1 ORDER BY id LIMIT ?)");
    dropSent.Bind(1, over);
    dropSent.Step();
    over -= sqlite3_changes(db);
    impl_->rows -= size_t(sqlite3_changes(db));
    if (over > 0) {
      // The sent rows have run out by now, so the oldest rows left are pending ones and the query
      // needs no filter on sent.
      Statement dropPending(
          db, "DELETE FROM events WHERE id IN (SELECT id FROM events ORDER BY id LIMIT ?)");
      dropPending.Bind(1, over);
      dropPending.Step();
      const int gone = sqlite3_changes(db);
      impl_->rows -= size_t(gone);
      // Said once, then every thousandth loss, so a full store does not flood the log.
      if (dropped_ / 1000 != (dropped_ + size_t(gone)) / 1000 || dropped_ == 0)
        engine::Log::Warning("Analytics: the event store is full (" +
                             std::to_string(impl_->maxRows) +
                             " rows); dropping the oldest unsent "
                             "events (" +
                             std::to_string(dropped_ + size_t(gone)) + " so far this run)");
      dropped_ += size_t(gone);
    }
  }
  return id;
}

std::vector<StoredEvent> EventStore::Pending(size_t limit) const {
  std::vector<StoredEvent> out;
  if (!impl_->db) return out;
  Statement q(impl_->db,
              "SELECT id, time_ms, kind, name, params, sent FROM events WHERE sent=0 ORDER BY id "
              "LIMIT ?");
  q.Bind(1, int64_t(limit));
  while (q && q.Step() == SQLITE_ROW) out.push_back(Row(q.get()));
  return out;
}

void EventStore::MarkSent(const std::vector<int64_t>& ids) {
  if (!impl_->db || ids.empty()) return;
  // One transaction around the batch costs a single commit instead of one per id.
  sqlite3_exec(impl_->db, "BEGIN", nullptr, nullptr, nullptr);
  Statement mark(impl_->db, "UPDATE events SET sent=1 WHERE id=?");
  for (int64_t id : ids) {
    // A statement that has been stepped refuses new bindings until it is reset; on the first pass
    // the reset changes nothing.
    sqlite3_reset(mark.get());
    mark.Bind(1, id);
    mark.Step();
  }
  sqlite3_exec(impl_->db, "COMMIT", nullptr, nullptr, nullptr);
}

std::vector<StoredEvent> EventStore::All() const {
  std::vector<StoredEvent> out;
  if (!impl_->db) return out;
  Statement q(impl_->db, "SELECT id, time_ms, kind, name, params, sent FROM events ORDER BY id");
  while (q && q.Step() == SQLITE_ROW) out.push_back(Row(q.get()));
  return out;
}

namespace {
// A null database or a failed query counts as 0, the same answer as an empty table.
size_t CountOf(sqlite3* db, const char* sql) {
  if (!db) return 0;
  Statement q(db, sql);
  return q && q.Step() == SQLITE_ROW ? size_t(sqlite3_column_int64(q.get(), 0)) : 0;
}
}  // namespace

size_t EventStore::Count() const { return CountOf(impl_->db, "SELECT count(*) FROM events"); }
size_t EventStore::PendingCount() const {
  return CountOf(impl_->db, "SELECT count(*) FROM events WHERE sent=0");
}

}  // namespace sdk
