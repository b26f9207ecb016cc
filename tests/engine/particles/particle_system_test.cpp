// Particle systems: emission by rate and bursts over frames, limits, stopping with and
// without clearing, reading and writing live particles, shapes and spaces, and runs that
// repeat with the same seed.

#include "engine/particles/particle_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "tests/support/test_runtime.h"

namespace {

using engine::GameObject;
using engine::Particle;
using engine::ParticleBurst;
using engine::ParticleSystem;
using engine::Vector3;

class ParticleTest : public ::testing::Test {
 protected:
  engine::Runtime rt{testing_support::QuietOptions(testing_support::FixtureDir("anim"))};

  // A system that does not start by itself, with long-lived particles and no emission
  // unless the test sets some.
  ParticleSystem* Make(const char* name = "Effect") {
    GameObject* go = GameObject::Create(name);
    go->SetActive(false);
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->main.playOnAwake = false;
    ps->main.startLifetime = 100.0f;
    ps->main.startSpeed = 0.0f;
    ps->emission.rateOverTime = 0.0f;
    go->SetActive(true);
    return ps;
  }
};

TEST_F(ParticleTest, RateOverTime_EmitsThatManyPerSecondOfFrames) {
  ParticleSystem* ps = Make();
  ps->emission.rateOverTime = 12.0f;
  ps->Play();
  struct Case {
    int frames;  // cumulative
    int count;
  } cases[] = {{5, 1}, {30, 6}, {60, 12}, {90, 18}};
  int done = 0;
  for (const Case& c : cases) {
    rt.RunFrames(c.frames - done);
    done = c.frames;
    EXPECT_EQ(ps->particleCount(), c.count) << "after " << c.frames << " frames";
  }
}

TEST_F(ParticleTest, Bursts_FireOncePerCycleAtTheirTime) {
  struct Case {
    bool looping;
    int frames;
    int count;
  } cases[] = {
      {false, 1, 30},   // the burst at 0 on the first step
      {false, 29, 30},  // 0.48 s: the second burst not yet
      {false, 31, 35},  // passed 0.5 s
      {false, 90, 35},  // a one-shot system: nothing more after its duration
      {true, 70, 65},   // looping with a 1 s cycle: 30 + 5, then 30 again at 1 s (70 frames)
  };
  for (const Case& c : cases) {
    ParticleSystem* ps = Make();
    ps->main.duration = 1;
    ps->main.looping = c.looping;
    ps->emission.bursts = {ParticleBurst(0, 30), ParticleBurst(0.5f, 5, 5)};
    ps->Play();
    rt.RunFrames(c.frames);
    EXPECT_EQ(ps->particleCount(), c.count) << (c.looping ? "looping" : "once") << " " << c.frames;
    engine::Destroy(&ps->gameObject());
    rt.Frame();
  }
}

TEST_F(ParticleTest, BurstRange_StaysInsideItsBoundsAndMaxParticlesCaps) {
  ParticleSystem* ps = Make();
  ps->main.maxParticles = 1000;
  ps->main.looping = true;
  ps->main.duration = 0.1f;
  ps->emission.bursts = {ParticleBurst(0, 3, 7)};
  ps->Play();
  // 27 frames (0.45 s) of 0.1 s cycles: bursts at 0, 0.1, 0.2, 0.3 and 0.4 s.
  std::vector<int> added;
  int last = 0;
  for (int i = 0; i < 27; ++i) {
    rt.Frame();
    if (ps->particleCount() != last) added.push_back(ps->particleCount() - last);
    last = ps->particleCount();
  }
  ASSERT_EQ(added.size(), 5u);
  bool varied = false;
  for (int n : added) {
    EXPECT_GE(n, 3);
    EXPECT_LE(n, 7);
    varied = varied || n != added[0];
  }
  EXPECT_TRUE(varied);  // the count is drawn per burst
  ParticleSystem* capped = Make("Capped");
  capped->main.maxParticles = 50;
  capped->emission.bursts = {ParticleBurst(0, 120)};
  capped->Play();
  rt.Frame();
  EXPECT_EQ(capped->particleCount(), 50);
  capped->Emit(10);
  EXPECT_EQ(capped->particleCount(), 50);
}

TEST_F(ParticleTest, Stop_WithoutClear_LetsParticlesPlayOut) {
  ParticleSystem* ps = Make();
  ps->main.startLifetime = 0.5f;
  ps->emission.bursts = {ParticleBurst(0, 10)};
  ps->Play();
  rt.Frame();
  ps->Stop();
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->isPlaying());  // particles still alive
  EXPECT_EQ(ps->particleCount(), 10);
  rt.RunFrames(20);
  EXPECT_EQ(ps->particleCount(), 10);
  rt.RunFrames(15);  // past their half second
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_TRUE(ps->isStopped());
}

