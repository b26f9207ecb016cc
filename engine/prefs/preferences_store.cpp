#include "engine/prefs/preferences_store.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <variant>

#include "engine/core/log.h"

namespace engine {

static_assert(sizeof(int) == sizeof(int32_t), "preferences store ints as 32-bit values");

namespace {

namespace fs = std::filesystem;

// Values of the `type` column. Files on players' devices hold these: never renumber.
constexpr int64_t kTypeInt = 1;
constexpr int64_t kTypeFloat = 2;
constexpr int64_t kTypeString = 3;

using Value = std::variant<int32_t, float, std::string>;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, type INTEGER NOT NULL, value)";
constexpr const char* kUpsert =
    "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM prefs";

// Companion files SQLite keeps next to a database; they travel with it when it is moved.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// Keys may hold any bytes; log lines must stay one readable line.
std::string Printable(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Binds a byte string with its explicit length. Text keeps the file readable in the sqlite3
// shell; anything holding NUL goes in as a blob, because SQLite's text handling does not
// promise to keep embedded NULs. The choice depends only on the bytes, so a key always
// lands in the same form and matches itself.
int BindBytes(sqlite3_stmt* stmt, int index, std::string_view bytes) {
  auto size = static_cast<sqlite3_uint64>(bytes.size());
  if (bytes.find('\0') != std::string_view::npos)
    return sqlite3_bind_blob64(stmt, index, bytes.data(), size, SQLITE_TRANSIENT);
  return sqlite3_bind_text64(stmt, index, bytes.data(), size, SQLITE_TRANSIENT, SQLITE_UTF8);
}

// The bytes of a text or blob column, whichever form it was stored in.
std::string ColumnBytes(sqlite3_stmt* stmt, int column) {
  const void* data = sqlite3_column_blob(stmt, column);
  int size = sqlite3_column_bytes(stmt, column);
  if (data == nullptr || size <= 0) return {};
  return std::string(static_cast<const char*>(data), static_cast<size_t>(size));
}

bool IsDamage(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool PathTaken(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

// Renames `path` and its companions to the first free `<path>.damaged-<N>`.
bool MoveAside(const std::string& path, std::string* aside, std::string* error) {
  std::string target;
  for (int n = 1;; ++n) {
    if (n > 9999) {
      *error = "every name up to '" + path + ".damaged-9999' is taken";
      return false;
    }
    target = path + ".damaged-" + std::to_string(n);
    bool taken = PathTaken(target);
    for (const char* suffix : kCompanions) taken = taken || PathTaken(target + suffix);
    if (!taken) break;
  }
  std::error_code ec;
  fs::rename(path, target, ec);
  if (ec) {
    *error = "renaming it to '" + target + "' failed: " + ec.message();
    return false;
  }
  *aside = target;
  // A stale -wal left beside the fresh database would be replayed into it, so a companion
  // that cannot be moved stops the fresh start.
  for (const char* suffix : kCompanions) {
    if (!PathTaken(path + suffix)) continue;
    fs::rename(path + suffix, target + suffix, ec);
    if (ec) {
      *error = "moved it to '" + target + "' but renaming '" + path + suffix +
               "' failed: " + ec.message();
      return false;
    }
  }
  return true;
}

}  // namespace

struct PreferencesStore::Impl {
  enum class OpenResult { Ok, Damaged, Failed };

  std::string path;  // as the caller gave it, for messages
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* removeAll = nullptr;
  std::unordered_map<std::string, Value> cache;
  // Set when a write did not reach the database: the cache is then the truth, and Save()
  // (or Close()) rewrites the whole table from it.
  bool needsRewrite = false;
  // Open groups (BeginGroup); `inTransaction` when the outermost one began a transaction,
  // `saveAfterGroup` when Save() was asked for inside it.
  int groupDepth = 0;
  bool inTransaction = false;
  bool saveAfterGroup = false;

  ~Impl() { CloseDb(); }

  std::string Error() const { return db ? OneLine(sqlite3_errmsg(db)) : "no database"; }

  void CloseDb() {
    for (sqlite3_stmt** stmt : {&upsert, &remove, &removeAll}) {
      sqlite3_finalize(*stmt);
      *stmt = nullptr;
    }
    if (db == nullptr) return;
    if (sqlite3_close(db) != SQLITE_OK) {
      Log::Warning("Preferences: closing '" + path + "' reported: " + Error());
      sqlite3_close_v2(db);
    }
    db = nullptr;
  }

  // Runs a statement that returns no rows; resets it for the next use. False with the
  // reason in `error`.
  bool Run(sqlite3_stmt* stmt, std::string* error) {
    int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) *error = Error();
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE;
  }

  bool Exec(const char* sql, std::string* error) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    *error = Error();
    return false;
  }

  bool WriteEntry(const std::string& key, const Value& value, std::string* error) {
    int rc = BindBytes(upsert, 1, key);
    if (rc == SQLITE_OK) {
      if (auto* i = std::get_if<int32_t>(&value)) {
        rc = sqlite3_bind_int64(upsert, 2, kTypeInt);
        if (rc == SQLITE_OK) rc = sqlite3_bind_int(upsert, 3, *i);
      } else if (auto* f = std::get_if<float>(&value)) {
        // Every float is exactly a double; SQLite turns NaN into NULL, read back as NaN.
        rc = sqlite3_bind_int64(upsert, 2, kTypeFloat);
        if (rc == SQLITE_OK) rc = sqlite3_bind_double(upsert, 3, static_cast<double>(*f));
      } else {
        rc = sqlite3_bind_int64(upsert, 2, kTypeString);
        if (rc == SQLITE_OK) rc = BindBytes(upsert, 3, std::get<std::string>(value));
      }
    }
    if (rc != SQLITE_OK) {
      *error = Error();
      sqlite3_reset(upsert);
      sqlite3_clear_bindings(upsert);
      return false;
    }
    return Run(upsert, error);
  }

  void ReportWriteFailure(const std::string& what, const std::string& error) {
    needsRewrite = true;
    Log::Error("Preferences: could not " + what + " in '" + path + "' (" + error +
               "); the game keeps the change for this session and retries on save");
  }

  void Put(const std::string& key, Value value) {
    // The cache first: the running game sees the new value even if the disk refuses it.
    auto& slot = cache[key];
    slot = std::move(value);
    if (db == nullptr) return;
    std::string error;
    if (!WriteEntry(key, slot, &error))
      ReportWriteFailure("save key '" + Printable(key) + "'", error);
  }

  // Replaces the table with the cache in one transaction, after earlier writes failed.
  bool Rewrite() {
    std::string error;
    bool ok = Exec("BEGIN IMMEDIATE", &error);
    if (ok) {
      ok = Run(removeAll, &error);
      for (auto it = cache.begin(); ok && it != cache.end(); ++it)
        ok = WriteEntry(it->first, it->second, &error);
      if (ok) ok = Exec("COMMIT", &error);
      if (!ok) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    if (!ok) {
      Log::Error("Preferences: could not save " + std::to_string(cache.size()) + " keys to '" +
                 path + "' (" + error + "); changes since the last failure may be lost on exit");
      return false;
    }
    needsRewrite = false;
    return true;
  }

  OpenResult Classify(int rc) const {
    return IsDamage(rc) ? OpenResult::Damaged : OpenResult::Failed;
  }

  // Reads every row into the cache. Rows that do not make sense are skipped, with a warning.
  OpenResult Load(std::string* reason) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &stmt, nullptr);
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
      if ((rc = sqlite3_step(stmt)) != SQLITE_ROW) break;
      std::string key = ColumnBytes(stmt, 0);
      int64_t type = sqlite3_column_int64(stmt, 1);
      int valueType = sqlite3_column_type(stmt, 2);
      bool numeric = valueType == SQLITE_INTEGER || valueType == SQLITE_FLOAT;
      bool good = sqlite3_column_type(stmt, 0) != SQLITE_NULL &&
                  sqlite3_column_type(stmt, 1) == SQLITE_INTEGER;
      if (good && type == kTypeInt && valueType == SQLITE_INTEGER) {
        int64_t v = sqlite3_column_int64(stmt, 2);
        good = v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
        if (good) cache[key] = static_cast<int32_t>(v);
      } else if (good && type == kTypeFloat && (numeric || valueType == SQLITE_NULL)) {
        cache[key] = valueType == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN()
                                              : static_cast<float>(sqlite3_column_double(stmt, 2));
      } else if (good && type == kTypeString &&
                 (valueType == SQLITE_TEXT || valueType == SQLITE_BLOB)) {
        cache[key] = ColumnBytes(stmt, 2);
      } else {
        good = false;
      }
      if (!good)
        Log::Warning("Preferences: ignoring key '" + Printable(key) + "' in '" + path +
                     "': its stored value does not match its type");
    }
    if (rc != SQLITE_DONE) *reason = Error();
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? OpenResult::Ok : Classify(rc);
  }

  // Checks that only read come first, so a file that turns out damaged is left as it was.
  OpenResult Check(bool* tableExists, std::string* reason) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      std::string result = text ? text : "";
      sqlite3_finalize(stmt);
      if (result != "ok") {
        *reason = "integrity check failed: " + OneLine(result);
        return OpenResult::Damaged;
      }
    } else {
      *reason = Error();
      sqlite3_finalize(stmt);
      return Classify(rc);
    }

    // The table must be ours: exactly key (a text primary key), type and value. A database
    // with other tables but no `prefs` is some other program's file.
    rc = sqlite3_prepare_v2(db,
                            "SELECT name, upper(type), pk FROM pragma_table_info('prefs') "
                            "ORDER BY cid",
                            -1, &stmt, nullptr);
    std::string columns;
    bool keyIsTextPk = false;
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
      if ((rc = sqlite3_step(stmt)) != SQLITE_ROW) break;
      auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
      std::string n = name ? name : "";
      if (n == "key")
        keyIsTextPk = type && std::string_view(type) == "TEXT" && sqlite3_column_int(stmt, 2) == 1;
      columns += (columns.empty() ? "" : ",") + n;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
      *reason = Error();
      return Classify(rc);
    }
    *tableExists = !columns.empty();
    if (*tableExists) {
      if (columns != "key,type,value" || !keyIsTextPk) {
        *reason = "table 'prefs' has the wrong columns (" + columns + ")";
        return OpenResult::Damaged;
      }
      return OpenResult::Ok;
    }
    rc = sqlite3_prepare_v2(db,
                            "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND "
                            "name NOT LIKE 'sqlite!_%' ESCAPE '!'",
                            -1, &stmt, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    int64_t otherTables = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
    if (rc != SQLITE_ROW) *reason = Error();
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW) return Classify(rc);
    if (otherTables > 0) {
      *reason = "it has no 'prefs' table, so it is not a preferences database";
      return OpenResult::Damaged;
    }
    return OpenResult::Ok;
  }

  // Opens `file` and loads it. On Damaged the file has not been written to and the cache is
  // empty; on Failed the cache may hold what could be read.
  OpenResult TryOpen(const std::string& file, std::string* reason) {
    cache.clear();
    // SQLite takes a zero-byte file for a new database, but this store never leaves one
    // behind (the table is written when the file is made): whatever the file held is gone,
    // and the player is told so like for any other damaged file.
    std::error_code sizeError;
    const bool zeroBytes =
        fs::is_regular_file(file, sizeError) && fs::file_size(file, sizeError) == 0;
    int rc =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      *reason = db ? Error() : sqlite3_errstr(rc);
      CloseDb();
      return OpenResult::Failed;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);

    bool tableExists = false;
    OpenResult result = Check(&tableExists, reason);
    if (result == OpenResult::Ok && !tableExists && zeroBytes) {
      *reason = "the file is empty (0 bytes)";
      result = OpenResult::Damaged;
    }
    if (result == OpenResult::Ok && tableExists) result = Load(reason);
    if (result == OpenResult::Ok) result = Configure(tableExists, reason);
    if (result == OpenResult::Damaged) {
      // Closing would otherwise checkpoint the write-ahead log into the damaged file.
      sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      cache.clear();
    }
    if (result != OpenResult::Ok) CloseDb();
    return result;
  }

  OpenResult Configure(bool tableExists, std::string* reason) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode = WAL", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    std::string mode;
    if (rc == SQLITE_ROW) {
      auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      mode = text ? text : "";
    } else {
      *reason = Error();
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW) return Classify(rc);
    if (mode != "wal")
      Log::Warning("Preferences: '" + path + "' stays in journal mode '" + mode +
                   "' instead of write-ahead logging");

    if (!Exec("PRAGMA synchronous = NORMAL", reason)) return Classify(sqlite3_errcode(db));
    if (!tableExists && !Exec(kCreateTable, reason)) return Classify(sqlite3_errcode(db));
    for (auto [sql, stmtOut] : {std::pair{kUpsert, &upsert}, std::pair{kDelete, &remove},
                                std::pair{kDeleteAll, &removeAll}}) {
      rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmtOut, nullptr);
      if (rc != SQLITE_OK) {
        *reason = Error();
        return Classify(rc);
      }
    }
    return OpenResult::Ok;
  }
};

