// Every template of content/Traps builds without a complaint from the engine, and each
// piece carries the component that makes it work.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/core/log.h"
#include "game/traps/camera_object.h"
#include "game/traps/door_object.h"
#include "game/traps/key_object.h"
#include "game/traps/laser_door_object.h"
#include "game/traps/mesh_destroy.h"
#include "game/traps/rotate_camera_object.h"
#include "game/traps/small_pieces.h"
#include "game/traps/tnt_object.h"
#include "tests/game/traps/trap_world.h"

namespace {

// Each instantiation is a plain function, so the case table can hold one pointer per component
// type. A null object counts as not having the component.
template <class T>
bool Has(engine::GameObject* go) {
  return go && go->GetComponent<T>() != nullptr;
}

TEST(TrapTemplatesTest, EveryTemplateBuildsCleanlyWithItsComponent) {
  traps_test::TrapWorld world;
  struct Case {
    const char* path;
    bool (*check)(engine::GameObject*);
  };
  const Case cases[] = {
      {"Traps/Key", Has<KeyObject>},
      {"Traps/LockDoor", Has<LockDoorObject>},
      {"Traps/Door", Has<DoorObject>},
      {"Traps/LaserDoor", Has<LaserDoorObject>},
      {"Traps/LaserHit", Has<SpawnFX>},
      {"Traps/GlassWall", Has<GlassWall>},
      {"Traps/TNT", Has<TNTObject>},
      {"Traps/SecurityCamera", Has<CameraObject>},
      {"Traps/CameraTurn", Has<RotateCameraObject>},
      {"Traps/StartRotate", Has<StartRotateObject>},
      {"Traps/EndRotate", Has<EndRotateObject>},
      {"Traps/Coin", Has<Coin>},
  };
  // The JSON files on disk are counted against the table, so a template added to the folder
  // without a row fails here.
  int files = 0;
  for (auto& f : std::filesystem::directory_iterator(testing_support::ContentDir() + "/Traps"))
    files += f.path().extension() == ".json";
  EXPECT_EQ(files, int(std::size(cases))) << "a template without a case here";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Opened before the load, so complaints from loading, from instantiating and from the first
    // frame all land in this row's capture. Objects of earlier rows are not destroyed by the loop
    // and share that frame, so a late warning of theirs is reported under the current path.
    engine::LogCapture cap;
    engine::TemplatePtr t = engine::Resources::Load(c.path);
    // Fatal, since the next line dereferences the template; a failed load ends the test and leaves
    // the later rows unchecked.
    ASSERT_NE(t, nullptr);
    engine::GameObject* go = engine::Instantiate(*t, engine::Vector3::zero(), t->rootRotation());
    world.rt.Frame();
    for (auto& e : cap.Entries())
      if (e.level >= engine::LogLevel::Warning) ADD_FAILURE() << e.text;
    EXPECT_TRUE(c.check(go));
  }
}

TEST(TrapTemplatesTest, TheDoorsReferencesReachTheirParts) {
  traps_test::TrapWorld world;
  // Builds a template without running a frame, so the checks below see references and states as
  // instantiation leaves them.
  auto make = [](const char* path) {
    engine::TemplatePtr t = engine::Resources::Load(path);
    return engine::Instantiate(*t, engine::Vector3::zero(), t->rootRotation());
  };
  auto* lock = make("Traps/LockDoor")->GetComponent<LockDoorObject>();
  // Fatal, because the next check reads through the collider.
  ASSERT_TRUE(lock->collider && lock->animator);
  EXPECT_FALSE(lock->collider->isTrigger()) << "the leaf blocks the way";
  auto* door = make("Traps/Door")->GetComponent<DoorObject>();
  EXPECT_EQ(door->anims.size(), 2u);
  for (auto& a : door->anims) EXPECT_TRUE(a);
  ASSERT_TRUE(door->doorBox);
  EXPECT_FALSE(door->doorBox->enabled()) << "the way back starts open";
  auto* camera = make("Traps/SecurityCamera")->GetComponent<CameraObject>();
  ASSERT_EQ(camera->redLightObjects.size(), 1u);
  // Checked link by link, list entry before light, because each step dereferences the one before
  // it.
  ASSERT_TRUE(camera->redLightObjects[0] && camera->redLightObjects[0]->fakeLight);
  EXPECT_FALSE(camera->redLightObjects[0]->fakeLight->activeSelf()) << "off until it sees someone";
  EXPECT_TRUE(camera->warningSound);
}

}  // namespace
