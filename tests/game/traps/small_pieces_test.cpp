// The small pieces: a spin of 100 degrees a second, a timed effect that removes itself,
// an invisible volume, a coin that is collected and removed 3 s later, and a map's coin
// that the player picks up by walking into it.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/physics/box_collider.h"
#include "engine/render/render_components.h"
#include "game/core/data/data_manager.h"
#include "game/traps/small_pieces.h"
#include "game/ui/ui_manager.h"
#include "tests/game/traps/trap_world.h"

namespace {

using engine::Vector3;
using traps_test::TrapWorld;

TEST(SmallPiecesTest, RotateSpinsAHundredDegreesASecondFromItsOwnAngles) {
  TrapWorld world;
  engine::GameObject* go = engine::GameObject::Create("Key");
  go->transform().SetLocalEulerAngles({0, 30, 0});
  go->AddComponent<Rotate>();
  world.rt.Frame();
  const float before = go->transform().localEulerAngles().y;
  world.Seconds(0.5f);
  const float turned = std::fmod(go->transform().localEulerAngles().y - before + 360.0f, 360.0f);
  EXPECT_NEAR(turned, 50, 0.5f);
}

TEST(SmallPiecesTest, SpawnFxRemovesItselfAfterItsLifetime) {
  TrapWorld world;
  engine::GameObject* go = engine::GameObject::Create("Spark");
  go->AddComponent<SpawnFX>()->lifetime = 1;
  engine::Ref<engine::GameObject> fx(go);
  world.Seconds(0.9f);
  EXPECT_TRUE(fx);
  world.Seconds(0.2f);
  EXPECT_FALSE(fx);
}

TEST(SmallPiecesTest, InvisibleHidesTheFirstMeshBelowIt) {
  TrapWorld world;
  engine::GameObject* go = engine::GameObject::Create("Volume");
  go->AddComponent<Invisible>();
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
  coin->Collect();
  EXPECT_FALSE(coin->renderer->enabled());
  EXPECT_FALSE(coin->collider->enabled());
  world.Seconds(2.9f);
  EXPECT_TRUE(ref);
  world.Seconds(0.2f);
  EXPECT_FALSE(ref);
}

// The coin a map places (Traps/Coin): the player walking into it gets exactly one coin,
// however long it stays or comes back; anything else walking into it leaves it.
TEST(SmallPiecesTest, TheMapsCoinCreditsOneCoinToThePlayerWhoWalksIntoIt) {
  TrapWorld world;
  engine::GameObject::Create("HUD")->AddComponent<UIManager>();
  engine::TemplatePtr t = engine::Resources::Load("Traps/Coin");
  ASSERT_NE(t, nullptr);
  engine::GameObject* go = engine::Instantiate(*t, {0, 0, 4}, t->rootRotation());
  auto* coin = go->GetComponent<Coin>();
  ASSERT_TRUE(coin && coin->renderer && coin->collider);
  engine::Ref<engine::GameObject> ref(go);
  const int before = DataManager::Gold();

  engine::GameObject* guard = world.Walker({0, 0, 0});
  guard->SetTag("Enemy");
  engine::GameObject* player = world.Walker({3, 0, 0});
  world.rt.Frame();
  guard->transform().SetPosition({0, 0, 4});
  world.rt.RunFrames(3);
  EXPECT_EQ(DataManager::Gold(), before) << "only the player picks coins up";
  EXPECT_TRUE(coin->renderer->enabled());
  guard->transform().SetPosition({0, 0, -6});

  player->transform().SetPosition({0, 0, 4});
  world.rt.RunFrames(3);
  EXPECT_EQ(DataManager::Gold(), before + 1);
  EXPECT_FALSE(coin->renderer->enabled()) << "gone from sight at once";
  player->transform().SetPosition({0, 0, 0});
  world.rt.RunFrames(3);
  player->transform().SetPosition({0, 0, 4});
  world.Seconds(1);
  EXPECT_EQ(DataManager::Gold(), before + 1) << "one coin, once";
  world.Seconds(2.1f);
  EXPECT_FALSE(ref) << "removed three seconds after the pick-up";
}

}  // namespace
