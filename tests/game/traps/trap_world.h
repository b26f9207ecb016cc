#pragma once
// A small arena for the level pieces: a stand-in for the player (tagged and layered as
// the player, a kinematic body moved by hand), trigger volumes, and a counter of event
// topics. Pieces that need the real player use tests/support/player_fixture.h instead.

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene_manager.h"
#include "game/core/map_manager.h"
#include "tests/support/player_fixture.h"
#include "tests/support/test_runtime.h"

namespace traps_test {

using player_test::TopicCounter;

class TrapWorld {
 public:
  TrapWorld() {
    rt.scenes().SetActiveScene(&rt.scenes().CreateScene("Traps"));
    map = engine::GameObject::Create("Level")->AddComponent<MapManager>();
  }

  // Stands in for the player character: what the pieces' triggers see of it.
  engine::GameObject* Walker(engine::Vector3 pos) {
    engine::GameObject* go = engine::GameObject::Create("Player");
    go->SetTag("Player");
    go->SetLayer(engine::LayerMask::NameToLayer("Player"));
    go->transform().SetPosition(pos);
    auto* capsule = go->AddComponent<engine::CapsuleCollider>();
    capsule->SetCenter({0, 0.6f, 0});
    capsule->SetRadius(0.45f);
    capsule->SetHeight(1.2f);
    go->AddComponent<engine::Rigidbody>()->isKinematic = true;
    return go;
  }

  // A trigger box of `size` at `pos` carrying a new T.
  template <class T>
  T* Volume(const std::string& name, engine::Vector3 pos, engine::Vector3 size,
            engine::Transform* parent = nullptr) {
    engine::GameObject* go = engine::GameObject::Create(name, parent);
    go->transform().SetPosition(pos);
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->SetIsTrigger(true);
    box->SetSize(size);
    return go->AddComponent<T>();
  }

  TopicCounter* Count(const char* topic) {
    TopicCounter* c = engine::GameObject::Create(topic)->AddComponent<TopicCounter>();
    c->topic = topic;
    return c;
  }

  void Seconds(float s) { rt.RunFrames(int64_t(s * 60 + 0.5f)); }

  engine::Runtime rt{testing_support::QuietOptions()};
  MapManager* map = nullptr;
};

}  // namespace traps_test
