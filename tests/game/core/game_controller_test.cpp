// The game controller: one survivor across scene loads, its catalogues from content, and
// what it does on its first frame.

#include "game/core/game_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/prefs/preferences_store.h"
#include "engine/scene/scene_manager.h"
#include "game/core/data/data_manager.h"
#include "game/frame/never_sleep.h"
#include "tests/support/save_folder_test.h"
#include "tests/support/test_runtime.h"

namespace {

// The real Main scene over the project's content and the compiled maps, with a save
// folder of its own.
class GameControllerTest : public testing_support::SaveFolderTest {
 protected:
  GameControllerTest() : SaveFolderTest("game-controller") {}

  void LoadMain() { rt_->scenes().LoadScene("Main"); }
  std::vector<GameController*> Controllers() {
    return engine::FindObjectsOfType<GameController>(true);
  }
};

TEST_F(GameControllerTest, MainScene_ControllerHoldsTheFourCatalogues) {
  LoadMain();
  GameController* gc = GameController::Instance();
  ASSERT_NE(gc, nullptr);
  ASSERT_TRUE(gc->characterDatabase);
  ASSERT_TRUE(gc->levelDatabase);
  ASSERT_TRUE(gc->shopDatabase);
  ASSERT_TRUE(gc->soundDatabase);
  EXPECT_EQ(gc->levelDatabase.path, LevelDatabase::kResourcePath);
  EXPECT_EQ(gc->levelDatabase->levelDataObjects.size(), 30u);
  EXPECT_NE(gc->characterDatabase->GetCharacterObject(CharacterType::D), nullptr);
  EXPECT_FALSE(gc->shopDatabase->shopDataObjects.empty());
  EXPECT_EQ(gc->gameState, GameState::IDLE);
  // The coin anchor hangs under the controller, so it survives the next load with it.
  ASSERT_TRUE(gc->coinNextPos);
  EXPECT_TRUE(gc->coinNextPos->IsChildOf(gc->transform()));
}

TEST_F(GameControllerTest, MainScene_ControllerIsKeptAcrossLoads) {
  LoadMain();
  GameController* gc = GameController::Instance();
  ASSERT_NE(gc, nullptr);
  ASSERT_NE(gc->gameObject().scene(), nullptr);
  EXPECT_TRUE(gc->gameObject().scene()->isKeptAcrossLoads());
}

TEST_F(GameControllerTest, FirstFrame_SetsFrameRateAndNeverSleeps) {
  LoadMain();
  EXPECT_NE(rt_->targetFrameRate, 60);  // nothing before the first frame
  rt_->Frame();
  EXPECT_EQ(rt_->targetFrameRate, GameController::kTargetFrameRate);
  EXPECT_EQ(rt_->targetFrameRate, 60);
  EXPECT_EQ(rt_->sleepTimeout, NeverSleep::kNeverSleep);
}

TEST_F(GameControllerTest, FreshInstall_FirstFrameBuildsAndSavesTheSkinRecord) {
  ASSERT_FALSE(rt_->prefs().HasKey(DataManager::kSkinUnlockKey));
  LoadMain();
  GameController* gc = GameController::Instance();
  ASSERT_NE(gc, nullptr);
  EXPECT_TRUE(
      gc->skinUnlock.unlockDataObjects.empty());  // read on the first frame, not at creation
  rt_->Frame();
  ASSERT_EQ(gc->skinUnlock.unlockDataObjects.size(), 1u);
  EXPECT_EQ(gc->skinUnlock.unlockDataObjects[0].skinType, SkinType::skin1);
  EXPECT_EQ(gc->skinUnlock.skinWatchAdsDatas.size(), gc->shopDatabase->shopDataObjects.size());
  for (auto& counter : gc->skinUnlock.skinWatchAdsDatas) EXPECT_EQ(counter.amoundWatched, 0);
  EXPECT_TRUE(rt_->prefs().HasKey(DataManager::kSkinUnlockKey));
  // A fresh install starts on level 1, shown as level 1.
  EXPECT_EQ(DataManager::CurrentLevel(), 1);
  EXPECT_EQ(DataManager::LevelAmount(), 1);
  EXPECT_NE(engine::GameObject::Find("Level 1"), nullptr);
}

TEST_F(GameControllerTest, ReloadedScene_SecondControllerRemovesItself_FirstKeepsItsRecord) {
  LoadMain();
  rt_->Frame();
  GameController* first = GameController::Instance();
  ASSERT_NE(first, nullptr);
  // The shop changes the record in memory; a duplicate must not read it back from the store.
  ShopDataObject bought;
  bought.skinType = SkinType::skin4;
  first->skinUnlock.unlockDataObjects.push_back(bought);
  first->gameState = GameState::PLAYING;

  LoadMain();
  rt_->Frame();
  rt_->Frame();

  EXPECT_EQ(GameController::Instance(), first);
  std::vector<GameController*> all = Controllers();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0], first);
  ASSERT_EQ(first->skinUnlock.unlockDataObjects.size(), 2u);
  EXPECT_EQ(first->skinUnlock.unlockDataObjects[1].skinType, SkinType::skin4);
  // Scene loads do not reset the game state.
  EXPECT_EQ(first->gameState, GameState::PLAYING);
  // The duplicate carried nothing else, so its object went too: reloads do not pile up
  // empty objects in the kept scene.
  LoadMain();
  rt_->Frame();
  int keptControllerObjects = 0;
  for (engine::GameObject* root : rt_->scenes().KeptScene().GetRootGameObjects())
    keptControllerObjects += root->name() == "GameController";
  EXPECT_EQ(keptControllerObjects, 1);
}

TEST_F(GameControllerTest, BadCataloguePath_IsAnErrorNamingTheField) {
  engine::Scene& scene = rt_->scenes().CreateScene("Test");
  rt_->scenes().SetActiveScene(&scene);
  engine::TemplatePtr t = engine::ParseTemplateText(
      R"({"name": "GC", "components": [{"type": "GameController", "levelDatabase": "Data/NoSuchCatalogue"}]})",
      "fixture.json", false);
  ASSERT_NE(t, nullptr);
  engine::LogCapture cap;
  engine::GameObject* go = engine::Instantiate(*t);
  ASSERT_NE(go, nullptr);
  auto* gc = go->GetComponent<GameController>();
  ASSERT_NE(gc, nullptr);
  EXPECT_FALSE(gc->levelDatabase);
  bool named = false;
  for (auto& e : cap.Entries())
    named = named || (e.level == engine::LogLevel::Error &&
                      e.text.find("field 'levelDatabase'") != std::string::npos &&
                      e.text.find("Data/NoSuchCatalogue") != std::string::npos);
  EXPECT_TRUE(named);
}

TEST_F(GameControllerTest, NoController_InstanceIsEmpty) {
  EXPECT_EQ(GameController::Instance(), nullptr);
}

}  // namespace
