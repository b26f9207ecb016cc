#include "engine/prefs/preferences_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs SQL on the database from a second connection, as another program (or a broken disk)
// would.
void RawExec(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Each test gets its own empty folder; the database lives one level down so Open has to
// create the folder.
class PreferencesStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info->name();
    for (char& c : name)
      if (c == '/') c = '-';  // parameterised tests are named "Test/Case"
    dir_ = fs::path(::testing::TempDir()) / ("prefs-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    path_ = (dir_ / "saves" / "prefs.db").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  std::string path_;
};

TEST_F(PreferencesStoreTest, EachType_SurvivesCloseAndReopen) {
  const std::vector<std::pair<std::string, int>> ints = {{"Zero", 0},
                                                         {"Level", 7},
                                                         {"Negative", -42},
                                                         {"Max", std::numeric_limits<int>::max()},
                                                         {"Min", std::numeric_limits<int>::min()}};
  const std::vector<std::pair<std::string, float>> floats = {
      {"Volume", 0.1f},
      {"NegZero", -0.0f},
      {"Tiny", std::numeric_limits<float>::denorm_min()},
      {"Huge", std::numeric_limits<float>::max()},
      {"Third", 1.0f / 3.0f},
      {"Inf", std::numeric_limits<float>::infinity()}};
  const std::vector<std::pair<std::string, std::string>> strings = {
      {"Empty", ""}, {"Name", "Agent Seven"}, {"Utf8", "\xe3\x82\xb9\xe3\x83\x86"}};

  LogCapture cap;
  {
    PreferencesStore store;
    ASSERT_TRUE(store.Open(path_));
    for (auto& [k, v] : ints) store.SetInt(k, v);
    for (auto& [k, v] : floats) store.SetFloat(k, v);
    for (auto& [k, v] : strings) store.SetString(k, v);
    store.SetFloat("NaN", std::numeric_limits<float>::quiet_NaN());
    store.Save();
  }
  PreferencesStore store;
  ASSERT_TRUE(store.Open(path_));
  for (auto& [k, v] : ints) EXPECT_EQ(store.GetInt(k, 12345), v) << k;
  // Bit-exact: a round trip through text or a narrowing of the wrong kind changes the bits.
  for (auto& [k, v] : floats)
    EXPECT_EQ(std::bit_cast<uint32_t>(store.GetFloat(k, 12345.0f)), std::bit_cast<uint32_t>(v))
        << k;
  for (auto& [k, v] : strings) EXPECT_EQ(store.GetString(k, "default"), v) << k;
  EXPECT_TRUE(std::isnan(store.GetFloat("NaN", 1.0f)));
  EXPECT_EQ(cap.Count(LogLevel::Error), 0u);
  EXPECT_EQ(cap.Count(LogLevel::Warning), 0u);
}

TEST_F(PreferencesStoreTest, KeyStoredAsAnotherType_GivesDefault_AndSetReplacesType) {
  PreferencesStore store;
  ASSERT_TRUE(store.Open(path_));
  store.SetInt("Count", 3);
  store.SetFloat("Speed", 1.5f);
  store.SetString("Name", "Ada");
  store.SetString("Shifting", "text first");
  store.SetFloat("Shifting", 2.25f);

  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "before reopen" : "after reopen");
    EXPECT_EQ(store.GetFloat("Count", -1.0f), -1.0f);
    EXPECT_EQ(store.GetString("Count", "d"), "d");
    EXPECT_EQ(store.GetInt("Speed", -1), -1);
    EXPECT_EQ(store.GetString("Speed", "d"), "d");
    EXPECT_EQ(store.GetInt("Name", -1), -1);
    EXPECT_EQ(store.GetFloat("Name", -1.0f), -1.0f);
    EXPECT_EQ(store.GetString("Shifting", "d"), "d");
    EXPECT_EQ(store.GetFloat("Shifting", -1.0f), 2.25f);
    EXPECT_EQ(store.GetInt("Missing", 99), 99);
    store.Close();
    ASSERT_TRUE(store.Open(path_));
  }
}

