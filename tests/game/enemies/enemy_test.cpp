// The stealth guard: its patrol, alert, chase with memory, damage, the three ways its
// life as an enemy ends, mind control and the win halt.

#include "game/enemies/enemy.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "game/ui/ui_manager.h"
#include "tests/support/enemy_world.h"

using enemy_test::EnemyWorld;
using enemy_test::Quarry;
using engine::Vector3;

namespace {

// The points at which a patrolling guard pauses, in order, for `frames` frames.
std::vector<int> PauseOrder(EnemyWorld& w, Enemy* e, int frames) {
  // Records a point only on the frame where `waiting` turns true. A pause of 0.2 s lasts about 12
  // frames but adds one entry, and `current_path` still names the point just reached at that
  // moment.
  std::vector<int> order;
  bool wasWaiting = false;
  for (int i = 0; i < frames; ++i) {
    w.rt.Frame();
    if (e->waiting && !wasWaiting) order.push_back(e->current_path);
    wasWaiting = e->waiting;
  }
  return order;
}

}  // namespace

TEST(EnemySetUp, TakesTheCatalogueRecordAndBuildsThePath) {
  EnemyWorld w;
  Enemy* e = w.Guard("Guard", {0, 0, 0});
  e->patrol_path = {w.Point({0, 0, 4}), engine::Ref<engine::Transform>(), w.Point({4, 0, 4})};
  w.Frames(1);
  // These numbers are not set in this test; they come from the catalogue record the world
  // supplies, so a change to that record must be matched here.
  EXPECT_EQ(e->dmg, 7);
  EXPECT_FLOAT_EQ(e->hp, 30);
  EXPECT_FLOAT_EQ(e->rangeAtk, 2);
  EXPECT_EQ(e->goldReward, 12);
  EXPECT_FLOAT_EQ(e->enemyVision->vision_range, 10);
  EXPECT_FLOAT_EQ(e->enemyVision->vision_angle, 60);
  EXPECT_FLOAT_EQ(e->baseAttack->atkCooldown, 1);
  EXPECT_FLOAT_EQ(e->targetSpeed, 10);
  EXPECT_GE(e->followStopDistance, 5);
  EXPECT_LE(e->followStopDistance, 9);
  // The start point first, the empty entry left out.
  ASSERT_EQ(e->path_list.size(), 3u);
  EXPECT_EQ(e->path_list[0], Vector3(0, 0, 0));
  EXPECT_EQ(e->path_list[2], Vector3(4, 0, 4));
  // The guard already stands on point 0, its start, so its first goal is point 1.
  EXPECT_EQ(e->current_path, 1);
}

TEST(EnemyPatrol, RewindWalksThePathForwardThenBack) {
  EnemyWorld w;
  Enemy* e = w.Guard("Guard", {0, 0, 0}, false);
  e->wait_time = 0.2f;
  e->patrol_path = {w.Point({0, 0, 4}), w.Point({4, 0, 4}), w.Point({4, 0, 8})};
  // S=0, A=1, B=2, C=3: S-A-B-C-B-A-S-A.
  const std::vector<int> order = PauseOrder(w, e, 60 * 30);
  ASSERT_GE(order.size(), 8u) << "the guard stopped walking";
  EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 8),
            (std::vector<int>{1, 2, 3, 2, 1, 0, 1, 2}));
}

TEST(EnemyPatrol, LoopGoesRoundTheCircle) {
  EnemyWorld w;
  Enemy* e = w.Guard("Guard", {0, 0, 0}, false);
  e->type = EnemyPatrolType::Loop;
  e->wait_time = 0.2f;
  e->patrol_path = {w.Point({0, 0, 4}), w.Point({4, 0, 4})};
  const std::vector<int> order = PauseOrder(w, e, 60 * 20);
  ASSERT_GE(order.size(), 5u);
  // The third entry tells the two patrol types apart: a loop goes from 2 straight to 0, where a
  // rewinding guard would go back to 1.
  EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 5), (std::vector<int>{1, 2, 0, 1, 2}));
}

TEST(EnemyPatrol, APathOfOnlyTheStartPointKeepsTheGuardThere) {
  for (EnemyPatrolType type : {EnemyPatrolType::Rewind, EnemyPatrolType::Loop}) {
    EnemyWorld w;
    Enemy* e = w.Guard("Guard", {2, 0, 3}, false);
    e->type = type;
    // Four seconds is time enough for a guard with a single point to drift away or step to an
    // index outside its list.
    w.Frames(240);
    EXPECT_EQ(e->current_path, 0) << int(type);
    EXPECT_LT(Vector3::Distance(e->transform().position(), {2, 0, 3}), 0.05f) << int(type);
  }
}

