// What guards see and hear: the sight test, the alert-to-chase ladder, losing a quarry,
// noise, group detection, and the cone display.

#include "game/enemies/enemy_vision.h"

#include <gtest/gtest.h>

#include "engine/physics/box_collider.h"
#include "engine/render/render_components.h"
#include "game/enemies/enemy.h"
#include "game/enemies/field_of_view.h"
#include "game/enemies/noise.h"
#include "game/enemies/vision_cone.h"
#include "game/enemies/vision_target.h"
#include "game/screens/player_options.h"
#include "tests/support/enemy_world.h"

using enemy_test::EnemyWorld;
using enemy_test::Quarry;
using engine::Vector3;

namespace {
// Small scenes put guards, which face +z, and quarries at chosen distances, then check what the
// guards make of them. Each test has its own EnemyWorld and runs a frame before it asks a guard
// anything. After that, direct calls such as CanSeeVisionTarget or TriggerNoise are judged at
// once, while the ladder from Patrol through Alert and Chase to Confused is driven by counted
// frames. TargetOf links the two halves: it fetches from a Quarry the VisionTarget that the vision
// calls take. The last tests read back the meshes and colours of the sight displays.
VisionTarget* TargetOf(Quarry* q) { return q->GetComponent<VisionTarget>(); }
}  // namespace

TEST(VisionSight, HeightLimitsTheConeButNotTouch) {
  struct Case {
    Vector3 pos;
    bool seen;
    float touch = 1;
  };
  // The two rows at {0, 1.5, 0.5} differ in touch range alone. Their full distance is sqrt(1.5² +
  // 0.5²), about 1.58, so a touch range of 1 misses and 2 reaches. Measured flat, 0.5 would
  // already count as touching.
  const Case cases[] = {
      {{0, 0, 5}, true},           // ahead, level
      {{0, 0.9f, 5}, true},        // just under the upper limit
      {{0, 1.5f, 5}, false},       // above the eye by more than vision_height_above
      {{0, 1.5f, 0.5f}, false},    // close, but too high
      {{0, 1.5f, 0.5f}, true, 2},  // as high, within the touch range
      {{0, -9, 5}, true},          // far below, within vision_height_below
      {{0, -11, 5}, false},        // too far below
      {{5, 0, 0}, false},          // outside the cone's angle
      {{0, 0, 12}, false},         // beyond the range
  };
  for (const Case& c : cases) {
    EnemyWorld w;
    Enemy* e = w.Guard("Guard", {0, 0, 0});
    Quarry* p = w.Player(c.pos);
    // Set ahead of the frame, so that the guard's own update and the direct query below work with
    // the same range.
    e->enemyVision->touch_range = c.touch;
    w.Frames(1);
    EXPECT_EQ(e->enemyVision->CanSeeVisionTarget(TargetOf(p)), c.seen)
        << c.pos.x << "," << c.pos.y << "," << c.pos.z;
  }
}

TEST(VisionSight, AWallBlocksSightButAChildColliderOfTheTargetCounts) {
  EnemyWorld w;
  Enemy* e = w.Guard("Guard", {0, 0, 0});
  Quarry* p = w.Player({0, 0, 6});
  w.Frames(1);
  EnemyVision& v = *e->enemyVision;
  EXPECT_TRUE(v.CanSeeVisionTarget(TargetOf(p)));
  engine::GameObject* wall = w.Wall({0, 0, 3}, {4, 4, 0.3f});
  // No frame runs between the steps of this test: each call has to judge the scene as it stands at
  // that moment.
  EXPECT_FALSE(v.CanSeeVisionTarget(TargetOf(p)));
  // The host hangs under the player: a ray that hits its body sees the player.
  wall->transform().SetParent(&p->transform());
  EXPECT_TRUE(v.CanSeeVisionTarget(TargetOf(p)));
  // The ray is still good here, as the line before proved, so this refusal comes from the flag
  // alone.
  TargetOf(p)->visible = false;
  EXPECT_FALSE(v.CanSeeVisionTarget(TargetOf(p)));
}

TEST(VisionLadder, AlertTurnsIntoAChaseAfterDetectTime) {
  EnemyWorld w;
  Enemy* e = w.Guard("Guard", {0, 0, 0});
  Quarry* p = w.Player({0, 0, 8});  // far sight only
  // At 60 frames a second this is 60 frames. The checks fall at frame 2 and at frame 52 (about
  // 0.87 s), and the chase must come by frame 82.
  e->enemyVision->detect_time = 1;
  w.Frames(2);
  EXPECT_EQ(e->GetState(), EnemyState::Alert);
  w.Frames(50);
  EXPECT_EQ(e->GetState(), EnemyState::Alert) << "not yet detect_time";
  ASSERT_TRUE(w.RunUntil([&] { return e->GetState() == EnemyState::Chase; }, 30));
  EXPECT_EQ(e->follow_target.get(), &p->transform());
}