TEST_F(PreferencesStoreTest, DeleteKeyAndDeleteAll_AreKeptAcrossReopen) {
  PreferencesStore store;
  ASSERT_TRUE(store.Open(path_));
  store.SetInt("A", 1);
  store.SetFloat("B", 2.0f);
  store.SetString("C", "three");
  EXPECT_TRUE(store.HasKey("A"));
  EXPECT_FALSE(store.HasKey("Missing"));

  store.DeleteKey("B");
  store.DeleteKey("Missing");  // deleting nothing is fine
  EXPECT_FALSE(store.HasKey("B"));
  store.Close();
  ASSERT_TRUE(store.Open(path_));
  EXPECT_TRUE(store.HasKey("A"));
  EXPECT_FALSE(store.HasKey("B"));
  EXPECT_EQ(store.GetString("C"), "three");

  store.DeleteAll();
  EXPECT_FALSE(store.HasKey("A"));
  store.SetInt("AfterWipe", 5);
  store.Close();
  ASSERT_TRUE(store.Open(path_));
  EXPECT_FALSE(store.HasKey("A"));
  EXPECT_FALSE(store.HasKey("C"));
  EXPECT_EQ(store.GetInt("AfterWipe"), 5);
}

TEST_F(PreferencesStoreTest, WriteThenKill_KeepsValue) {
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // No gtest assertions here: the child only writes and dies, without Save or Close.
    PreferencesStore store;
    if (!store.Open(path_)) _exit(2);
    store.SetInt("CurrentLevel", 7);
    store.SetString("Checkpoint", "dock-2");
    raise(SIGKILL);
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
  ASSERT_EQ(WTERMSIG(status), SIGKILL);

  PreferencesStore store;
  ASSERT_TRUE(store.Open(path_));
  EXPECT_EQ(store.GetInt("CurrentLevel"), 7);
  EXPECT_EQ(store.GetString("Checkpoint"), "dock-2");
}

// A group is one commit: killed inside it, none of its writes survive; once it ended,
// all of them do. Reads inside the group already see the new values.
TEST_F(PreferencesStoreTest, GroupKilledBeforeItsEnd_KeepsNoneOfItsWrites) {
  for (bool endGroup : {false, true}) {
    SCOPED_TRACE(endGroup);
    {
      PreferencesStore store;
      ASSERT_TRUE(store.Open(path_));
      store.SetInt("GOLD", 1000);
      store.SetString("Owned", "skin1");
    }
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      PreferencesStore store;
      if (!store.Open(path_)) _exit(2);
      store.BeginGroup();
      store.BeginGroup();  // nested: only the outer end commits
      store.SetString("Owned", "skin1,skin4");
      store.EndGroup();
      store.SetInt("GOLD", 0);
      store.Save();  // waits for the group
      if (store.GetInt("GOLD") != 0) _exit(4);
      if (endGroup) store.EndGroup();
      raise(SIGKILL);
      _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    PreferencesStore store;
    ASSERT_TRUE(store.Open(path_));
    EXPECT_EQ(store.GetInt("GOLD"), endGroup ? 0 : 1000);
    EXPECT_EQ(store.GetString("Owned"), endGroup ? "skin1,skin4" : "skin1");
  }
}

TEST_F(PreferencesStoreTest, GroupLeftOpenAtClose_IsCommitted) {
  {
    PreferencesStore store;
    ASSERT_TRUE(store.Open(path_));
    store.BeginGroup();
    store.SetInt("A", 1);
    store.Close();
    store.EndGroup();  // nothing left to end: ignored
  }
  PreferencesStore store;
  ASSERT_TRUE(store.Open(path_));
  EXPECT_EQ(store.GetInt("A"), 1);
}

// Byte strings that break a store built from SQL text or from C strings.
TEST_F(PreferencesStoreTest, KeysAndValuesWithQuotesAndNul_RoundTripExactly) {
  using namespace std::string_literals;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"it's", "don't \"quote\" me"},
      {"x'); DROP TABLE prefs; --", "'; DELETE FROM prefs; --"},
      {"a", "plain"},
      {"a\0b"s, "nul\0inside\0"s},
      {"a\0c"s, "\0"s},  // differs from the key above only after the NUL
      {"\0"s, "key is one NUL"},
      {"", "empty key"},
      {"bytes\xff\xfe", "\x01\x02\x7f\xff"},
  };
  {
    PreferencesStore store;
    ASSERT_TRUE(store.Open(path_));
    for (auto& [k, v] : cases) store.SetString(k, v);
    store.SetInt("a\0b"s, 5);  // replaces the string under the same NUL key, not under "a"
  }
  PreferencesStore store;
  ASSERT_TRUE(store.Open(path_));
  for (auto& [k, v] : cases) {
    if (k == "a\0b"s) continue;
    EXPECT_EQ(store.GetString(k, "missing"), v) << testing::PrintToString(k);
  }
  EXPECT_EQ(store.GetInt("a\0b"s), 5);
  store.DeleteKey("a\0c"s);
  store.Close();
  ASSERT_TRUE(store.Open(path_));
  EXPECT_FALSE(store.HasKey("a\0c"s));
  EXPECT_EQ(store.GetString("a"), "plain");
  EXPECT_EQ(store.GetString("\0"s), "key is one NUL");
}

