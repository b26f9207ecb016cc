#pragma once
// A small arena for the attack and projectile tests: characters that count the damage
// they take, an explodable barrel, walls, and the bullet, rocket and beam templates a
// level would give (the rocket and beam through a CreateController, as in the Main scene).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "engine/scene/scene_manager.h"
#include "game/combat/bullet_owner.h"
#include "game/core/create_controller.h"
#include "game/player/base_character.h"
#include "game/player/character_interfaces.h"
#include "tests/support/test_runtime.h"

namespace combat_test {

// A character that keeps a record of every hit.
class Dummy : public BaseCharacter, public IDamageable, public IMindControlled {
 public:
  bool mindControlled = false;
  int32_t taken = 0;
  std::vector<float> hitTimes;
  void Move(engine::Vector3) override {}
  void Attack() override {}
  void TakeDamage(int32_t damage) override {
    taken += damage;
    hitTimes.push_back(engine::Time::time());
  }
  bool IsMindControlled() const override { return mindControlled; }
};

// TNT, as far as a projectile can tell.
class Barrel : public engine::Behaviour, public IExplodable {
 public:
  int exploded = 0;
  void Explode() override { ++exploded; }
};

inline const char* kBulletTemplate = R"({
  "name": "TestBullet",
  "components": [
    {"type": "Bullet", "speed": 300, "rb": {"ref": "."}},
    {"type": "engine::Rigidbody", "useGravity": false},
    {"type": "engine::SphereCollider", "isTrigger": true, "radius": 0.2}
  ]})";

inline const char* kRocketTemplate = R"({
  "name": "TestRocket",
  "components": [
    {"type": "Grenade", "speed": 400, "rb": {"ref": "."}},
    {"type": "engine::Rigidbody", "useGravity": false},
    {"type": "engine::SphereCollider", "isTrigger": true, "radius": 0.25}
  ]})";

inline const char* kBeamTemplate = R"({
  "name": "TestBeam",
  "components": [
    {"type": "Lazer", "delayDoDamage": 0.5, "lazerLine": {"ref": "."},
     "particleStart": {"ref": "SparkStart"}, "particleEnd": {"ref": "SparkEnd"}},
    {"type": "engine::LineRenderer"}
  ],
  "children": [
    {"name": "SparkStart", "active": false, "components": [{"type": "engine::ParticleSystem"}]},
    {"name": "SparkEnd", "active": false, "components": [{"type": "engine::ParticleSystem"}]}
  ]})";

class CombatWorld {
 public:
  CombatWorld() {
    rt.scenes().SetActiveScene(&rt.scenes().CreateScene("Arena"));
    factory = engine::GameObject::Create("CreateController")->AddComponent<CreateController>();
    factory->rocket = engine::ParseTemplateText(kRocketTemplate, "rocket.json", false);
    factory->lazer = engine::ParseTemplateText(kBeamTemplate, "beam.json", false);
    bulletTemplate = engine::ParseTemplateText(kBulletTemplate, "bullet.json", false);
  }

  // A 2 x 2 x 2 character standing on the floor at `pos`, tagged as its side.
  template <class C = Dummy>
  C* Character(const std::string& name, const std::string& tag, engine::Vector3 pos) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->SetTag(tag);
    go->transform().SetPosition(pos);
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->SetCenter({0, 1, 0});
    box->SetSize({2, 2, 2});
    return go->AddComponent<C>();
  }

  // A wall across the z axis at `z`, on `layer`.
  engine::GameObject* Wall(float z, const std::string& layer) {
    engine::GameObject* go = engine::GameObject::Create("Wall");
    go->SetLayer(engine::LayerMask::NameToLayer(layer));
    go->transform().SetPosition({0, 1, z});
    go->AddComponent<engine::BoxCollider>()->SetSize({6, 4, 0.4f});
    return go;
  }

  // Frames until `done` holds, at most `limit`; true when it held.
  template <class Fn>
  bool RunUntil(Fn&& done, int limit = 600) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      rt.Frame();
    }
    return done();
  }

  engine::Runtime rt{testing_support::QuietOptions()};
  CreateController* factory = nullptr;
  engine::TemplatePtr bulletTemplate;
};

}  // namespace combat_test