TEST(VisionLadder, ANearSightAfterTwoTenthsChasesAtOnce) {
  EnemyWorld w;
  Enemy* e = w.Guard("Guard", {0, 0, 0});
  w.Player({0, 0, 3});  // within the near range
  // Five seconds is 300 frames, far more than the 17 run here, so a chase can only come from the
  // near-sight rule. Its 0.2 s is 12 frames: frame 12 still expects Alert, frame 17 expects Chase.
  e->enemyVision->detect_time = 5;
  w.Frames(2);
  EXPECT_EQ(e->GetState(), EnemyState::Alert);
  w.Frames(10);
  EXPECT_EQ(e->GetState(), EnemyState::Alert) << "not before 0.2 s";
  w.Frames(5);
  EXPECT_EQ(e->GetState(), EnemyState::Chase);
}

TEST(VisionLadder, AChaseIsGivenUpAfterFollowTimeThenPatrolResumes) {
  for (bool dontReturn : {false, true}) {
    EnemyWorld w;
    Enemy* e = w.Guard("Guard", {0, 0, 0});
    Quarry* p = w.Player({0, 0, 30});
    EnemyVision& v = *e->enemyVision;
    v.follow_time = 1;
    v.alerted_time = 2;
    v.dont_return = dontReturn;
    w.Frames(1);
    // Ordered directly because the quarry, 30 units off, is too far away to be seen and climb the
    // ladder by itself.
    v.Chase(TargetOf(p));
    // Out of sight, and out of reach so that it never gets there.
    p->transform().SetPosition({0, 0, 300});
    // follow_time is 60 frames, and the limit of 120 leaves slack. Reaching the quarry would be
    // another way for the chase to end, hence the 300 units.
    ASSERT_TRUE(w.RunUntil([&] { return e->GetState() != EnemyState::Chase; }, 120));
    EXPECT_EQ(e->GetState(), EnemyState::Confused) << dontReturn;
    // Giving up also forgets the quarry, so a later sighting starts afresh.
    EXPECT_EQ(v.seen_character.get(), nullptr);
    // 180 frames outlast the alerted_time of 2 s (120 frames), so a guard that is still Confused
    // stays so because of dont_return.
    w.Frames(60 * 3);
    EXPECT_EQ(e->GetState(), dontReturn ? EnemyState::Confused : EnemyState::Patrol) << dontReturn;
  }
}

TEST(VisionLadder, AConfusedGuardThatSeesItsFormerQuarryChasesWithoutANewAlert) {
  EnemyWorld w;
  Enemy* e = w.Guard("Guard", {0, 0, 0});
  Quarry* p = w.Player({0, 0, 30});
  w.Frames(1);
  EnemyVision& v = *e->enemyVision;
  // Remembered by hand, since a chase that times out clears this field. The memory is what lets
  // the guard skip the Alert step.
  v.seen_character = TargetOf(p);
  e->ChangeState(EnemyState::Confused);
  int alerts = 0;
  // Subscribed before the quarry moves into view, so that an alert raised in the very next frame
  // would be counted.
  v.onSeeTarget.Subscribe([&](VisionTarget*, int) { ++alerts; });
  p->transform().SetPosition(e->transform().position() + e->transform().forward() * 6);
  w.Frames(1);
  EXPECT_EQ(e->GetState(), EnemyState::Chase);
  EXPECT_EQ(alerts, 0);
}

TEST(VisionNoise, ThePlayersNoiseReachesGuardsWithin20ButNotAimingGuards) {
  EnemyWorld w;
  Enemy* near = w.Guard("Near", {0, 0, 15});
  Enemy* far = w.Guard("Far", {0, 0, 25});
  Enemy* aiming = w.Guard("Aiming", {10, 0, 0});
  aiming->isAim = true;
  Enemy* host = w.Guard("Host", {-5, 0, 0});
  // Behind the guards and 35 units from Near, which still hears the noise: the range of 20 is
  // measured from the zone, 15 away, and not from the player.
  Quarry* p = w.Player({0, 0, -20});
  engine::GameObject* zone = engine::GameObject::Create("Noise");
  auto* noise = zone->AddComponent<NoiseZone>();
  w.Frames(1);
  // Makes this guard Parasitic. At 5 units it is well within earshot, so only its state can keep
  // it from joining the chase.
  host->OnChange(&p->transform());
  noise->TriggerNoise(TargetOf(p));
  EXPECT_EQ(near->GetState(), EnemyState::Chase);
  EXPECT_EQ(near->follow_target.get(), &p->transform());
  EXPECT_EQ(far->GetState(), EnemyState::Patrol);
  EXPECT_EQ(aiming->GetState(), EnemyState::Patrol);
  EXPECT_EQ(host->GetState(), EnemyState::Parasitic);
  EXPECT_FLOAT_EQ(noise->timer(), -4);
}

