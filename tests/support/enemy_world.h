#pragma once
// A flat yard for the enemy and vision tests: a floor, a game controller holding a small
// character catalogue, guards with a body, a vision and a melee weapon, the parasite as a
// vision target, walls, and a recorder of "ENEMY_DIE".

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene_manager.h"
#include "game/combat/melee_attack.h"
#include "game/core/data/character_database.h"
#include "game/core/enemy_dead_data.h"
#include "game/core/game_controller.h"
#include "game/core/observer.h"
#include "game/core/observer_name.h"
#include "game/enemies/enemy.h"
#include "game/enemies/enemy_vision.h"
#include "game/enemies/vision_target.h"
#include "game/player/base_character.h"
#include "game/player/character_interfaces.h"
#include "tests/support/test_runtime.h"

namespace enemy_test {

// What the guards chase: a character that takes hits and can be seen.
class Quarry : public BaseCharacter, public IDamageable {
 public:
  int32_t taken = 0;
  void Move(engine::Vector3) override {}
  void Attack() override {}
  void TakeDamage(int32_t damage) override { taken += damage; }
};

class EnemyWorld {
 public:
  EnemyWorld() {
    rt.scenes().SetActiveScene(&rt.scenes().CreateScene("Yard"));
    auto db = std::make_shared<CharacterDatabase>();
    CharacterStatData stat;
    stat.characterType = CharacterType::B;
    stat.dmg = 7;
    stat.dps = 1;
    stat.range = 0.2f;  // reaches 2 units
    stat.length = 2;    // sees 10 units
    stat.width = 2;     // 60 degrees wide
    stat.damage = 15;
    stat.hp = 30;
    stat.goldReward = 12;
    db->characterDatabases.push_back(stat);
    engine::GameObject* gc = engine::GameObject::Create("GameController");
    controller = gc->AddComponent<GameController>();
    controller->characterDatabase.record = db;

    engine::GameObject* floor = engine::GameObject::Create("Floor");
    floor->transform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>()->SetSize({200, 1, 200});

    Observer::Instance().AddObserver(ObserverName::ENEMY_DIE,
                                     CallBackObserver::FromFunction([this](const std::any& data) {
                                       deaths.push_back(std::any_cast<EnemyDeadData>(data));
                                     }));
  }

  // A guard at `pos` facing +z. Its set-up runs on the next frame.
  Enemy* Guard(const std::string& name, engine::Vector3 pos, bool withVision = true) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->SetTag("Enemy");
    go->transform().SetPosition(pos);
    auto* rb = go->AddComponent<engine::Rigidbody>();
    rb->useGravity = false;
    rb->constraints = engine::RigidbodyConstraints::FreezeRotation |
                      engine::RigidbodyConstraints::FreezePositionY;
    auto* capsule = go->AddComponent<engine::CapsuleCollider>();
    capsule->SetCenter({0, 0.9f, 0});
    capsule->SetRadius(0.35f);
    capsule->SetHeight(1.8f);
    auto* attack = go->AddComponent<MeleeAttack>();
    EnemyVision* vision = withVision ? go->AddComponent<EnemyVision>() : nullptr;
    auto* enemy = go->AddComponent<Enemy>();
    enemy->characterType = CharacterType::B;
    enemy->baseAttack = attack;
    if (vision) {
      enemy->enemyVision = vision;
      vision->enemy = enemy;
    }
    return enemy;
  }

  // The parasite, as far as the guards can tell: a visible target with a body.
  Quarry* Player(engine::Vector3 pos, bool visible = true) {
    engine::GameObject* go = engine::GameObject::Create("Player");
    go->SetTag("Player");
    go->transform().SetPosition(pos);
    auto* capsule = go->AddComponent<engine::CapsuleCollider>();
    capsule->SetCenter({0, 0.5f, 0});
    capsule->SetRadius(0.3f);
    capsule->SetHeight(1.0f);
    go->AddComponent<VisionTarget>()->visible = visible;
    return go->AddComponent<Quarry>();
  }

  engine::Transform* Point(engine::Vector3 pos) {
    engine::GameObject* go = engine::GameObject::Create("PathPoint");
    go->transform().SetPosition(pos);
    return &go->transform();
  }

  // A wall of `size` centred at `center`.
  engine::GameObject* Wall(engine::Vector3 center, engine::Vector3 size) {
    engine::GameObject* go = engine::GameObject::Create("Wall");
    go->transform().SetPosition(center);
    go->AddComponent<engine::BoxCollider>()->SetSize(size);
    return go;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.Frame();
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
  GameController* controller = nullptr;
  std::vector<EnemyDeadData> deaths;
};

}  // namespace enemy_test
