// The small pieces: a spin of 100 degrees a second, a timed effect that removes itself,
// an invisible volume, and a coin that is collected and removed 3 s later.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/box_collider.h"
#include "engine/render/render_components.h"
#include "game/traps/small_pieces.h"
#include "tests/game/traps/trap_world.h"

namespace {

using engine::Vector3;
using traps_test::TrapWorld;

// The 100 degrees a second are checked over 30 frames at 60 a second: 100 x 0.5 = 50 degrees, so a
// start near 30 ends near 80.
TEST(SmallPiecesTest, RotateSpinsAHundredDegreesASecondFromItsOwnAngles) {
  TrapWorld world;
  engine::GameObject* go = engine::GameObject::Create("Key");
  go->transform().SetLocalEulerAngles({0, 30, 0});
  go->AddComponent<Rotate>();
  world.rt.Frame();
  // Read after the first frame, so a turn made in that frame is not counted in the half second.
  const float before = go->transform().localEulerAngles().y;
  world.Seconds(0.5f);
  // Adding 360 before the remainder keeps a turn across the 0/360 seam positive: 350 to 40 gives
  // -310 + 360 = 50.
  const float turned = std::fmod(go->transform().localEulerAngles().y - before + 360.0f, 360.0f);
  EXPECT_NEAR(turned, 50, 0.5f);
}

TEST(SmallPiecesTest, SpawnFxRemovesItselfAfterItsLifetime) {
  TrapWorld world;
  engine::GameObject* go = engine::GameObject::Create("Spark");
  go->AddComponent<SpawnFX>()->lifetime = 1;
  engine::Ref<engine::GameObject> fx(go);
  // 0.9 s is 54 frames and the next 0.2 s adds 12, so the two checks stand at 0.9 s and 1.1 s
  // around the lifetime of 1 s.
  world.Seconds(0.9f);
  EXPECT_TRUE(fx);
  world.Seconds(0.2f);
  EXPECT_FALSE(fx);
}

TEST(SmallPiecesTest, InvisibleHidesTheFirstMeshBelowIt) {
  TrapWorld world;
  engine::GameObject* go = engine::GameObject::Create("Volume");
  go->AddComponent<Invisible>();
  // The mesh sits on a child, so Invisible has to search below its own object.
  engine::GameObject* marker = engine::GameObject::Create("Marker", &go->transform());
  auto* mesh = marker->AddComponent<engine::MeshRenderer>();
  world.rt.Frame();
  EXPECT_FALSE(mesh->enabled());
}

TEST(SmallPiecesTest, ACollectedCoinHidesAtOnceAndIsRemovedThreeSecondsLater) {
  TrapWorld world;
  engine::GameObject* go = engine::GameObject::Create("Coin");
  auto* coin = go->AddComponent<Coin>();
  coin->renderer = go->AddComponent<engine::MeshRenderer>();
  coin->collider = go->AddComponent<engine::BoxCollider>();
  engine::Ref<engine::GameObject> ref(go);
  world.rt.Frame();
  // No frame runs before the two checks, so Collect itself must switch both parts off.
  coin->Collect();
  EXPECT_FALSE(coin->renderer->enabled());
  EXPECT_FALSE(coin->collider->enabled());
  world.Seconds(2.9f);
  EXPECT_TRUE(ref);
  world.Seconds(0.2f);
  EXPECT_FALSE(ref);
}

}  // namespace