TEST(VisionNoise, ALevelNoiseAlertsGuardsToItsPosition) {
  EnemyWorld w;
  Enemy* e = w.Guard("Guard", {0, 0, 0});
  engine::GameObject* bell = engine::GameObject::Create("Bell");
  bell->transform().SetPosition({-6, 0, 0});
  auto* source = bell->AddComponent<NoiseSource>();
  w.Frames(1);
  source->TriggerNoise();
  EXPECT_EQ(e->GetState(), EnemyState::Alert);
  // The guard is given a place to look at, not a target to follow, so it stops at Alert where the
  // player's noise leads to a Chase.
  EXPECT_EQ(e->alert_target, Vector3(-6, 0, 0));
}

TEST(VisionGroup, AGuardJoinsTheChaseOfANeighbourItSees) {
  EnemyWorld w;
  Enemy* watcher = w.Guard("Watcher", {0, 0, 0});
  watcher->enemyVision->group_detect = true;
  Enemy* chaser = w.Guard("Chaser", {0, 0, 6});
  Quarry* p = w.Player({0, 0, -30});  // behind the watcher
  w.Frames(1);
  chaser->enemyVision->Chase(TargetOf(p));
  // Starts at a value no detection is expected to report, so that a missing event can't pass for
  // code 3, the one a neighbour's chase gives.
  int codes = -1;
  watcher->enemyVision->onDetectTarget.Subscribe([&](VisionTarget*, int code) { codes = code; });
  w.Frames(1);
  EXPECT_EQ(watcher->GetState(), EnemyState::Chase);
  EXPECT_EQ(codes, 3);
}

TEST(VisionMindControl, AnAllyNeverReportsItsOwnOwner) {
  EnemyWorld w;
  Enemy* e = w.Guard("Ally", {0, 0, 0});
  Quarry* p = w.Player({0, 0, 4});
  w.Frames(1);
  e->OnControlled(&p->gameObject());
  EXPECT_EQ(e->enemyVision->CanSeeAnyVisionTarget(), nullptr);
  // Farther off than the owner but about 9.5 degrees from straight ahead. Finding it shows that
  // the owner is passed over without ending the search.
  Quarry* other = w.Player({1, 0, 6});
  EXPECT_EQ(e->enemyVision->CanSeeAnyVisionTarget(), TargetOf(other));
}

TEST(VisionCone, TheFanFollowsTheAngleAndIsCutShortByWalls) {
  // 60 steps need 61 rays, so index 30 is the middle one. Index 0 lies on the +x side, with x =
  // sin 30° = 0.5.
  const auto dirs = VisionCone::RayDirections(60, 60);
  ASSERT_EQ(dirs.size(), 61u);  // -30 .. 30 by 1 degree
  EXPECT_NEAR(dirs[30].z, 1, 1e-5f);
  EXPECT_NEAR(dirs[0].x, std::sin(30 * engine::Mathf::Deg2Rad), 1e-5f);

  EnemyWorld w;
  auto* watcher = engine::GameObject::Create("Watcher")->AddComponent<EnemyVision>();
  engine::GameObject* go = engine::GameObject::Create("Cone");
  auto* cone = go->AddComponent<VisionCone>();
  cone->target = watcher;
  cone->vision_angle = 60;
  cone->vision_range = 8;
  // Its near face is at 4 - 0.1 = 3.9. The edge rays pass x = 2.25 at that depth, well clear of
  // the post's half width of 0.3.
  w.Wall({0, 0, 4}, {0.6f, 4, 0.2f});  // a post straight ahead
  w.Frames(1);
  engine::Mesh& mesh = *cone->nearFilter->mesh;
  // Vertex 0 is the apex and ray i ends at vertex i + 1, so the middle ray is vertex 31 and the
  // first edge ray vertex 1.
  ASSERT_EQ(mesh.vertices.size(), 62u);
  EXPECT_EQ(mesh.indices.size(), 60u * 3);
  EXPECT_NEAR(mesh.vertices[31].z, 3.9f, 0.05f) << "the middle ray stops at the post";
  EXPECT_NEAR(mesh.vertices[1].magnitude(), 8, 0.01f) << "the edge ray runs its full length";
}

