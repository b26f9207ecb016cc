#pragma once
// CoinEffect: the coins a killed enemy drops. CreateController::CreateCoin places one at the
// body and starts it: `amount` coins spring out from the drop point to random spots on the
// ground within 5 units (0.5 s, quadratic ease-out), wait, then fly straight at `target`
// (the player) at 50 units a second. Each coin that comes within 1 unit of the target
// sparkles, is destroyed, credits one coin through the HUD (UIManager::UpdateCoin(1)) and
// plays the pick-up sound; so the counter counts up coin by coin and every coin is saved
// as it lands. The effect's own object stays in the scene, empty, until the scene goes.

#include <cstdint>
#include <vector>

#include "engine/content/template.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "game/core/create_controller.h"

class CoinEffect : public engine::Behaviour, public ICoinFlight {
 public:
  static constexpr float kSpreadRadius = 5;
  static constexpr float kSpreadSeconds = 0.5f;
  static constexpr float kWaitBeforeFlying = 1;
  static constexpr float kFlySpeed = 50;
  static constexpr float kPickUpDistance = 1;

  engine::TemplatePtr coin;    // one 3D coin
  engine::TemplatePtr effect;  // the pick-up sparkle
  std::vector<engine::Ref<engine::GameObject>> coins;
  bool moveToTarget = false;
  engine::Ref<engine::Transform> target;

  // Spawns `amount` coins at `pos` that will fly to `t`.
  void CreateCoin(engine::Vector3 pos, int32_t amount, engine::Transform* t);
  // The tween-driven collection: every coin to the target in 0.4 to 0.5 s, each crediting
  // one coin on arrival; after 0.5 s the coins and this object are destroyed.
  void MoveToTarget(engine::Transform* t);

  void StartFlight(int32_t amount, engine::Vector3 from, engine::Transform* t) override {
    CreateCoin(from, amount, t);
  }
  void Update() override;

 private:
  void Collect(engine::GameObject& c);
};