struct DamageCase {
  const char* name;
  // Writes the damaged file at the path; returns the reason the store should report (or
  // its start, where SQLite's wording carries details such as page numbers).
  std::string (*make)(const std::string& path);
};

std::string MakeGarbage(const std::string& path) {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>((i * 7919 + 13) % 251);
  WriteBytes(path, bytes);
  WriteBytes(path + "-wal", "stale log beside the garbage");
  return "file is not a database";
}

void FillStore(PreferencesStore& store, int count, char fill) {
  for (int i = 0; i < count; ++i)
    store.SetString("Key" + std::to_string(i), std::string(200, fill));
}

std::string MakeTruncated(const std::string& path) {
  {
    PreferencesStore store;
    EXPECT_TRUE(store.Open(path));
    FillStore(store, 300, 'a');
  }
  std::string bytes = ReadBytes(path);
  EXPECT_GT(bytes.size(), 16384u);
  WriteBytes(path, bytes.substr(0, bytes.size() / 2));
  return "database disk image is malformed";
}

// A truncated file whose write-ahead log still holds recent writes: closing it the usual way
// would copy the log into the damaged file.
std::string MakeTruncatedWithLog(const std::string& path) {
  const std::string source = path + ".source";
  {
    PreferencesStore store;
    EXPECT_TRUE(store.Open(source));
    FillStore(store, 300, 'a');
    store.Close();
    EXPECT_TRUE(store.Open(source));
    FillStore(store, 20, 'b');  // new values: unchanged rows write nothing
    std::string bytes = ReadBytes(source);
    WriteBytes(path, bytes.substr(0, bytes.size() / 2));
    WriteBytes(path + "-wal", ReadBytes(source + "-wal"));
  }
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(source + suffix);
  EXPECT_GT(ReadBytes(path + "-wal").size(), 4096u);
  return "integrity check failed: *** in database main *** Page ";  // page and detail vary
}

std::string MakeWrongSchema(const std::string& path) {
  RawExec(path, "CREATE TABLE prefs (name TEXT, data BLOB); INSERT INTO prefs VALUES ('a', 1)");
  return "table 'prefs' has the wrong columns (name,data)";
}

std::string MakeOtherProgramsDatabase(const std::string& path) {
  RawExec(path, "CREATE TABLE scores (player TEXT, points INTEGER)");
  return "it has no 'prefs' table, so it is not a preferences database";
}

// What a crash or a full disk can leave: the file is there, its contents are not.
std::string MakeZeroBytes(const std::string& path) {
  WriteBytes(path, "");
  return "the file is empty (0 bytes)";
}

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class PreferencesStoreDamageTest : public PreferencesStoreTest,
                                   public ::testing::WithParamInterface<DamageCase> {};

TEST_P(PreferencesStoreDamageTest, DamagedFile_IsMovedAsideWithItsBytes_AndStoreStartsEmpty) {
  fs::create_directories(fs::path(path_).parent_path());
  std::string reason = GetParam().make(path_);
  const std::string original = ReadBytes(path_);
  const std::string originalLog = ReadBytes(path_ + "-wal");  // empty when there is none
  ASSERT_TRUE(fs::exists(path_));
  // An earlier aside copy is never overwritten: the next free number is used.
  const std::string earlier = path_ + ".damaged-1";
  WriteBytes(earlier, "older damaged copy");
  const std::string aside = path_ + ".damaged-2";

  LogCapture cap;
  PreferencesStore store;
  EXPECT_TRUE(store.Open(path_));
  EXPECT_TRUE(store.IsOpen());
  const std::string head = "Preferences: could not read '" + path_ + "' (" + reason;
  const std::string tail = "); moved it aside to '" + aside + "' and started from defaults";
  ASSERT_EQ(cap.Count(LogLevel::Error), 1u);
  for (const LogEntry& e : cap.Entries()) {
    if (e.level != LogLevel::Error) continue;
    EXPECT_TRUE(e.text.starts_with(head) && e.text.ends_with(tail)) << e.text;
  }
  const std::string moved = ReadBytes(aside);
  EXPECT_TRUE(moved == original) << "aside holds " << moved.size()
                                 << " bytes, the damaged file had " << original.size();
  // The log travels with its database: left behind, it would be replayed into the new one.
  if (!originalLog.empty()) {
    EXPECT_TRUE(ReadBytes(aside + "-wal") == originalLog);
  }
  EXPECT_EQ(ReadBytes(earlier), "older damaged copy");

  EXPECT_FALSE(store.HasKey("Key1"));
  store.SetInt("Fresh", 1);
  store.Close();
  cap.Clear();
  ASSERT_TRUE(store.Open(path_));
  EXPECT_EQ(store.GetInt("Fresh"), 1);
  EXPECT_EQ(cap.Count(LogLevel::Error), 0u);
}