TEST(VisionCone, TheTintFollowsTheGuardsStateInBothPalettes) {
  EnemyWorld w;
  Enemy* e = w.Guard("Guard", {0, 0, 0});
  engine::GameObject* go = engine::GameObject::Create("Cone");
  auto* cone = go->AddComponent<VisionCone>();
  cone->target = e->enemyVision.get();
  w.Frames(1);
  auto luma = [](engine::Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; };
  // Compared exactly: the tint must be the palette's own colour, and a blend between two states
  // would fail.
  auto same = [](engine::Color a, engine::Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
  };
  struct Case {
    bool safe;
    engine::Color calm, alert, chase;
  };
  const Case cases[] = {
      {false, cone->cone_material, cone->alert_color, cone->chase_color},
      {true, cone->safe_calm_color, cone->safe_alert_color, cone->safe_chase_color},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.safe ? "colour-blind palette" : "default palette");
    PlayerOptions::colorBlindCones(c.safe);
    e->ChangeState(EnemyState::Patrol);
    const engine::Color calm = cone->TintNow();
    e->Alert({3, 0, 3});
    const engine::Color alert = cone->TintNow();
    e->ChangeState(EnemyState::Chase);
    const engine::Color chase = cone->TintNow();
    EXPECT_TRUE(same(calm, c.calm));
    EXPECT_TRUE(same(alert, c.alert));
    EXPECT_TRUE(same(chase, c.chase));
    // Apart in brightness too, not in hue alone.
    EXPECT_GT(std::abs(luma(calm) - luma(alert)), 0.1f);
    EXPECT_GT(std::abs(luma(alert) - luma(chase)), 0.1f);
    EXPECT_GT(std::abs(luma(calm) - luma(chase)), 0.1f);
  }
  // The live display takes its colour from the palette the option picks, frame by frame.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.safe ? "colour-blind palette" : "default palette");
    PlayerOptions::colorBlindCones(c.safe);
    w.Frames(1);
    // Running a frame lets the guard change state, so any of the palette's three colours will do,
    // provided it matches TintNow at that moment.
    const engine::Color shown = cone->GetComponent<engine::MeshRenderer>()->material().color;
    EXPECT_TRUE(same(shown, c.calm) || same(shown, c.alert) || same(shown, c.chase));
    EXPECT_TRUE(same(shown, cone->TintNow()));
  }
  // The option is static and outlives this world, so it is put back for later tests. The checks
  // above are all EXPECTs, which don't leave the test early and skip this.
  PlayerOptions::colorBlindCones(false);
  // The display goes with its guard.
  engine::Ref<VisionCone> held(cone);
  // The cone was created as an object of its own, and the Ref turns false once it is destroyed.
  // Two frames are allowed for that.
  engine::Destroy(e->gameObject());
  w.Frames(2);
  EXPECT_FALSE(held);
}

TEST(VisionRayFan, FillsTheFanAndTellsATargetLayerFromAWall) {
  EnemyWorld w;
  auto* fan = engine::GameObject::Create("Fan")->AddComponent<FieldOfView>();
  fan->rayCount = 4;
  fan->fieldOfView = 40;
  fan->distance = 10;
  fan->offset = {0, 0.5f, 0};
  fan->targetMask = 1 << engine::LayerMask::NameToLayer("Player");
  fan->SetOrigin({0, 0, 0});
  // Works out startAngle from fieldOfView, which must therefore be set first: +z is 90 degrees,
  // plus half of 40 gives 110.
  fan->SetDirection({0, 0, 1});
  EXPECT_FLOAT_EQ(fan->startAngle, 110);
  engine::GameObject* wall = w.Wall({0, 0.5f, 5}, {1, 1, 0.2f});
  w.Frames(1);
  // Four steps make five rays, plus the origin. They are 10 degrees apart, so vertex 3 is the ray
  // at 110 - 2 * 10 = 90, straight ahead, meeting the wall's face at 5 - 0.1 = 4.9.
  ASSERT_EQ(fan->mesh->vertices.size(), 6u);
  EXPECT_EQ(fan->mesh->indices.size(), 4u * 3);
  EXPECT_NEAR(fan->mesh->vertices[3].z, 4.9f, 0.05f) << "the middle ray stops at the wall";
  EXPECT_FALSE(fan->IsTarget());
  // The same box in the same place now matches targetMask. The extra frame is needed because the
  // fan casts its rays anew in its update.
  wall->SetLayer(engine::LayerMask::NameToLayer("Player"));
  w.Frames(1);
  EXPECT_TRUE(fan->IsTarget());
}
