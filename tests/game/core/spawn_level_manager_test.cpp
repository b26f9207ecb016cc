// The level loader: which level a saved CurrentLevel plays (and the wrap to 21 after the
// last level), the map placed at its own pose with the navigation mesh built at once, and
// the Main scene loading the saved level's map.

#include "game/core/spawn_level_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/content/resources.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/prefs/preferences_store.h"
#include "engine/scene/scene_manager.h"
#include "game/core/data/data_manager.h"
#include "game/core/game_controller.h"
#include "tests/support/save_folder_test.h"
#include "tests/support/test_runtime.h"

namespace {

TEST(SpawnLevelManager_ChooseLevel, WrapsToTwentyOneAndClampsToTheList) {
  struct Case {
    int levels, saved, wantLevel, wantStored;
  };
  const Case cases[] = {
      {30, 1, 1, 1},     // a fresh game
      {30, 30, 30, 30},  // the last level itself
      {30, 31, 21, 21},  // past the end: back to 21
      {30, 45, 21, 21}, {10, 10, 10, 10},
      {10, 11, 10, 21},  // fewer than 21 levels: 21 is stored, the last level is played
      {10, 22, 10, 21},  // every further win plays level 10 again
      {21, 22, 21, 21}, {30, 0, 1, 1},  // a saved level below 1 plays level 1 and is repaired
      {30, -4, 1, 1},   {0, 7, 0, 7},   // no levels: nothing to play, the save is kept
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SpawnLevelManager::Choice got = SpawnLevelManager::ChooseLevel(c.saved, c.levels);
    EXPECT_EQ(got.level, c.wantLevel) << c.levels << " levels, saved " << c.saved;
    EXPECT_EQ(got.storedCurrentLevel, c.wantStored) << c.levels << " levels, saved " << c.saved;
  }
}

TEST(SpawnLevelManager_MapPath, IsMapsLevelAndTheNumberWithoutPadding) {
  EXPECT_EQ(SpawnLevelManager::MapPath(7), "Maps/Level 7");
  EXPECT_EQ(SpawnLevelManager::MapPath(21), "Maps/Level 21");
}

// A controller made in code with a level list of a chosen length, then a loader over the
// compiled maps.
class SpawnLevelManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dataDir_ = testing_support::MakeTempDir("spawn-level");
    ASSERT_FALSE(dataDir_.empty());
    engine::RuntimeOptions options = testing_support::QuietOptions();
    options.dataDir = dataDir_;
    rt_ = std::make_unique<engine::Runtime>(options);
    engine::Scene& scene = rt_->scenes().CreateScene("Test");
    rt_->scenes().SetActiveScene(&scene);
  }
  void TearDown() override {
    rt_.reset();
    std::filesystem::remove_all(dataDir_);
  }

  void MakeController(int levelCount) {
    auto db = std::make_shared<LevelDatabase>();
    for (int i = 1; i <= levelCount; ++i) db->levelDataObjects.push_back({i, i % 5 == 0, ""});
    controller_ = engine::GameObject::Create("GameController")->AddComponent<GameController>();
    controller_->levelDatabase.record = db;
  }
  // The loader wakes when its object is activated, with its surface already set.
  SpawnLevelManager* MakeLoader() {
    engine::GameObject* go = engine::GameObject::Create("SpawnLevelManager");
    go->SetActive(false);
    auto* surface = go->AddComponent<engine::NavMeshSurface>();
    auto* loader = go->AddComponent<SpawnLevelManager>();
    loader->navMeshSurface = surface;
    go->SetActive(true);
    return loader;
  }
  // The map roots ("Level N") in the test scene.
  std::vector<engine::GameObject*> MapRoots() {
    std::vector<engine::GameObject*> out;
    for (engine::GameObject* root : rt_->scenes().GetSceneByName("Test")->GetRootGameObjects())
      if (root->name().rfind("Level ", 0) == 0) out.push_back(root);
    return out;
  }

  std::string dataDir_;
  std::unique_ptr<engine::Runtime> rt_;
  GameController* controller_ = nullptr;
};