TEST(EnemyPatrol, ABlockedWayReversesARewindPathOnePointEarly) {
  EnemyWorld w;
  Enemy* e = w.Guard("Guard", {0, 0, 0}, false);
  e->wait_time = 0.2f;
  e->patrol_path = {w.Point({0, 0, 4}), w.Point({0, 0, 12})};
  // The leg from A to B runs along x = 0 from z = 4 to z = 12, so a wall at z = 8 cuts it halfway.
  w.Wall({0, 1, 8}, {6, 2, 0.4f});  // between A and B
  // It reaches A, heads for B, is stopped by the wall, and after 2 s turns back to A.
  ASSERT_TRUE(w.RunUntil([&] { return e->current_path == 2; }, 600));
  ASSERT_TRUE(w.RunUntil([&] { return e->current_path != 2; }, 60 * 5));
  EXPECT_EQ(e->current_path, 1);
  // The index alone does not show the direction. With the flag set, the guard carries on from A to
  // the start instead of trying B again.
  EXPECT_TRUE(e->path_rewind);
  EXPECT_LT(e->transform().position().z, 8);
}

TEST(EnemyPatrol, PathSteppingTable) {
  struct Case {
    EnemyPatrolType type;
    int count, from;
    bool rewind;
    int next;
    bool rewindAfter;
  };
  // The direction flips at an end before the step is taken: from 3 of 4 going forward, the flag
  // becomes true and the next index is 2. Loop wraps from 3 to 0 and leaves the flag alone.
  // FacingOnly turns round at its ends as Rewind does. With a single point the flag still flips,
  // but the index stays 0 and does not become -1.
  const Case cases[] = {
      {EnemyPatrolType::Rewind, 4, 1, false, 2, false},
      {EnemyPatrolType::Rewind, 4, 3, false, 2, true},
      {EnemyPatrolType::Rewind, 4, 0, true, 1, false},
      {EnemyPatrolType::Loop, 4, 3, false, 0, false},
      {EnemyPatrolType::FacingOnly, 2, 1, false, 0, true},
      {EnemyPatrolType::Rewind, 1, 0, false, 0, true},
  };
  EnemyWorld w;
  Enemy* e = w.Guard("Guard", {0, 0, 0}, false);
  for (const Case& c : cases) {
    e->type = c.type;
    // Stepping depends on the number of points and not on where they are, so zero vectors will do.
    // No frame is run in this test, so the guard's own set-up does not replace this list.
    e->path_list.assign(size_t(c.count), Vector3());
    e->current_path = c.from;
    e->path_rewind = c.rewind;
    e->GoToNextPath();
    EXPECT_EQ(e->current_path, c.next) << int(c.type) << " from " << c.from;
    EXPECT_EQ(e->path_rewind, c.rewindAfter) << int(c.type) << " from " << c.from;
  }
  // A blocked FacingOnly guard does not rewind.
  e->type = EnemyPatrolType::FacingOnly;
  e->current_path = 1;
  e->path_rewind = false;
  e->RewindPath();
  EXPECT_EQ(e->current_path, 1);
}

TEST(EnemyAlert, StopsAtOnceLooksThenWalksToThePoint) {
  EnemyWorld w;
  Enemy* e = w.Guard("Guard", {0, 0, 0}, false);
  e->patrol_path = {w.Point({0, 0, 10})};
  // Half a second of walking comes first, since stopping at once can only be seen on a guard that
  // is moving.
  w.Frames(30);
  const float zBefore = e->transform().position().z;
  ASSERT_GT(zBefore, 0.2f) << "the guard should be walking";
  e->Alert({6, 0, 0});
  EXPECT_EQ(e->GetState(), EnemyState::Alert);
  // These 2.5 s must fall within the looking phase. The 0.3 allowed below leaves room for a short
  // slide to a stop.
  w.Frames(int(60 * 2.5f));
  // It looked toward the point without walking.
  EXPECT_LT(Vector3::Distance(e->transform().position(), {0, 0, zBefore}), 0.3f);
  // A facing with x above 0.9 lies within about 26 degrees of +x. Seen from (0, 0, z), the point
  // (6, 0, 0) is inside that cone as long as the guard had walked less than about 2.9.
  EXPECT_GT(e->GetFacing().x, 0.9f);
  w.Frames(60 * 5);
  EXPECT_LT(Vector3::Distance(e->transform().position(), {6, 0, 0}), 1.5f);
}

