/*
 * Spawns coins, lets them spread and settle, then brings them to a target and credits each on
 * arrival. CreateCoin fills coins and, after a wait, sets moveToTarget; from then on Update steers
 * the coins frame by frame and Collect pays out those that arrive. MoveToTarget is a second way to
 * end the flight: it hands the coins to tweens that credit on completion, then destroys them and
 * the effect's own object.
 */
#include "game/ui/coin_effect.h"

#include "engine/content/type_registry.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/timing/timers.h"
#include "engine/tween/ease.h"
#include "engine/tween/shortcuts.h"
#include "game/audio/music_manager.h"
#include "game/core/game_controller.h"
#include "game/ui/ui_manager.h"

ENGINE_REGISTER_COMPONENT(CoinEffect) {
  t.Field("coin", &CoinEffect::coin);
  t.Field("effect", &CoinEffect::effect);
  t.Field("target", &CoinEffect::target);
}

namespace {

// One coin reached the purse: credit it and play the pick-up sound.
void CreditOneCoin() {
  if (UIManager* hud = UIManager::Instance()) hud->UpdateCoin(1);
  GameController* controller = GameController::Instance();
  MusicManager* music = MusicManager::Instance();
  if (controller && controller->soundDatabase && music)
    music->PlayOneShot(controller->soundDatabase->pickCoin, MusicManager::SourceAudio::Effect);
}

}  // namespace

void CoinEffect::CreateCoin(engine::Vector3 pos, int32_t amount, engine::Transform* t) {
  target = t;
  if (!coin) return;
  engine::RandomSource& random = engine::Runtime::Current().random();
  const engine::Vector3 centre = transform().position();
  for (int32_t i = 0; i < amount; ++i) {
    engine::GameObject* c = engine::Instantiate(*coin, pos, engine::Quaternion::identity());
    if (!c) continue;
    coins.emplace_back(c);
    const engine::Vector3 r = random.InsideUnitSphere();
    // The spread is centred on the effect's own x and z but keeps the height of pos, so the
    // sphere's y is dropped and the coins stay level. With centre.x 10 and r.x 0.4 a coin lands at
    // x 12.
    const engine::Vector3 spot{centre.x + kSpreadRadius * r.x, pos.y,
                               centre.z + kSpreadRadius * r.z};
    engine::DOMove(c->transform(), spot, kSpreadSeconds).SetEase(engine::Ease::OutQuad);
  }
  // The wait is 1 s against a 0.5 s spread, so the tweens are done before Update starts writing
  // the same positions.
  engine::Runtime::Current().timers().After(this, kWaitBeforeFlying,
                                            [this] { moveToTarget = true; });
}

void CoinEffect::Update() {
  if (!moveToTarget || !target) return;
  const engine::Vector3 goal = target->position();
  const float step = kFlySpeed * engine::Time::deltaTime();
  for (size_t i = 0; i < coins.size(); ++i) {
    engine::GameObject* c = coins[i].get();
    if (!c) {
      coins.erase(coins.begin() + std::ptrdiff_t(i));
      continue;  // as for a collected coin, the next one waits a frame
    }
    engine::Transform& ct = c->transform();
    ct.SetPosition(engine::Vector3::MoveTowards(ct.position(), goal, step));
    if (engine::Vector3::Distance(ct.position(), goal) < kPickUpDistance) {
      Collect(*c);
      // The coin that moves into the freed place waits for the next frame.
      coins.erase(coins.begin() + std::ptrdiff_t(i));
    }
  }
}

void CoinEffect::Collect(engine::GameObject& c) {
  // The sparkle reads the coin's position, so it comes before Destroy. The caller drops the entry
  // from coins.
  if (effect)
    engine::Instantiate(*effect, c.transform().position() + engine::Vector3{0, 1, 0},
                        engine::Quaternion::identity());
  engine::Destroy(&c);
  CreditOneCoin();
}

void CoinEffect::MoveToTarget(engine::Transform* t) {
  if (!t) return;
  engine::RandomSource& random = engine::Runtime::Current().random();
  // Read once, so unlike Update these tweens do not follow a target that moves on.
  const engine::Vector3 goal = t->position() + engine::Vector3{0, 1, 0};
  for (const engine::Ref<engine::GameObject>& c : coins) {
    if (!c) continue;
    engine::DOMove(c->transform(), goal, random.Range(0.4f, 0.5f))
        .SetEase(engine::Ease::Linear)
        .OnComplete([] { CreditOneCoin(); });
  }
  // Timed to the longest tween, 0.5 s. Credits come from the tweens alone; this step only clears
  // up.
  engine::Runtime::Current().timers().After(this, 0.5f, [this] {
    for (const engine::Ref<engine::GameObject>& c : coins)
      if (c) engine::Destroy(c.get());
    coins.clear();
    engine::Destroy(&gameObject());
  });
}
