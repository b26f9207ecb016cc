#pragma once
// The game's preferences: small int, float and string values under string keys (volume,
// last level, control layout...), kept in a SQLite file in the player's save folder.
//
// Reads come from an in-memory copy loaded by Open(). Every write goes straight to the
// database as its own commit, so a write that has returned survives the game being killed;
// Save() additionally makes it durable against a power cut. A file that cannot be read
// (a zero-byte file included: the store never leaves one) is moved aside (never
// overwritten), logged, and the game starts from defaults. If the database cannot
// be used at all the store keeps working in memory for the session, logging an error.
//
// Keys and string values are byte strings: any bytes, including NUL, are kept exactly.
// Not thread-safe: use one store from one thread.

#include <memory>
#include <string>

namespace engine {

class PreferencesStore {
 public:
  PreferencesStore();
  ~PreferencesStore();
  PreferencesStore(const PreferencesStore&) = delete;
  PreferencesStore& operator=(const PreferencesStore&) = delete;

  // Opens (or creates, with its parent folders) the database at `path` and loads every
  // key. A damaged (or zero-byte) file is moved aside to `<path>.damaged-<N>` and a fresh
  // one created.
  // False only when no database could be used; the store then works in memory only.
  bool Open(const std::string& path);
  // Closes the database and empties the store. Nothing is lost: writes are already
  // committed. Also done by the destructor.
  void Close();
  // True while backed by a database (after a successful Open, before Close).
  bool IsOpen() const;

  // A missing key, or one stored as another type, gives the default.
  int GetInt(const std::string& key, int defaultValue = 0) const;
  float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
  std::string GetString(const std::string& key, const std::string& defaultValue = "") const;

  // Each replaces any earlier value of the key, whatever its type.
  void SetInt(const std::string& key, int value);
  void SetFloat(const std::string& key, float value);
  void SetString(const std::string& key, const std::string& value);

  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();

  // Makes every write so far durable on disk, retrying any write that failed earlier.
  // Inside a group it waits for the group's end.
  void Save();

  // A group of writes committed together: a game killed before the group ends keeps none
  // of them, so several keys that change as one (a price paid and the thing bought) are
  // never seen half changed. Groups nest; the outermost one commits. Reads see the writes
  // at once, as always.
  //   { PreferencesStore::Group purchase(prefs); prefs.SetInt(...); prefs.SetString(...); }
  void BeginGroup();
  void EndGroup();
  class Group {
   public:
    explicit Group(PreferencesStore& store) : store_(store) { store_.BeginGroup(); }
    ~Group() { store_.EndGroup(); }
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

   private:
    PreferencesStore& store_;
  };

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