TEST(EnemyAlert, IsIgnoredWhileChasing) {
  EnemyWorld w;
  Enemy* e = w.Guard("Guard", {0, 0, 0}, false);
  Quarry* p = w.Player({0, 0, 6});
  w.Frames(1);
  e->Follow(&p->transform());
  w.Frames(10);
  e->Alert({-5, 0, 0});
  EXPECT_EQ(e->GetState(), EnemyState::Chase);
  // Ten frames of chasing are about 0.17 s. An alert that re-entered the state would have put the
  // timer back to zero.
  EXPECT_GT(e->GetStateTimer(), 0.1f);
  EXPECT_NE(e->alert_target, Vector3(-5, 0, 0));
}

TEST(EnemyChase, KeepsTrackingTheTruePositionForTheMemoryDuration) {
  EnemyWorld w;
  Enemy* e = w.Guard("Guard", {0, 0, 0}, false);
  // One second is 60 frames. The first check comes 30 frames after sight is lost, when the memory
  // still holds, and the next move of the quarry comes after 70 frames, when it has run out.
  e->memory_duration = 1;
  Quarry* p = w.Player({0, 0, 20});
  w.Frames(1);
  e->Follow(&p->transform());
  w.Frames(2);
  // Clearing the target by hand stands for losing sight. The quarry itself stays in the world, so
  // its true position can still be read.
  e->follow_target = nullptr;  // out of sight
  p->transform().SetPosition({10, 0, 20});
  w.Frames(30);
  EXPECT_EQ(e->last_seen_pos, Vector3(10, 0, 20));
  w.Frames(40);  // past the memory
  p->transform().SetPosition({-10, 0, 20});
  w.Frames(5);
  EXPECT_EQ(e->last_seen_pos, Vector3(10, 0, 20)) << "the memory should have run out";
  EXPECT_EQ(e->move_target, Vector3(10, 0, 20));
}

TEST(EnemyDamage, ChoosesTheNearestDamageableAsQuarryWithoutChangingState) {
  EnemyWorld w;
  Enemy* e = w.Guard("Guard", {0, 0, 0}, false);
  Quarry* near = w.Player({3, 0, 0});
  // The farther quarry is registered second, so a rule that simply took the last one would fail
  // here.
  w.Player({6, 0, 0});
  w.Frames(1);
  e->TakeDamage(10);
  EXPECT_FLOAT_EQ(e->hp, 20);
  EXPECT_EQ(e->follow_target.get(), &near->transform());
  // Damage names a quarry but does not start the chase by itself.
  EXPECT_EQ(e->GetState(), EnemyState::Patrol);
  EXPECT_TRUE(w.deaths.empty());
}

TEST(EnemyDamage, LethalDamageKillsOnceAndPaysOut) {
  EnemyWorld w;
  Enemy* e = w.Guard("Guard", {1, 0, 2});
  w.Frames(1);
  e->TakeDamage(100);
  // A hit on a dead guard must not pay out again, and the hit points stop at 0 instead of going to
  // 30 - 100 = -70.
  e->TakeDamage(100);
  EXPECT_TRUE(e->isDead);
  EXPECT_FLOAT_EQ(e->hp, 0);
  ASSERT_EQ(w.deaths.size(), 1u);
  EXPECT_EQ(w.deaths[0].goldReward, 12);
  EXPECT_EQ(w.deaths[0].pos, Vector3(1, 0, 2));
  EXPECT_FALSE(e->enabled());
  EXPECT_FALSE(e->enemyVision->enabled());
  EXPECT_TRUE(EnemyVision::GetAll().empty()) << "noise must no longer reach a dead guard";
  EXPECT_TRUE(e->GetComponent<engine::Rigidbody>()->useGravity);
}

TEST(EnemyLifeEnds, ENEMY_DIE_IsReportedExactlyOnce) {
  struct Case {
    const char* name;
    void (*act)(Enemy*, engine::GameObject*);
  };
  // Each case ends the guard's life as an enemy in two steps, and just one of them may report it.
  // In the first case the bite has already reported the death, so the later kill must add nothing.
  const Case cases[] = {
      {"mind-controlled, later killed",
       [](Enemy* e, engine::GameObject* player) {
         e->OnControlled(player);
         e->TakeDamage(1000);
       }},
      {"taken as host, later killed by the player",
       [](Enemy* e, engine::GameObject* player) {
         e->OnChange(&player->transform());
         e->UnParasitic();
         e->TakeDamage(1000);
       }},
      {"killed twice",
       [](Enemy* e, engine::GameObject*) {
         e->Kill(true);
         e->Kill(true);
       }},
  };
  for (const Case& c : cases) {
    EnemyWorld w;
    Enemy* e = w.Guard("Guard", {0, 0, 0});
    Quarry* p = w.Player({0, 0, -3});
    w.Frames(1);
    c.act(e, &p->gameObject());
    // Two more frames give a late second report the chance to show up before the count.
    w.Frames(2);
    EXPECT_EQ(w.deaths.size(), 1u) << c.name;
    EXPECT_TRUE(e->isDead) << c.name;
  }
}

