// Keys and the doors they open: each key adds one and publishes "PICK_UP_KEY"; each
// locked door takes one key, opens and publishes "USE_KEY"; a door already open takes no
// second key; a door locked for good or touched without a key stays shut. Sliding doors
// open for the player, close behind it, and a one-way door bars the way back.

#include <gtest/gtest.h>

#include "engine/physics/box_collider.h"
#include "engine/tween/tween_animation.h"
#include "game/core/observer_name.h"
#include "game/traps/door_object.h"
#include "game/traps/key_object.h"
#include "tests/game/traps/trap_world.h"

namespace {

using engine::Vector3;
using traps_test::TrapWorld;

class KeysDoorsTest : public ::testing::Test {
 protected:
  // A locked door across the corridor at `z`: a trigger round a solid leaf.
  LockDoorObject* Door(float z) {
    auto* door = world_.Volume<LockDoorObject>("LockDoor", {0, 1.5f, z}, {4, 3, 2.4f});
    engine::GameObject* leaf = engine::GameObject::Create("Body", &door->transform());
    leaf->transform().SetLocalPosition(Vector3::zero());
    auto* solid = leaf->AddComponent<engine::BoxCollider>();
    solid->SetSize({4, 3, 0.4f});
    door->collider = solid;
    return door;
  }
  // Walks the player to `pos` and lets the physics see it.
  void Step(engine::GameObject* player, Vector3 pos) {
    player->transform().SetPosition(pos);
    world_.rt.RunFrames(3);
  }

