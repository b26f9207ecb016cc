// The Main scene's music across level loads: the kept manager's background music runs on
// through reloads of ordinary levels, a boss level switches to the boss music, and the next
// ordinary level starts the background music again. Also: the scene wires the HUD joystick
// and puts the player on the map's start point, followed by the camera rig.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/scene/scene_manager.h"
#include "game/audio/music_manager.h"
#include "game/core/data/data_manager.h"
#include "game/core/spawn_level_manager.h"
#include "game/player/camera_movement.h"
#include "game/player/joystick_manager.h"
#include "game/player/player_controller.h"
#include "tests/support/test_runtime.h"

namespace {

class LevelMusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dataDir_ = testing_support::MakeTempDir("level-music");
    engine::RuntimeOptions options = testing_support::QuietOptions();
    options.dataDir = dataDir_;
    rt_ = std::make_unique<engine::Runtime>(options);
  }
  void TearDown() override {
    rt_.reset();
    std::filesystem::remove_all(dataDir_);
  }
  MusicManager* Load(int level) {
    DataManager::CurrentLevel(level);
    rt_->scenes().LoadScene("Main");
    rt_->Frame();
    return MusicManager::Instance();
  }
  std::string dataDir_;
  std::unique_ptr<engine::Runtime> rt_;
};

TEST_F(LevelMusicTest, BackgroundMusicRunsOnThroughReloadsAndReturnsAfterABossLevel) {
  engine::LogCapture cap;
  MusicManager* music = Load(3);
  ASSERT_NE(music, nullptr);
  EXPECT_TRUE(music->bgMusicIsPlay());
  EXPECT_TRUE(music->IsMusicPlaying());
  rt_->RunFrames(60);
  const float playedFor = music->musicSource->time();

  EXPECT_EQ(Load(4), music) << "the first manager is kept";
  EXPECT_GE(music->musicSource->time(), playedFor) << "not restarted by the reload";
  EXPECT_EQ(engine::FindObjectsOfType<MusicManager>().size(), 1u);

  Load(5);  // a boss level
  EXPECT_EQ(music->musicSource->clip, music->FightBossMusic);
  Load(6);
  EXPECT_TRUE(music->bgMusicIsPlay());
  EXPECT_LT(music->musicSource->time(), 0.1f);
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0u);
}

TEST_F(LevelMusicTest, MainSceneWiresTheJoystickAndTheCameraTarget) {
  Load(3);
  JoystickManager* joysticks = JoystickManager::Instance();
  ASSERT_NE(joysticks, nullptr);
  ASSERT_TRUE(joysticks->joystick);
  EXPECT_NE(dynamic_cast<FloatingJoystick*>(joysticks->joystick.get()), nullptr);
  EXPECT_FALSE(joysticks->joystick->background->gameObject().activeSelf())
      << "hidden until touched";
  CameraMovement* rig = CameraMovement::Instance();
  ASSERT_NE(rig, nullptr);
  ASSERT_TRUE(rig->targetFollow);
  // The loader put the player on the map's start point and handed it to the rig.
  SpawnLevelManager* loader = SpawnLevelManager::Instance();
  ASSERT_NE(loader, nullptr);
  ASSERT_TRUE(loader->player);
  EXPECT_EQ(rig->targetFollow.get(), &loader->player->transform());
  const engine::GameObject* map = engine::GameObject::Find("Level 3");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(loader->player->transform().position(),
            map->transform().Find("PlayerStart")->position());
  EXPECT_EQ(rig->freeLook->follow.get(), rig->targetFollow.get());
}

}  // namespace