TEST_F(SpawnLevelManagerTest, Load_StoresTheWrapAndPlacesThatLevelsMap) {
  struct Case {
    int levels, saved, wantStored;
    const char* wantMap;
  };
  const Case cases[] = {
      {30, 31, 21, "Level 21"},
      {10, 11, 21, "Level 10"},
      {10, 21, 21, "Level 10"},
      {30, 7, 7, "Level 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.levels) + " levels, saved " + std::to_string(c.saved));
    TearDown();  // a fresh runtime and save folder for every case
    SetUp();
    MakeController(c.levels);
    DataManager::CurrentLevel(c.saved);
    SpawnLevelManager* loader = MakeLoader();
    EXPECT_EQ(loader->maxLevel, c.levels);
    EXPECT_EQ(DataManager::CurrentLevel(), c.wantStored);
    EXPECT_EQ(rt_->prefs().GetInt(DataManager::kCurrentLevelKey), c.wantStored);
    std::vector<engine::GameObject*> maps = MapRoots();
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0]->name(), c.wantMap);
  }
}

TEST_F(SpawnLevelManagerTest, Load_LeavesTheShownLevelNumberAlone) {
  MakeController(30);
  DataManager::CurrentLevel(31);
  DataManager::LevelAmount(31);
  MakeLoader();
  EXPECT_EQ(DataManager::CurrentLevel(), 21);
  EXPECT_EQ(DataManager::LevelAmount(), 31);
}

TEST_F(SpawnLevelManagerTest, Load_PlacesTheMapAtItsOwnPoseWithItsPieces) {
  MakeController(30);
  DataManager::CurrentLevel(3);
  MakeLoader();
  engine::GameObject* map = engine::GameObject::Find("Level 3");
  ASSERT_NE(map, nullptr);
  engine::TemplatePtr tmpl = rt_->resources().LoadTemplate("Maps/Level 3");
  ASSERT_NE(tmpl, nullptr);
  EXPECT_EQ(map->transform().position(), tmpl->rootPosition());
  for (const char* part : {"PlayerStart", "WinPoint", "EndPoint", "Walls", "Floor", "Enemies"})
    EXPECT_NE(map->transform().Find(part), nullptr) << part;
}

TEST_F(SpawnLevelManagerTest, Load_BuildsTheNavigationMeshBeforeReturning) {
  MakeController(30);
  DataManager::CurrentLevel(6);
  SpawnLevelManager* loader = MakeLoader();
  ASSERT_TRUE(loader->navMeshSurface->hasData());
  engine::GameObject* map = engine::GameObject::Find("Level 6");
  ASSERT_NE(map, nullptr);
  engine::NavMeshPath path;
  engine::NavMesh::CalculatePath(map->transform().Find("PlayerStart")->position(),
                                 map->transform().Find("WinPoint")->position(),
                                 engine::NavMesh::AllAreas, path);
  EXPECT_EQ(path.status, engine::NavMeshPathStatus::PathComplete);
}

TEST_F(SpawnLevelManagerTest, NoController_IsLoggedAndLoadsNothing) {
  engine::LogCapture cap;
  MakeLoader();
  EXPECT_TRUE(cap.Contains(engine::LogLevel::Error, "GameController == null"));
  EXPECT_TRUE(MapRoots().empty());
}

// Without a level list there is nothing to play: the save keeps its level and no map
// ("Maps/Level 0" or any other) is asked for.
TEST_F(SpawnLevelManagerTest, NoLevels_KeepsTheSavedLevelAndLoadsNothing) {
  struct Case {
    const char* name;
    bool hasRecord;
    const char* wantError;
  };
  const Case cases[] = {
      {"empty list", true, "level catalogue 'Data/LevelDatabase' lists no levels"},
      {"missing or unreadable", false,
       "level catalogue 'Data/LevelDatabase' is missing or could not be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    MakeController(0);
    controller_->levelDatabase.path = LevelDatabase::kResourcePath;
    if (!c.hasRecord) controller_->levelDatabase.record.reset();
    DataManager::CurrentLevel(7);
    engine::LogCapture cap;
    MakeLoader();
    EXPECT_EQ(rt_->prefs().GetInt(DataManager::kCurrentLevelKey), 7);
    EXPECT_TRUE(MapRoots().empty());
    EXPECT_EQ(cap.Count(engine::LogLevel::Error), 1u);
    EXPECT_TRUE(cap.ContainsSubstring(c.wantError));
    EXPECT_FALSE(cap.ContainsSubstring("Level 0"));
  }
}

TEST_F(SpawnLevelManagerTest, SavedLevelBelowOne_PlaysLevelOneAndIsRepairedOnce) {
  MakeController(30);
  DataManager::CurrentLevel(0);
  engine::LogCapture cap;
  MakeLoader();
  EXPECT_EQ(rt_->prefs().GetInt(DataManager::kCurrentLevelKey), 1);
  ASSERT_EQ(MapRoots().size(), 1u);
  EXPECT_EQ(MapRoots()[0]->name(), "Level 1");
  EXPECT_EQ(cap.Count(engine::LogLevel::Warning), 1u);
  EXPECT_TRUE(cap.ContainsSubstring("\"CurrentLevel\" is 0"));
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0u);

  MakeLoader();  // the next start reads the repaired value: nothing more to say
  EXPECT_EQ(cap.Count(engine::LogLevel::Warning), 1u);
}