TEST(EnemyLifeEnds, TakenAsHostStopsItsOwnLife) {
  EnemyWorld w;
  Enemy* e = w.Guard("Guard", {0, 0, 0});
  Quarry* p = w.Player({0, 0, -3});
  w.Frames(1);
  e->OnChange(&p->transform());
  EXPECT_EQ(e->GetState(), EnemyState::Parasitic);
  EXPECT_FALSE(e->enabled());
  EXPECT_FALSE(e->enemyVision->enabled());
  // The body is gone only once a frame has run, so checking right after OnChange would be too
  // early.
  w.Frames(1);
  EXPECT_EQ(e->GetComponent<engine::Rigidbody>(), nullptr) << "the body is the player's to move";
}

TEST(EnemyLifeEnds, AHostTakenInTheChaseNeverStrikesItsOldQuarry) {
  EnemyWorld w;
  Enemy* e = w.Guard("Guard", {0, 0, 0});
  // At 1.5 the quarry is inside the guard's attack range of 2, so distance cannot be what spares
  // it.
  Quarry* p = w.Player({0, 0, 1.5f});
  w.Frames(1);
  // The player is made the quarry before it takes the body, so the guard would still hold it as a
  // target if the takeover did not cut that tie.
  e->Follow(&p->transform());
  e->OnChange(&p->transform());
  // The player fires the host's weapon with its own damage; the host's attack clip still
  // calls the guard's Attack at the moment of each blow it shows.
  e->baseAttack->SetDamage(1000);
  e->Attack();
  // A blow may land some time after Attack is called, so a full second passes before the damage is
  // read.
  w.Frames(60);
  EXPECT_EQ(p->taken, 0) << "the host struck the parasite inside it";
}

TEST(EnemyMindControl, TakesTheCatalogueDamageAndFollowsTheOwner) {
  EnemyWorld w;
  Enemy* e = w.Guard("Guard", {0, 0, 0});
  Quarry* p = w.Player({0, 0, -4});
  w.Frames(1);
  e->OnControlled(&p->gameObject());
  EXPECT_EQ(e->GetState(), EnemyState::MindControl);
  EXPECT_TRUE(e->IsMindControlled());
  // The catalogue keeps a separate damage for an ally: 7 as an enemy becomes 15 once bitten.
  EXPECT_EQ(e->dmg, 15);
  EXPECT_FLOAT_EQ(e->lookRadius, 15);
  EXPECT_FLOAT_EQ(e->run_speed, 10);
  EXPECT_EQ(e->owner.get(), p);
  w.Frames(2);
  EXPECT_EQ(e->move_target, Vector3(0, 0, -4));
  EXPECT_EQ(e->last_target.get(), &p->transform());
}

TEST(EnemyMindControl, TheLastRegisteredCandidateDecides) {
  EnemyWorld w;
  Enemy* e = w.Guard("Ally", {0, 0, 0});
  Quarry* p = w.Player({0, 0, -2});
  Quarry* first = w.Player({3, 0, 0});
  // Both candidates are 3 units from the guard, so distance cannot decide between them and only
  // the order of registration can.
  Quarry* second = w.Player({-3, 0, 0});
  w.Frames(1);
  e->OnControlled(&p->gameObject());
  w.Frames(1);
  EXPECT_EQ(e->follow_target.get(), &second->transform());
  // A later candidate out of reach clears what the one before found.
  second->transform().SetPosition({-40, 0, 0});
  // At 40 units the second candidate is beyond the ally's look radius of 15, while the first is
  // still 3 away. Candidates are looked at in order and the last one has its say, even when its
  // say is nobody.
  w.Frames(1);
  EXPECT_NE(e->follow_target.get(), &first->transform());
  EXPECT_EQ(e->last_target.get(), &p->transform()) << "with nothing found it follows its owner";
}