TEST_F(ParticleTest, Stop_WithClear_EndsAtOnce) {
  ParticleSystem* ps = Make();
  ps->emission.bursts = {ParticleBurst(0, 10)};
  ps->Play();
  rt.Frame();
  ps->Stop(true);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
  rt.RunFrames(10);
  EXPECT_EQ(ps->particleCount(), 0);  // emission stays stopped
}

TEST_F(ParticleTest, OneShot_StopsPlayingWhenTheLastParticleDies) {
  ParticleSystem* ps = Make();
  ps->main.looping = false;
  ps->main.duration = 0.2f;
  ps->main.startLifetime = 0.5f;
  ps->emission.bursts = {ParticleBurst(0, 4)};
  ps->Play();
  rt.RunFrames(15);  // the duration is over, particles live on
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->isPlaying());
  rt.RunFrames(20);
  EXPECT_FALSE(ps->isPlaying());
}

TEST_F(ParticleTest, GetAndSetParticles_ReadAndWriteTheLiveOnes) {
  ParticleSystem* ps = Make();
  ps->emission.bursts = {ParticleBurst(0, 6)};
  ps->Play();
  rt.Frame();
  std::vector<Particle> live;
  ASSERT_EQ(ps->GetParticles(live), 6);
  for (size_t i = 0; i < live.size(); ++i) {
    live[i].position = {float(i), 2, 0};
    live[i].color.a = 0;
    live[i].velocity = {0, 1, 0};
    if (i % 2 == 1) live[i].remainingLifetime = 0;  // removes it
  }
  ps->SetParticles(live);
  std::vector<Particle> back;
  ASSERT_EQ(ps->GetParticles(back), 3);
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].position, (Vector3{float(2 * i), 2, 0}));
    EXPECT_EQ(back[i].color.a, 0.0f);
  }
  // The written velocity moves them on the next step.
  rt.Frame();
  ps->GetParticles(back);
  EXPECT_NEAR(back[0].position.y, 2.0f + 1.0f / 60.0f, 1e-5f);
  // SetParticles with a size keeps only the first ones.
  ps->SetParticles(back, 1);
  EXPECT_EQ(ps->particleCount(), 1);
}

TEST_F(ParticleTest, Gravity_AndSimulationSpace) {
  ParticleSystem* world = Make("World");
  world->gameObject().transform().SetPosition({10, 0, 0});
  world->main.simulationSpace = engine::ParticleSystemSimulationSpace::World;
  world->main.gravityModifier = 1;
  world->shape.enabled = false;
  world->Emit(1);
  ParticleSystem* local = Make("Local");
  local->gameObject().transform().SetPosition({10, 0, 0});
  local->shape.enabled = false;
  local->Emit(1);
  rt.RunFrames(60);
  world->gameObject().transform().SetPosition({-5, 0, 0});
  std::vector<Particle> p;
  world->GetParticles(p);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_NEAR(p[0].position.x, 10.0f, 1e-5f);  // world space: stays where it was born
  EXPECT_NEAR(p[0].velocity.y, -9.81f, 1e-3f);
  local->GetParticles(p);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].position, Vector3{});  // local space: relative to its system
}

TEST_F(ParticleTest, Shapes_BirthPlacesAndDirections) {
  struct Case {
    engine::ParticleSystemShapeType shape;
    float radius, angle;
  } cases[] = {
      {engine::ParticleSystemShapeType::Sphere, 2, 0},
      {engine::ParticleSystemShapeType::Cone, 1, 30},
      {engine::ParticleSystemShapeType::Circle, 3, 0},
  };
  for (const Case& c : cases) {
    ParticleSystem* ps = Make();
    ps->shape.shapeType = c.shape;
    ps->shape.radius = c.radius;
    ps->shape.angle = c.angle;
    ps->main.startSpeed = 1.0f;
    ps->Emit(200);
    std::vector<Particle> p;
    ps->GetParticles(p);
    ASSERT_EQ(p.size(), 200u);
    for (const Particle& q : p) {
      EXPECT_LE(q.position.magnitude(), c.radius + 1e-4f);
      EXPECT_NEAR(q.velocity.magnitude(), 1.0f, 1e-4f);
      if (c.shape == engine::ParticleSystemShapeType::Cone) {
        EXPECT_NEAR(q.position.z, 0.0f, 1e-6f);
        EXPECT_LE(Vector3::Angle(q.velocity, Vector3::forward()), c.angle + 0.01f);
      }
      if (c.shape == engine::ParticleSystemShapeType::Circle) {
        EXPECT_NEAR(q.position.z, 0.0f, 1e-6f);
        EXPECT_NEAR(q.velocity.z, 0.0f, 1e-6f);
      }
    }
    engine::Destroy(&ps->gameObject());
  }
}