TEST_F(SpawnLevelManagerTest, MapThatPlacesMaps_StopsAtTheNestingBound) {
  rt_.reset();
  rt_ = std::make_unique<engine::Runtime>(
      testing_support::QuietOptions(testing_support::FixtureDir("nested_maps")));
  engine::Scene& scene = rt_->scenes().CreateScene("Test");
  rt_->scenes().SetActiveScene(&scene);
  MakeController(1);
  engine::LogCapture cap;
  MakeLoader();
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), 1u);
  EXPECT_TRUE(cap.ContainsSubstring("map 'Maps/Level 1' is not loaded: map loads are nested " +
                                    std::to_string(SpawnLevelManager::kMaxMapNesting) + " deep"));
  // The outer load and every nested one up to the bound placed their copy.
  EXPECT_EQ(int(MapRoots().size()), SpawnLevelManager::kMaxMapNesting);
}

TEST_F(SpawnLevelManagerTest, Instance_IsTheScenesLoader) {
  MakeController(30);
  SpawnLevelManager* loader = MakeLoader();
  EXPECT_EQ(SpawnLevelManager::Instance(), loader);
}

// The Main scene itself: the controller, then the loader, then the map of the saved level.
class MainSceneLevelTest : public testing_support::SaveFolderTest {
 protected:
  MainSceneLevelTest() : SaveFolderTest("main-level") {}
};

TEST_F(MainSceneLevelTest, Level21_ItsMapIsInTheMainSceneWithItsObjectsUnderTheRoot) {
  DataManager::CurrentLevel(21);
  engine::LogCapture cap;
  rt_->scenes().LoadScene("Main");
  rt_->Frame();
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0u);
  engine::Scene* main = rt_->scenes().GetSceneByName("Main");
  ASSERT_NE(main, nullptr);
  engine::GameObject* map = nullptr;
  for (engine::GameObject* root : main->GetRootGameObjects())
    if (root->name() == "Level 21") map = root;
  ASSERT_NE(map, nullptr);
  for (const char* point : {"PlayerStart", "WinPoint", "EndPoint"}) {
    engine::Transform* t = map->transform().Find(point);
    ASSERT_NE(t, nullptr) << point;
    EXPECT_EQ(t->parent(), &map->transform()) << point;
  }
  // Level 21 holds eleven enemies, a key and its locked door, two laser doors, two cameras.
  engine::Transform* enemies = map->transform().Find("Enemies");
  ASSERT_NE(enemies, nullptr);
  EXPECT_EQ(enemies->childCount(), 11);
  int keys = 0, locks = 0, lasers = 0, cameras = 0;
  for (engine::GameObject* go : engine::GameObject::FindGameObjectsWithTag("Key"))
    keys += go->transform().IsChildOf(map->transform());
  for (engine::GameObject* go : engine::GameObject::FindGameObjectsWithTag("LockDoor"))
    locks += go->transform().IsChildOf(map->transform());
  for (engine::GameObject* go : engine::GameObject::FindGameObjectsWithTag("LaserDoor"))
    lasers += go->transform().IsChildOf(map->transform());
  for (engine::GameObject* go : engine::GameObject::FindGameObjectsWithTag("SecurityCamera"))
    cameras += go->transform().IsChildOf(map->transform());
  EXPECT_EQ(keys, 1);
  EXPECT_EQ(locks, 1);
  EXPECT_EQ(lasers, 2);
  EXPECT_EQ(cameras, 2);
  EXPECT_TRUE(engine::NavMesh::HasData());
}

TEST_F(MainSceneLevelTest, Reload_ReplacesTheMapWithTheNextLevels) {
  DataManager::CurrentLevel(4);
  rt_->scenes().LoadScene("Main");
  rt_->Frame();
  ASSERT_NE(engine::GameObject::Find("Level 4"), nullptr);
  DataManager::CurrentLevel(5);  // what the HUD does on a win
  rt_->scenes().LoadScene("Main");
  rt_->Frame();
  EXPECT_EQ(engine::GameObject::Find("Level 4"), nullptr);
  EXPECT_NE(engine::GameObject::Find("Level 5"), nullptr);
}

}  // namespace
