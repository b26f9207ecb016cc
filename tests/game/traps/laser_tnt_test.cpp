// Laser doors and TNT against the real player: the beam takes the host at once, does
// nothing more within its cooldown, then takes the bare parasite's hit points; a TNT blast
// hurts every enemy within its range by its damage, breaks what breaks, and spares the
// player and its host.

#include <gtest/gtest.h>

#include "engine/physics/box_collider.h"
#include "engine/render/render_components.h"
#include "game/traps/laser_door_object.h"
#include "game/traps/mesh_destroy.h"
#include "game/traps/tnt_object.h"
#include "tests/support/player_fixture.h"

namespace {

using engine::Vector3;
using player_test::PlayerTest;

// An enemy as far as a blast can tell.
class Target : public engine::Behaviour, public IDamageable {
 public:
  int32_t taken = 0;
  int hits = 0;
  void TakeDamage(int32_t damage) override {
    taken += damage;
    ++hits;
  }
};

class LaserTntTest : public PlayerTest {
 protected:
  LaserDoorObject* LaserDoor(float z) {
    engine::GameObject* go = engine::GameObject::Create("LaserDoor");
    go->transform().SetPosition({0, 1, z});
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->SetIsTrigger(true);
    box->SetSize({4, 2, 0.6f});
    return go->AddComponent<LaserDoorObject>();
  }
  Target* Enemy(const char* name, Vector3 pos) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->SetTag("Enemy");
    go->transform().SetPosition(pos);
    go->AddComponent<engine::BoxCollider>()->SetSize({1, 2, 1});
    return go->AddComponent<Target>();
  }
  void TakeHost() {
    MakeBody({0, 0, 1}, "Host");
    rt_->Frame();
    rt_->RunFrames(47);  // the whole bite
    ASSERT_EQ(player_->playerState, PlayerState::parasitic);
  }
};

TEST_F(LaserTntTest, TheBeamTakesTheHostThenWaitsItsCooldownThenTakesTheParasite) {
  MakePlayer(2);
  TakeHost();
  const float hp = player_->hp;
  ASSERT_GT(hp, 0);
  LaserDoorObject* door = LaserDoor(6);
  rt_->Frame();

  player_->transform().SetPosition({0, 0, 6});
  rt_->RunFrames(2);
  EXPECT_FALSE(player_->currentHost) << "the host is gone at once";
  EXPECT_EQ(player_->playerState, PlayerState::normal);
  EXPECT_EQ(Published(ObserverName::KILL_HOST), 1);
  EXPECT_FALSE(door->allowDoDamage);
  EXPECT_EQ(player_->hp, hp) << "the parasite itself is spared";

  // Out and back in (and standing in it) within the second: nothing more.
  player_->transform().SetPosition({0, 0, 0});
  RunSeconds(0.3f);
  player_->transform().SetPosition({0, 0, 6});
  RunSeconds(0.5f);
  EXPECT_EQ(player_->hp, hp);
  EXPECT_FALSE(player_->isDead);
  EXPECT_EQ(Published(ObserverName::LOSES), 0);

  // Once armed again, the bare parasite still inside loses every hit point.
  RunSeconds(0.4f);
  EXPECT_TRUE(player_->isDead);
  EXPECT_LE(player_->hp, 0);
  EXPECT_EQ(Published(ObserverName::LOSES), 1);
}

TEST_F(LaserTntTest, OnlyThePlayerSetsTheBeamOff) {
  MakePlayer(2);
  LaserDoorObject* door = LaserDoor(6);
  Target* guard = Enemy("Guard", {0, 0, 20});
  rt_->Frame();
  // A guard walking through (kinematic, so the trigger notices it) is not the player.
  guard->gameObject().AddComponent<engine::Rigidbody>()->isKinematic = true;
  guard->transform().SetPosition({0, 0, 6});
  rt_->RunFrames(3);
  EXPECT_TRUE(door->allowDoDamage);
  EXPECT_EQ(guard->taken, 0);
  EXPECT_FALSE(player_->isDead);
}

TEST_F(LaserTntTest, ABlastHurtsEveryEnemyWithinItsRangeButNotThePlayer) {
  MakePlayer(2);
  TakeHost();
  const float hp = player_->hp;
  engine::GameObject* barrel = engine::GameObject::Create("TNT");
  barrel->transform().SetPosition({2, 0, 0});
  barrel->AddComponent<engine::BoxCollider>()->SetSize({0.8f, 1.1f, 0.8f});
  TNTObject* tnt = barrel->AddComponent<TNTObject>();
  Target* near1 = Enemy("Near1", {5, 0, 0});
  Target* near2 = Enemy("Near2", {2, 0, -4});
  Target* far = Enemy("Far", {9, 0, 0});
  engine::Ref<engine::GameObject> barrelRef(barrel);
  rt_->Frame();

  tnt->Explode();
  tnt->Explode();  // a second shot in the same step
  rt_->Frame();
  EXPECT_EQ(near1->taken, 10);
  EXPECT_EQ(near2->taken, 10);
  EXPECT_EQ(far->taken, 0) << "6.5 units away, beyond the default range of 5";
  EXPECT_EQ(player_->hp, hp);
  EXPECT_TRUE(player_->currentHost) << "the host inside the player is spared too";
  EXPECT_FALSE(player_->currentHost->isDead);
  EXPECT_FALSE(barrelRef) << "the barrel is gone";
}

TEST_F(LaserTntTest, ABlastShattersGlassInReach) {
  MakePlayer(2);
  engine::GameObject* barrel = engine::GameObject::Create("TNT");
  barrel->transform().SetPosition({0, 0, 5});
  TNTObject* tnt = barrel->AddComponent<TNTObject>();
  engine::GameObject* glass = engine::GameObject::Create("Glass");
  glass->transform().SetPosition({0, 1.5f, 8});
  glass->AddComponent<engine::MeshFilter>()->mesh = engine::MeshBuilder::Box({3, 3, 0.2f});
  glass->AddComponent<engine::MeshRenderer>();
  glass->AddComponent<engine::BoxCollider>()->SetSize({3, 3, 0.2f});
  auto* wall = glass->AddComponent<GlassWall>();
  engine::Ref<engine::GameObject> glassRef(glass);
  rt_->Frame();
  tnt->Explode();
  EXPECT_EQ(wall->parts().size(), 2u) << "one cut by default";
  rt_->Frame();
  EXPECT_FALSE(glassRef);
}

}  // namespace
