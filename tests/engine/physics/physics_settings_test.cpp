// content/Settings/Physics.json: gravity, queriesHitTriggers and the layer pairs that do
// not collide, given by name or number; bad entries are reported and skipped.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "tests/support/test_runtime.h"

namespace {

namespace Physics = engine::Physics;

// A content folder holding only the two settings files.
std::string ContentWith(const std::string& physicsJson) {
  std::string dir = testing_support::MakeTempDir("physics-settings");
  // Opening a file for writing does not create its folder, so Settings has to exist first.
  std::filesystem::create_directories(dir + "/Settings");
  // The stream is a temporary that closes at the end of the statement, so the file is complete on
  // disk before a runtime reads it.
  std::ofstream(dir + "/Settings/Layers.json")
      << R"({"layers": {"8": "Player", "9": "PlayerBullet", "10": "Enemy"}})";
  std::ofstream(dir + "/Settings/Physics.json") << physicsJson;
  // The folder is left to the caller, and each test that uses it removes it at the end.
  return dir;
}

TEST(PhysicsSettingsTest, IgnorePairs_ByNameOrNumber_ApplyBothWays) {
  std::string dir = ContentWith(R"({
    "gravity": [0, -20, 0],
    "queriesHitTriggers": true,
    "ignore": [["Player", "PlayerBullet"], [10, 10]]
  })");
  engine::Runtime rt(testing_support::QuietOptions(dir));
  engine::LogCapture cap;  // the world is made (and reads its file) on first use below
  // The file gives the pair once, as Player and PlayerBullet (8 and 9), and it must hold in either
  // order.
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(8, 9));
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
  // A layer may be paired with itself, which stops its members from colliding with one another.
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(10, 10));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 10));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(0, 0));
  EXPECT_EQ(Physics::gravity(), engine::Vector3(0, -20, 0));
  EXPECT_TRUE(Physics::queriesHitTriggers());
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0u);
  std::filesystem::remove_all(dir);
}

TEST(PhysicsSettingsTest, BadEntries_AreReportedWithTheirPlaceAndSkipped) {
  std::string dir = ContentWith(R"({
    "gravity": "down",
    "ignore": [["Player", "Nobody"], [8, 40], ["Player"], ["Enemy", "Player"]],
    "bounce": 1
  })");
  engine::Runtime rt(testing_support::QuietOptions(dir));
  engine::LogCapture cap;  // the world is made (and reads its file) on first use below
  // The result is not needed: the call makes the world read its file, so the messages are logged
  // before they are looked for.
  Physics::gravity();
  const std::string file = dir + "/Settings/Physics.json";
  EXPECT_TRUE(
      cap.Contains(engine::LogLevel::Error,
                   file + ": engine::PhysicsSettingsFile, field 'gravity': expected [x, y, z], "
                          "got a string; keeping the default"));
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error,
                           file + ": ignore[0]: no layer is named 'Nobody'; skipped"));
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error,
                           file + ": ignore[1]: layer number 40 is not in 0-31; skipped"));
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error,
                           file + ": ignore[2]: expected a pair [layer, layer]; skipped"));
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error,
                           file + ": engine::PhysicsSettingsFile: unknown field 'bounce' of "
                                  "engine::PhysicsSettingsFile"));
  // The good pair still applies; nothing else was changed.
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(10, 8));
  // Player also appears in ignore[0] and ignore[1], but a skipped entry must leave no pair behind.
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 9));
  EXPECT_EQ(Physics::gravity(), engine::Vector3(0, -9.81f, 0));
  std::filesystem::remove_all(dir);
}

TEST(PhysicsSettingsTest, BrokenJson_KeepsDefaultsAndSaysWhere) {
  // The inner pair is complete, but the outer list and the object are never closed.
  std::string dir = ContentWith("{\"ignore\": [[\"Player\", \"PlayerBullet\"]");
  engine::Runtime rt(testing_support::QuietOptions(dir));
  engine::LogCapture cap;
  // The pair before the break is readable, yet it must not apply: a file that fails to parse
  // counts as a whole. This call is also the first use, which triggers the read.
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 9));
  EXPECT_TRUE(cap.ContainsSubstring(dir + "/Settings/Physics.json: line"));
  EXPECT_TRUE(cap.ContainsSubstring("using the default physics settings"));
  std::filesystem::remove_all(dir);
}

// No folder is passed here, so the runtime uses the default content of the test options.
TEST(PhysicsSettingsTest, ProjectSettings_LoadCleanly) {
  engine::Runtime rt(testing_support::QuietOptions());
  engine::LogCapture cap;
  // This has to come before the error count, since it is the first use of physics. Counting
  // earlier would find no errors whatever the settings hold.
  EXPECT_EQ(Physics::gravity(), engine::Vector3(0, -9.81f, 0));
  EXPECT_FALSE(Physics::queriesHitTriggers());
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0u);
}

}  // namespace