TEST_F(ParticleTest, Play_ActsOnChildSystemsToo) {
  ParticleSystem* parent = Make("Parent");
  GameObject* child = GameObject::Create("Sparks", &parent->gameObject().transform());
  auto* sub = child->AddComponent<ParticleSystem>();
  sub->main.playOnAwake = false;
  sub->Stop(true);
  EXPECT_FALSE(sub->isPlaying());
  parent->Play();
  EXPECT_TRUE(sub->isPlaying());
  parent->Stop(true);
  EXPECT_FALSE(sub->isPlaying());
  EXPECT_FALSE(parent->IsAlive());
}

TEST_F(ParticleTest, StopActionDestroy_RemovesTheEffectWhenDone) {
  ParticleSystem* ps = Make();
  ps->main.looping = false;
  ps->main.duration = 0.1f;
  ps->main.startLifetime = 0.2f;
  ps->main.stopAction = engine::ParticleSystemStopAction::Destroy;
  ps->emission.bursts = {ParticleBurst(0, 3)};
  engine::Ref<GameObject> go(&ps->gameObject());
  ps->Play();
  rt.RunFrames(5);
  EXPECT_TRUE(go);
  rt.RunFrames(20);
  EXPECT_FALSE(go);
}

TEST_F(ParticleTest, Template_LoadsModulesAndPlaysOnAwake) {
  auto t = engine::Resources::Load("Templates/Sparks");
  ASSERT_TRUE(t);
  GameObject* go = engine::Instantiate(*t);
  auto* ps = go->GetComponent<ParticleSystem>();
  ASSERT_TRUE(ps);
  EXPECT_EQ(ps->main.maxParticles, 40);
  EXPECT_EQ(ps->main.startLifetime.mode, engine::ParticleSystemCurveMode::TwoConstants);
  EXPECT_EQ(ps->shape.shapeType, engine::ParticleSystemShapeType::Sphere);
  ASSERT_EQ(ps->emission.bursts.size(), 1u);
  EXPECT_TRUE(ps->isPlaying());
  rt.Frame();
  EXPECT_GE(ps->particleCount(), 20);
  EXPECT_LE(ps->particleCount(), 30);
  std::vector<Particle> p;
  ps->GetParticles(p);
  for (const Particle& q : p) {
    EXPECT_EQ(q.color.r, 1.0f);
    EXPECT_GE(q.color.g, 0.0f);
    EXPECT_LE(q.color.g, 1.0f);
    EXPECT_GE(q.startLifetime, 0.5f);
    EXPECT_LE(q.startLifetime, 1.5f);
  }
}

// The positions of every particle of the template effect after a few frames.
std::vector<float> RunSparks(uint64_t seed) {
  auto opts = testing_support::QuietOptions(testing_support::FixtureDir("anim"));
  opts.seed = seed;
  engine::Runtime rt(opts);
  GameObject* go = engine::Instantiate(*engine::Resources::Load("Templates/Sparks"));
  auto* ps = go->GetComponent<ParticleSystem>();
  ps->emission.rateOverTime = engine::MinMaxCurve(5, 40);
  ps->main.looping = true;
  rt.RunFrames(30);
  std::vector<Particle> p;
  ps->GetParticles(p);
  std::vector<float> out;
  for (const Particle& q : p) {
    out.insert(out.end(),
               {q.position.x, q.position.y, q.position.z, q.color.g, q.remainingLifetime});
  }
  return out;
}

TEST(ParticleDeterminismTest, SameSeed_SameParticles_OtherSeed_Different) {
  std::vector<float> a = RunSparks(7), b = RunSparks(7), c = RunSparks(8);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

}  // namespace