  TrapWorld world_;
};

TEST_F(KeysDoorsTest, TwoKeysOpenTwoDoorsAndAnOpenDoorTakesNoSecondKey) {
  auto* picked = world_.Count(ObserverName::PICK_UP_KEY);
  auto* used = world_.Count(ObserverName::USE_KEY);
  KeyObject* key1 = world_.Volume<KeyObject>("Key", {0, 0.7f, 2}, {1, 1, 1});
  KeyObject* key2 = world_.Volume<KeyObject>("Key", {0, 0.7f, 4}, {1, 1, 1});
  LockDoorObject* door1 = Door(10);
  LockDoorObject* door2 = Door(20);
  engine::GameObject* player = world_.Walker({0, 0, -5});
  world_.rt.Frame();

  Step(player, {0, 0, 2});
  Step(player, {0, 0, 4});
  EXPECT_EQ(world_.map->keyAmount, 2);
  EXPECT_EQ(picked->count, 2);
  EXPECT_FALSE(key1->gameObject().activeSelf());
  EXPECT_FALSE(key2->gameObject().activeSelf());

  Step(player, {0, 0, 9});
  EXPECT_TRUE(door1->unlocked());
  EXPECT_FALSE(door1->collider->enabled()) << "the way through is open";
  EXPECT_EQ(world_.map->keyAmount, 1);
  EXPECT_EQ(used->count, 1);

  // Back out and into the open door again: it costs nothing.
  Step(player, {0, 0, 5});
  Step(player, {0, 0, 9});
  door1->Unlock();
  EXPECT_EQ(world_.map->keyAmount, 1);
  EXPECT_EQ(used->count, 1);

  Step(player, {0, 0, 19});
  EXPECT_TRUE(door2->unlocked());
  EXPECT_FALSE(door2->collider->enabled());
  EXPECT_EQ(world_.map->keyAmount, 0);
  EXPECT_EQ(used->count, 2);
}

TEST_F(KeysDoorsTest, ADoorStaysShutWithoutAKeyOrWhenLockedForGood) {
  struct Case {
    const char* name;
    int keys;
    bool islock;
  };
  for (const Case c : {Case{"no key", 0, false}, Case{"locked for good", 1, true}}) {
    SCOPED_TRACE(c.name);
    LockDoorObject* door = Door(10);
    door->islock = c.islock;
    world_.map->keyAmount = c.keys;
    engine::GameObject* player = world_.Walker({0, 0, 0});
    world_.rt.Frame();
    Step(player, {0, 0, 9});
    EXPECT_FALSE(door->unlocked());
    EXPECT_TRUE(door->collider->enabled());
    EXPECT_EQ(world_.map->keyAmount, c.keys);
    engine::Destroy(&door->gameObject());
    engine::Destroy(player);
    world_.rt.Frame();
  }
}

TEST_F(KeysDoorsTest, SomethingElseTouchingAKeyLeavesIt) {
  KeyObject* key = world_.Volume<KeyObject>("Key", {0, 0.7f, 2}, {1, 1, 1});
  engine::GameObject* guard = world_.Walker({0, 0, 0});
  guard->SetTag("Enemy");
  world_.rt.Frame();
  Step(guard, {0, 0, 2});
  EXPECT_TRUE(key->gameObject().activeSelf());
  EXPECT_EQ(world_.map->keyAmount, 0);
}

class SlidingDoorTest : public KeysDoorsTest {
 protected:
  DoorObject* SlidingDoor(bool oneWay) {
    auto* door = world_.Volume<DoorObject>("Door", {0, 1.5f, 10}, {4, 3, 4});
    door->oneInteract = oneWay;
    engine::GameObject* panel = engine::GameObject::Create("Panel", &door->transform());
    auto* slide = panel->AddComponent<engine::TweenAnimation>();
    slide->autoPlay = false;
    slide->property = engine::TweenProperty::LocalPosition;
    slide->from = {0, 0, 0, 0};
    slide->to = {3, 0, 0, 0};
    slide->duration = 0.3f;
    door->anims.push_back(slide);
    engine::GameObject* back = engine::GameObject::Create("DoorBox", &door->transform());
    auto* box = back->AddComponent<engine::BoxCollider>();
    box->SetSize({4, 3, 0.4f});
    box->SetEnabled(false);
    door->doorBox = box;
    return door;
  }
  float PanelX(DoorObject* door) { return door->transform().Find("Panel")->localPosition().x; }
};

TEST_F(SlidingDoorTest, OpensForThePlayerAndClosesBehindIt) {
  DoorObject* door = SlidingDoor(false);
  engine::GameObject* player = world_.Walker({0, 0, 0});
  world_.rt.Frame();
  Step(player, {0, 0, 9});
  EXPECT_TRUE(door->isOpen);
  world_.Seconds(0.5f);
  EXPECT_NEAR(PanelX(door), 3, 1e-3f) << "slid open";
  Step(player, {0, 0, 16});
  EXPECT_FALSE(door->isOpen);
  world_.Seconds(0.5f);
  EXPECT_NEAR(PanelX(door), 0, 1e-3f) << "slid shut";
  EXPECT_FALSE(door->doorBox->enabled());
  // It opens again for the way back.
  Step(player, {0, 0, 11});
  EXPECT_TRUE(door->isOpen);
}

TEST_F(SlidingDoorTest, AOneWayDoorBarsTheWayBackOnlyOncePassed) {
  DoorObject* door = SlidingDoor(true);
  engine::GameObject* player = world_.Walker({0, 0, 0});
  world_.rt.Frame();
  // In and back out the same side: an ordinary door.
  Step(player, {0, 0, 9});
  Step(player, {0, 0, 0});
  EXPECT_FALSE(door->isOpen);
  EXPECT_FALSE(door->doorBox->enabled());
  // Through: the way back is closed and the door never opens again.
  Step(player, {0, 0, 9});
  Step(player, {0, 0, 16});
  EXPECT_TRUE(door->doorBox->enabled());
  EXPECT_TRUE(door->isOpen);
  world_.Seconds(0.5f);
  EXPECT_NEAR(PanelX(door), 0, 1e-3f) << "shut behind the player";
  Step(player, {0, 0, 11});
  world_.Seconds(0.5f);
  EXPECT_NEAR(PanelX(door), 0, 1e-3f);
}

}  // namespace