TEST(EnemyMindControl, AnOwnerTenUnitsAwayCallsItBack) {
  EnemyWorld w;
  Enemy* e = w.Guard("Ally", {0, 0, 0});
  // The owner stands at exactly 10, which already counts as too far. The candidate 2 units away
  // would otherwise be an easy pick.
  Quarry* p = w.Player({0, 0, -10});
  w.Player({2, 0, 0});
  w.Frames(1);
  e->OnControlled(&p->gameObject());
  w.Frames(1);
  EXPECT_EQ(e->follow_target.get(), nullptr);
  EXPECT_EQ(e->move_target, Vector3(0, 0, -10));
}

TEST(EnemyHalt, AWinOrADeadOwnerStopsEveryEnemyInTheSameFrame) {
  for (bool win : {true, false}) {
    EnemyWorld w;
    // The HUD records the win; the guards read its flag.
    engine::GameObject::Create("HUD")->AddComponent<UIManager>();
    Enemy* a = w.Guard("A", {0, 0, 0}, false);
    Enemy* b = w.Guard("B", {5, 0, 0}, false);
    Quarry* p = w.Player({2, 0, 0});
    a->patrol_path = {w.Point({0, 0, 10})};
    b->patrol_path = {w.Point({5, 0, 10})};
    // Both guards need to be under way first, or standing still afterwards would show nothing.
    w.Frames(30);
    if (win) {
      // The payload is false, yet the guards must halt all the same: the topic itself counts as
      // the win.
      Observer::Instance().Notify(ObserverName::WIN, false);
    } else {
      // Both guards get the same owner, so one death has to stop the two of them.
      a->OnControlled(&p->gameObject());
      b->OnControlled(&p->gameObject());
      p->isDead = true;
    }
    w.Frames(1);
    // Positions are taken after the single frame in which the halt has to take hold; half a second
    // later neither guard may have moved on.
    const Vector3 pa = a->transform().position(), pb = b->transform().position();
    w.Frames(30);
    EXPECT_LT(Vector3::Distance(a->transform().position(), pa), 0.01f) << win;
    EXPECT_LT(Vector3::Distance(b->transform().position(), pb), 0.01f) << win;
  }
}

TEST(EnemyRegistry, ListsLiveEnemiesAndAnswersRangeQueries) {
  EnemyWorld w;
  Enemy* a = w.Guard("A", {0, 0, 0}, false);
  Enemy* b = w.Guard("B", {5, 0, 0}, false);
  EXPECT_EQ(Enemy::GetAll().size(), 2u);
  // From (4, 0, 0), B is 1 away and A is 4 away. A range of 1.5 therefore finds B, while 1 and 0.5
  // find neither.
  EXPECT_EQ(Enemy::GetNearest({4, 0, 0}, 10), b);
  EXPECT_EQ(Enemy::GetNearest({4, 0, 0}, 1.5f), b);
  EXPECT_EQ(Enemy::GetNearest({4, 0, 0}, 1), nullptr) << "strictly nearer than the range";
  EXPECT_EQ(Enemy::GetNearest({4, 0, 0}, 0.5f), nullptr);
  // B lies at exactly 5 and is left out, so the one enemy returned is A at distance 0.
  EXPECT_EQ(Enemy::GetAllInRange({0, 0, 0}, 5).size(), 1u) << "strictly nearer than the range";
  engine::Destroy(b->gameObject());
  // Destruction needs a frame to take effect before the registry is read again.
  w.Frames(1);
  ASSERT_EQ(Enemy::GetAll().size(), 1u);
  EXPECT_EQ(Enemy::GetAll()[0], a);
}

TEST(EnemySetUp, WithoutPatrolPathItWalksThePointsUnderItsPathChild) {
  EnemyWorld w;
  Enemy* e = w.Guard("Guard", {0, 0, 0}, false);
  engine::GameObject* route = engine::GameObject::Create("Path Loop");
  route->transform().SetParent(&e->transform(), false);
  for (Vector3 p : {Vector3(0, 0, 4), Vector3(4, 0, 4)}) {
    engine::Transform* point = w.Point(p);
    // Guard and route both sit at the origin, so hanging the points under the route leaves their
    // coordinates as given.
    point->SetParent(&route->transform());
  }
  w.Frames(1);
  // The start point plus the two children, the same layout that an explicit `patrol_path`
  // produces.
  ASSERT_EQ(e->path_list.size(), 3u);
  EXPECT_EQ(e->path_list[1], Vector3(0, 0, 4));
  EXPECT_EQ(e->path_list[2], Vector3(4, 0, 4));
}