INSTANTIATE_TEST_SUITE_P(Files, PreferencesStoreDamageTest,
                         ::testing::Values(DamageCase{"Garbage", MakeGarbage},
                                           DamageCase{"TruncatedDatabase", MakeTruncated},
                                           DamageCase{"TruncatedWithLog", MakeTruncatedWithLog},
                                           DamageCase{"WrongColumns", MakeWrongSchema},
                                           DamageCase{"OtherProgramsDatabase",
                                                      MakeOtherProgramsDatabase},
                                           DamageCase{"ZeroBytes", MakeZeroBytes}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PreferencesStoreTest, FailedWrite_IsLoggedAndKeptInMemory_AndSaveWritesItLater) {
  PreferencesStore store;
  ASSERT_TRUE(store.Open(path_));
  store.SetInt("Volume", 1);
  // A trigger makes the disk refuse every write, the way a full or read-only disk would.
  RawExec(path_,
          "CREATE TRIGGER refuse_insert BEFORE INSERT ON prefs "
          "BEGIN SELECT RAISE(ABORT, 'disk is full'); END;"
          "CREATE TRIGGER refuse_update BEFORE UPDATE ON prefs "
          "BEGIN SELECT RAISE(ABORT, 'disk is full'); END;");

  LogCapture cap;
  store.SetInt("Volume", 8);
  store.SetString("Name", "Ada");
  EXPECT_TRUE(cap.Contains(LogLevel::Error,
                           "Preferences: could not save key 'Volume' in '" + path_ +
                               "' (disk is full); the game keeps the change for this session "
                               "and retries on save"));
  EXPECT_TRUE(cap.ContainsSubstring("could not save key 'Name'"));
  EXPECT_EQ(store.GetInt("Volume"), 8);
  EXPECT_EQ(store.GetString("Name"), "Ada");

  cap.Clear();
  store.Save();  // still refused: the changes stay pending
  EXPECT_TRUE(cap.Contains(LogLevel::Error,
                           "Preferences: could not save 2 keys to '" + path_ +
                               "' (disk is full); changes since the last failure may be lost "
                               "on exit"));
  EXPECT_EQ(store.GetInt("Volume"), 8);

  RawExec(path_, "DROP TRIGGER refuse_insert; DROP TRIGGER refuse_update;");
  cap.Clear();
  store.Save();
  EXPECT_EQ(cap.Count(LogLevel::Error), 0u);
  store.Close();
  ASSERT_TRUE(store.Open(path_));
  EXPECT_EQ(store.GetInt("Volume"), 8);
  EXPECT_EQ(store.GetString("Name"), "Ada");
}

TEST_F(PreferencesStoreTest, UnusablePath_WorksInMemoryAndSaysWhy) {
  // A folder where the database file should be: nothing to open and nothing to move aside.
  fs::create_directories(path_);
  LogCapture cap;
  PreferencesStore store;
  EXPECT_FALSE(store.Open(path_));
  EXPECT_FALSE(store.IsOpen());
  EXPECT_TRUE(cap.ContainsSubstring("Preferences: could not open '" + path_ + "'"));
  EXPECT_TRUE(fs::is_directory(path_));
  EXPECT_FALSE(fs::exists(path_ + ".damaged-1"));
  store.SetInt("Level", 4);
  EXPECT_EQ(store.GetInt("Level"), 4);
}

}  // namespace
}  // namespace engine
