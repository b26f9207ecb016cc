// 200 pooled bullets in flight through a crowd of their own side (every entry into an
// enemy's box runs the bullet's trigger test and lets it pass), crossing each other in
// two streams, against the same 200 bodies stepped bare in a Bullet world of their own in
// the same run: the same spheres, the same impulse every step, the same static boxes,
// contacts found but no game code. Bullets that have flown 1.5 s are fired again from
// their start, in both worlds.
//
// Counters: µs per frame for the game's bullets (the whole frame: fixed steps, trigger
// delivery, late updates) and for the bare bodies (their steps on the same frames), their
// ratio (goal: 2 or less), trigger entries per frame.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "game/combat/bullet.h"
#include "game/core/simple_pool.h"

namespace {

using engine::Vector3;
using Clock = std::chrono::steady_clock;

constexpr int kBullets = 200;
constexpr int kSpeed = 20;
constexpr float kRadius = 0.2f;
constexpr float kRefire = 1.5f;
constexpr float kStep = 0.02f;

struct Shot {
  Vector3 start, dir;
};

// Two streams of 100: one up the z axis, one across it, through a 6 x 6 crowd of boxes.
std::vector<Shot> Shots() {
  std::vector<Shot> shots;
  for (int i = 0; i < kBullets / 2; ++i) {
    const float lane = float(i % 20) * 0.6f - 6, row = float(i / 20) * 1.2f;
    shots.push_back({{lane, 1, -8 - row}, {0, 0, 1}});
    shots.push_back({{-8 - row, 1.4f, lane}, {1, 0, 0}});
  }
  return shots;
}

std::vector<Vector3> Crowd() {
  std::vector<Vector3> boxes;
  for (int x = 0; x < 6; ++x)
    for (int z = 0; z < 6; ++z)
      boxes.push_back({float(x) * 2.2f - 5.5f, 1, float(z) * 2.2f - 5.5f});
  return boxes;
}

// Counts what the game's bullets felt: a tagged box that counts its trigger entries.
class Crowded : public engine::Behaviour {
 public:
  int64_t* entries = nullptr;
  void OnTriggerEnter(engine::Collider&) override { ++*entries; }
};

constexpr const char* kBulletTemplate = R"({
  "name": "BenchBullet",
  "components": [
    {"type": "Bullet", "speed": 20, "rb": {"ref": "."}},
    {"type": "engine::Rigidbody", "useGravity": false},
    {"type": "engine::SphereCollider", "isTrigger": true, "radius": 0.2}
  ]})";

struct GameBullets {
  GameBullets() : rt(Options()) {
    for (Vector3 p : Crowd()) {
      auto* go = engine::GameObject::Create("Enemy");
      go->SetTag("Enemy");
      go->transform().SetPosition(p);
      go->AddComponent<engine::BoxCollider>()->SetSize({1, 2, 1});
      go->AddComponent<Crowded>()->entries = &entries;
    }
    tmpl = engine::ParseTemplateText(kBulletTemplate, "bench_bullet.json", false);
    shots = Shots();
    for (const Shot& s : shots) {
      Bullet* b = SimplePool::Spawn<Bullet>(tmpl, s.start, engine::Quaternion::identity());
      bullets.push_back(b);
      Fire(*b, s);
    }
    rt.Frame();
  }
  static engine::RuntimeOptions Options() {
    engine::RuntimeOptions o;
    o.contentDir = std::string(PARASITE_SOURCE_DIR) + "/content";
    o.console = false;
    return o;
  }
  static void Fire(Bullet& b, const Shot& s) {
    b.ResetBullet();
    b.OnSpawn(s.dir, s.start, 1, BulletOwner::Enemy, nullptr);
  }
  void Frame() {
    rt.Frame();
    for (size_t i = 0; i < bullets.size(); ++i)
      if (bullets[i]->timeLife < Bullet::kTimeLife - kRefire) Fire(*bullets[i], shots[i]);
  }
  engine::Runtime rt;
  engine::TemplatePtr tmpl;
  std::vector<Shot> shots;
  std::vector<Bullet*> bullets;
  int64_t entries = 0;
};

// The same bodies with nothing around them but Bullet.
struct BareBodies {
  BareBodies()
      : dispatcher(&config),
        world(&dispatcher, &broadphase, &solver, &config),
        box({0.5f, 1, 0.5f}),
        sphere(kRadius) {
    world.setGravity({0, 0, 0});
    for (Vector3 p : Crowd()) {
      auto o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(&box);
      btTransform t;
      t.setIdentity();
      t.setOrigin({p.x, p.y, p.z});
      o->setWorldTransform(t);
      o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      world.addCollisionObject(o.get());
      statics.push_back(std::move(o));
    }
    shots = Shots();
    for (size_t i = 0; i < shots.size(); ++i) {
      btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &sphere, {0, 0, 0});
      auto b = std::make_unique<btRigidBody>(info);
      b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      b->setActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(b.get());
      bodies.push_back(std::move(b));
      life.push_back(0);
    }
    for (size_t i = 0; i < bodies.size(); ++i) Fire(i);
  }
  void Fire(size_t i) {
    btTransform t;
    t.setIdentity();
    t.setOrigin({shots[i].start.x, shots[i].start.y, shots[i].start.z});
    bodies[i]->setWorldTransform(t);
    bodies[i]->setLinearVelocity({0, 0, 0});
    life[i] = 0;
  }
  void Step() {
    for (size_t i = 0; i < bodies.size(); ++i) {
      const Vector3 push = shots[i].dir * float(kSpeed) * kStep;
      bodies[i]->applyCentralImpulse({push.x, push.y, push.z});
    }
    world.stepSimulation(kStep, 0);
    // What a trigger test starts from: the pairs in touch after the step.
    const int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m)
      touching += dispatcher.getManifoldByIndexInternal(m)->getNumContacts() > 0 ? 1 : 0;
    for (size_t i = 0; i < bodies.size(); ++i)
      if ((life[i] += kStep) > kRefire) Fire(i);
  }
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;
  btBoxShape box;
  btSphereShape sphere;
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<Shot> shots;
  std::vector<float> life;
  int64_t touching = 0;
};

double Since(Clock::time_point t0) {
  return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

void BM_Bullets200InFlight(benchmark::State& state) {
  GameBullets game;
  BareBodies bare;
  double gameUs = 0, bareUs = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    const int64_t stepsBefore = game.rt.time().fixedTicks;
    auto t0 = Clock::now();
    game.Frame();
    gameUs += Since(t0);
    const int64_t steps = (game.rt.time().fixedTicks - stepsBefore) / engine::kTicksPerFixedStep;
    t0 = Clock::now();
    for (int64_t s = 0; s < steps; ++s) bare.Step();
    bareUs += Since(t0);
    ++frames;
  }
  state.counters["game_us_per_frame"] = gameUs / double(frames);
  state.counters["bare_us_per_frame"] = bareUs / double(frames);
  state.counters["ratio_game_to_bare"] = bareUs > 0 ? gameUs / bareUs : 0;
  state.counters["trigger_entries_per_frame"] = double(game.entries) / double(frames);
  state.counters["bare_touching_per_frame"] = double(bare.touching) / double(frames);
}

}  // namespace

BENCHMARK(BM_Bullets200InFlight)->Unit(benchmark::kMicrosecond)->Iterations(3000);
