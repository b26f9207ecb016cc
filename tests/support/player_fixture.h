#pragma once
// A small world for the player's tests: a game controller with the shipped character and
// sound catalogues and a level list whose third level is a boss level, the shipped player
// template, and enemy bodies placed by hand. Physics has no floor: the player's body
// flies without gravity so that velocities read exactly.

#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/scene/scene_manager.h"
#include "game/combat/base_attack.h"
#include "game/core/data/data_manager.h"
#include "game/core/game_controller.h"
#include "game/core/observer.h"
#include "game/core/observer_name.h"
#include "game/enemies/enemy_body.h"
#include "game/player/player_controller.h"
#include "tests/support/test_runtime.h"

namespace player_test {

// Counts how often one topic is published.
class TopicCounter : public engine::Behaviour {
 public:
  std::string topic;
  int count = 0;
  std::vector<std::any> payloads;
  void On(const std::any& data) {
    ++count;
    payloads.push_back(data);
  }
  void Start() override {
    Observer::Instance().AddObserver(topic, CallBackObserver(this, &TopicCounter::On));
  }
  void OnDestroy() override {
    Observer::Instance().RemoveObserver(topic, CallBackObserver(this, &TopicCounter::On));
  }
};

// An attack that only records what its owner asked.
class RecordingAttack : public BaseAttack {
 public:
  int calls = 0;
  engine::Transform* lastTarget = nullptr;
  BulletOwner lastOwner = BulletOwner::Enemy;
  int32_t damageAtCall = 0;
  void DoAttack(engine::Transform* t, BulletOwner owner) override {
    ++calls;
    lastTarget = t;
    lastOwner = owner;
    damageAtCall = dmg;
    doAtk = true;
  }
  void StopTargetAttack() override {
    doAtk = false;
    targetAttack = nullptr;
  }
};

// The player's health bar model, recording what the player hands it.
class RecordingHealth : public engine::Behaviour, public IPlayerHealth {
 public:
  std::vector<float> hits;
  float started = -1, gained = 0, shields = 0, reviveCurrent = -1, reviveMax = -1;
  void AssignStartedValue(float max) override { started = max; }
  float TakeDamage(float damage) override {
    hits.push_back(damage);
    return damage;
  }
  void GainHealth(float h) override { gained += h; }
  void AddPermanentShield(float a) override { shields += a; }
  void AssignNewValue(float current, float max) override {
    reviveCurrent = current;
    reviveMax = max;
  }
  bool IsDeath() override { return false; }
};

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dataDir_ = testing_support::MakeTempDir("player");
    ASSERT_FALSE(dataDir_.empty());
    engine::RuntimeOptions options = testing_support::QuietOptions();
    options.dataDir = dataDir_;
    rt_ = std::make_unique<engine::Runtime>(options);
    rt_->scenes().SetActiveScene(&rt_->scenes().CreateScene("Test"));

    auto levels = std::make_shared<LevelDatabase>();
    for (int i = 1; i <= 4; ++i) levels->levelDataObjects.push_back({i, i == 3, ""});
    controller_ = engine::GameObject::Create("GameController")->AddComponent<GameController>();
    controller_->levelDatabase.record = levels;
    controller_->characterDatabase.record =
        rt_->resources().LoadRecord<CharacterDatabase>(CharacterDatabase::kResourcePath);
    controller_->soundDatabase.record =
        rt_->resources().LoadRecord<SoundDatabase>(SoundDatabase::kResourcePath);
    ASSERT_TRUE(controller_->characterDatabase);
    engine::GameObject* topics = engine::GameObject::Create("Topics");
    for (const char* t : {ObserverName::NEW_HOST, ObserverName::KILL_HOST, ObserverName::LOSES,
                          ObserverName::WIN}) {
      TopicCounter* c = topics->AddComponent<TopicCounter>();
      c->topic = t;
      counters_[t] = c;
    }
  }
  void TearDown() override {
    rt_.reset();
    std::filesystem::remove_all(dataDir_);
  }

  // The shipped player at the origin, after its first frame, on `level`.
  PlayerController* MakePlayer(int level = 2) {
    DataManager::CurrentLevel(level);
    engine::TemplatePtr tmpl = engine::Resources::Load("Characters/Player");
    EXPECT_NE(tmpl, nullptr);
    if (!tmpl) return nullptr;
    engine::GameObject* go =
        engine::Instantiate(*tmpl, engine::Vector3::zero(), engine::Quaternion::identity());
    player_ = go->GetComponent<PlayerController>();
    player_->rb->useGravity = false;
    rt_->Frame();
    return player_;
  }

  // An enemy body of kind `kind` at `pos`, on the Enemy layer, with a recording weapon.
  EnemyBody* MakeBody(engine::Vector3 pos, const char* name = "Body",
                      CharacterType kind = CharacterType::B) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->SetActive(false);
    go->SetLayer(engine::LayerMask::NameToLayer("Enemy"));
    go->transform().SetPosition(pos);
    auto* capsule = go->AddComponent<engine::CapsuleCollider>();
    capsule->SetCenter({0, 0.9f, 0});
    capsule->SetRadius(0.45f);
    capsule->SetHeight(1.8f);
    auto* body = go->AddComponent<EnemyBody>();
    body->characterType = kind;
    body->bloodColor = engine::Color::blue();
    engine::GameObject* gun = engine::GameObject::Create("Weapon", &go->transform());
    body->baseAttack = gun->AddComponent<RecordingAttack>();
    go->SetActive(true);
    return body;
  }

  void RunSeconds(float s) { rt_->RunFrames(int64_t(s * 60 + 0.5f)); }

  std::string dataDir_;
  std::unique_ptr<engine::Runtime> rt_;
  GameController* controller_ = nullptr;
  std::map<std::string, TopicCounter*> counters_;
  int Published(const char* topic) { return counters_.at(topic)->count; }
  PlayerController* player_ = nullptr;
};

}  // namespace player_test