PreferencesStore::PreferencesStore() : impl_(std::make_unique<Impl>()) {}

PreferencesStore::~PreferencesStore() { Close(); }

bool PreferencesStore::Open(const std::string& path) {
  Close();
  Impl& s = *impl_;
  s.path = path;
  const std::string memoryOnly = "; keeping preferences in memory only this session";
  if (path.empty()) {
    Log::Error("Preferences: no file name given" + memoryOnly);
    return false;
  }
  // SQLite is given an absolute path so a name like "file:..." or ":memory:" is only ever
  // a file name.
  std::error_code ec;
  fs::path file = fs::absolute(fs::path(path), ec);
  if (!ec && file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  if (ec) {
    Log::Error("Preferences: could not create the folder for '" + path + "' (" + ec.message() +
               ")" + memoryOnly);
    return false;
  }

  std::string reason;
  Impl::OpenResult result = s.TryOpen(file.string(), &reason);
  if (result == Impl::OpenResult::Failed) {
    Log::Error("Preferences: could not open '" + path + "' (" + reason + ")" + memoryOnly);
    return false;
  }
  if (result == Impl::OpenResult::Damaged) {
    std::string aside;
    std::string moveError;
    if (!MoveAside(path, &aside, &moveError)) {
      Log::Error("Preferences: could not read '" + path + "' (" + reason +
                 ") and could not move it aside (" + moveError + ")" + memoryOnly);
      return false;
    }
    Log::Error("Preferences: could not read '" + path + "' (" + reason + "); moved it aside to '" +
               aside + "' and started from defaults");
    if (s.TryOpen(file.string(), &reason) != Impl::OpenResult::Ok) {
      Log::Error("Preferences: could not create a new '" + path + "' (" + reason + ")" +
                 memoryOnly);
      s.CloseDb();
      return false;
    }
  }
  Log::Debug("Preferences: loaded " + std::to_string(s.cache.size()) + " keys from '" + path + "'");
  return true;
}

void PreferencesStore::Close() {
  Impl& s = *impl_;
  if (s.groupDepth > 0) {
    s.groupDepth = 1;
    EndGroup();
  }
  if (s.db != nullptr && s.needsRewrite) s.Rewrite();
  s.CloseDb();
  s.cache.clear();
  s.needsRewrite = false;
}

bool PreferencesStore::IsOpen() const { return impl_->db != nullptr; }

int PreferencesStore::GetInt(const std::string& key, int defaultValue) const {
  auto it = impl_->cache.find(key);
  if (it == impl_->cache.end()) return defaultValue;
  const auto* v = std::get_if<int32_t>(&it->second);
  return v ? *v : defaultValue;
}

float PreferencesStore::GetFloat(const std::string& key, float defaultValue) const {
  auto it = impl_->cache.find(key);
  if (it == impl_->cache.end()) return defaultValue;
  const auto* v = std::get_if<float>(&it->second);
  return v ? *v : defaultValue;
}

std::string PreferencesStore::GetString(const std::string& key,
                                        const std::string& defaultValue) const {
  auto it = impl_->cache.find(key);
  if (it == impl_->cache.end()) return defaultValue;
  const auto* v = std::get_if<std::string>(&it->second);
  return v ? *v : defaultValue;
}

void PreferencesStore::SetInt(const std::string& key, int value) {
  impl_->Put(key, static_cast<int32_t>(value));
}

void PreferencesStore::SetFloat(const std::string& key, float value) { impl_->Put(key, value); }

void PreferencesStore::SetString(const std::string& key, const std::string& value) {
  impl_->Put(key, value);
}

bool PreferencesStore::HasKey(const std::string& key) const { return impl_->cache.count(key) != 0; }

void PreferencesStore::DeleteKey(const std::string& key) {
  Impl& s = *impl_;
  s.cache.erase(key);
  if (s.db == nullptr) return;
  std::string error;
  int rc = BindBytes(s.remove, 1, key);
  if (rc != SQLITE_OK) {
    error = s.Error();
    sqlite3_reset(s.remove);
    sqlite3_clear_bindings(s.remove);
  }
  if (rc != SQLITE_OK || !s.Run(s.remove, &error))
    s.ReportWriteFailure("delete key '" + Printable(key) + "'", error);
}

void PreferencesStore::DeleteAll() {
  Impl& s = *impl_;
  s.cache.clear();
  if (s.db == nullptr) return;
  std::string error;
  if (s.Run(s.removeAll, &error))
    s.needsRewrite = false;  // the table and the cache are both empty again
  else
    s.ReportWriteFailure("delete all keys", error);
}

void PreferencesStore::Save() {
  Impl& s = *impl_;
  if (s.db == nullptr) return;
  if (s.groupDepth > 0) {
    s.saveAfterGroup = true;
    return;
  }
  if (s.needsRewrite && !s.Rewrite()) return;
  // FULL copies the log into the database and syncs both, so the writes survive power loss.
  int rc = sqlite3_wal_checkpoint_v2(s.db, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
  if (rc != SQLITE_OK)
    Log::Error("Preferences: could not flush '" + s.path + "' to disk (" + s.Error() + ")");
}

void PreferencesStore::BeginGroup() {
  Impl& s = *impl_;
  if (s.groupDepth++ > 0 || s.db == nullptr) return;
  std::string error;
  s.inTransaction = s.Exec("BEGIN IMMEDIATE", &error);
  if (!s.inTransaction)
    Log::Error("Preferences: could not group writes in '" + s.path + "' (" + error +
               "); each is committed on its own");
}

void PreferencesStore::EndGroup() {
  Impl& s = *impl_;
  if (s.groupDepth == 0 || --s.groupDepth > 0) return;
  if (s.inTransaction) {
    s.inTransaction = false;
    std::string error;
    if (!s.Exec("COMMIT", &error)) {
      sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
      s.ReportWriteFailure("save a group of writes", error);
    }
  }
  if (s.saveAfterGroup) {
    s.saveAfterGroup = false;
    Save();
  }
}

}  // namespace engine
