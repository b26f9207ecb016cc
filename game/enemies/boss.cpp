/*
 * Runs the boss fight: chasing and attacking the nearest opponent, breaking off to waypoints as
 * health falls, and dying or celebrating. Update decides each frame between standing still,
 * retreating and fighting, in that order. TakeDamage does not move the boss itself; it sets timers
 * through StartRetreat that later Updates count down. Start has to load the stats before damage
 * arrives, because the retreat thresholds are fractions of the health recorded there. Observer
 * events bring in the player's death and revival and carry out the boss's own death.
 */
#include "game/enemies/boss.h"

#include <algorithm>
#include <string>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/timing/timers.h"
#include "game/audio/vibration_manager.h"
#include "game/core/enemy_dead_data.h"
#include "game/core/game_controller.h"
#include "game/core/observer.h"
#include "game/core/observer_name.h"
#include "game/enemies/enemy.h"
#include "game/ui/bars.h"
#include "game/ui/ui_manager.h"

ENGINE_REGISTER_COMPONENT(SkillController) {}

ENGINE_REGISTER_COMPONENT(Boss) {
  t.Base<BaseCharacter>();
  t.Field("skillController", &Boss::skillController);
  t.Field("victoryAnims", &Boss::victoryAnims);
  t.Field("baseAttack", &Boss::baseAttack);
  t.Field("agent", &Boss::agent);
  t.Field("animator", &Boss::animator);
  t.Field("movePath", &Boss::movePath);
  t.Field("shootPoint", &Boss::shootPoint);
  t.Field("waitMove", &Boss::waitMove);
  t.Field("timeNextMove", &Boss::timeNextMove);
  t.Field("skillCooldown", &Boss::skillCooldown);
  t.Field("handObject", &Boss::handObject);
  t.Field("goldReward", &Boss::goldReward);
}

namespace {

// Drops the height, so distances and facing are judged on the ground plane.
engine::Vector3 Flat(engine::Vector3 v) { return {v.x, 0, v.z}; }

const CharacterStatData* BossStatsFor(CharacterType type) {
  GameController* game = GameController::Instance();
  if (!game || !game->characterDatabase) return nullptr;
  return game->characterDatabase->GetBossDataObject(type);
}

}  // namespace

// ---- set-up ----

void Boss::Start() {
  skillTimeCooldown = skillCooldown;
  if (!subscribed_) {
    Observer::Instance().AddObserver(ObserverName::LOSES,
                                     CallBackObserver(this, &Boss::OnPlayerDie));
    Observer::Instance().AddObserver(ObserverName::REVIVE,
                                     CallBackObserver(this, &Boss::OnPlayerRevive));
    subscribed_ = true;
  }

  const CharacterStatData* stats = BossStatsFor(characterType);
  if (!stats)
    engine::Log::Error("Boss '" + gameObject().name() +
                       "': the character catalogue has no boss record for type " +
                       std::to_string(int(characterType)));
  // Does nothing for null stats, so after the error above the boss goes on with the values it
  // already has.
  LoadCharaterData(stats);
  // Taken after loading, as the full health that TakeDamage measures its thresholds against.
  totalHp = hp;

  // Scenes without a HUD (tools, tests of the fight alone) have no bar to fill.
  UIManager* ui = UIManager::instance().get();
  if (!ui) ui = engine::FindObjectOfType<UIManager>();
  if (ui) healthBar = ui->hpBoss;
  if (healthBar) healthBar->SetMaxHP(hp);

  if (animator && animator->runtimeAnimatorController) {
    // A wrapper of the boss's own, through which PlayVictory swaps the victory clip. Without an
    // animator controller it stays null and PlayVictory just fires the trigger.
    overrideController =
        std::make_shared<engine::AnimatorOverrideController>(animator->runtimeAnimatorController);
    animator->runtimeAnimatorController = overrideController;
  }
}

void Boss::OnDestroy() {
  if (!subscribed_) return;
  // Built from the same object and method as in Start, to name the same subscription.
  Observer::Instance().RemoveObserver(ObserverName::LOSES,
                                      CallBackObserver(this, &Boss::OnPlayerDie));
  Observer::Instance().RemoveObserver(ObserverName::REVIVE,
                                      CallBackObserver(this, &Boss::OnPlayerRevive));
}

void Boss::LoadCharaterData(const CharacterStatData* statData) {
  if (!statData) return;
  dmg = statData->dmg;
  hp = float(statData->hp);
  // A catalogue range of 2 gives an attack distance of 20.
  rangeAtk = statData->range * 10;
  goldReward = statData->goldReward;
  if (baseAttack) baseAttack->SetUp(dmg, statData->dps);
}

// ---- the frame ----

bool Boss::Idle() const {
  GameController* game = GameController::Instance();
  // No controller counts as idle, so the boss stands still in a scene without one.
  return !game || game->gameState == GameState::IDLE;
}

void Boss::StopAgent(bool clearPath) {
  if (!agent) return;
  agent->isStopped = true;
  // Arrival at a waypoint clears the path; idling keeps it.
  if (clearPath && agent->enabled()) agent->ResetPath();
}

void Boss::Update() {
  // A designer's shortcut on desktop: M starts a retreat.
  if (engine::Input::GetKeyDown(engine::KeyCode::M) && !allowMovePath) {
    timeStateMove = kRetreatDelay;
    // Marks the second retreat as used, so falling below a third of the health does not start it
    // again.
    move2 = true;
    allowMovePath = true;
    timeMove = waitMove;
  }
  const float dt = engine::Time::deltaTime();
  if (skillTimeCooldown > 0) skillTimeCooldown -= dt;

  if (isDead || Idle()) {
    StopAgent(false);
    if (baseAttack) baseAttack->StopTargetAttack();
    return;
  }
  if (animator) animator->SetFloat("speedPercent", agent ? agent->velocity().magnitude() : 0);

  const int32_t waypoints = int32_t(movePath.size());
  if (timeStateMove > 0) {
    timeStateMove -= dt;
    if (timeStateMove <= 0) {
      // timeMove has been running since the retreat was ordered, so it is refilled to give the
      // walk its full allowance.
      timeMove = waitMove;
      // Moves on one waypoint and stays at the last: with three, index 1 goes to 2 and then
      // remains 2. With none, min gives -1 and max brings it back to 0, which the size test below
      // then rejects.
      currentIndexMove = std::max(std::min(currentIndexMove + 1, waypoints - 1), 0);
      if (waypoints > 0 && movePath[size_t(currentIndexMove)])
        Move(movePath[size_t(currentIndexMove)]->position());
      if (agent) {
        agent->stoppingDistance = 1;
        // Idling or an earlier arrival may have stopped the agent, and a new destination alone
        // would not clear that flag.
        agent->isStopped = false;
      }
    }
  }

  // While this runs the method returns before targeting, so the boss neither picks an opponent nor
  // attacks until it arrives or the time is up.
  if (timeMove > 0) {
    if (baseAttack) baseAttack->StopTargetAttack();
    timeMove -= dt;
    const bool hasWaypoint =
        currentIndexMove >= 0 && currentIndexMove < waypoints && movePath[size_t(currentIndexMove)];
    if (hasWaypoint &&
        Flat(movePath[size_t(currentIndexMove)]->position() - transform().position()).magnitude() <=
            kArrivalDistance) {
      timeMove = 0;
      allowMovePath = false;
      StopAgent(true);
    }
    return;
  }

  // Chosen anew every fighting frame, so the boss switches when someone else comes closer or its
  // opponent dies.
  target = FindTargetAttack();
  if (target) {
    if (handObject) handObject->SetActive(false);
    Move(target->position());
    // The boss is stopped whenever the game is idle (before play starts, after a death); a
    // boss with someone to fight walks again.
    if (agent) agent->isStopped = false;
    Rotate(Flat(target->position() - transform().position()));
    auto* character = target->GetComponent<BaseCharacter>();
    if (!character) return;
    if (!character->isDead &&
        engine::Vector3::Distance(target->position(), transform().position()) < rangeAtk) {
      // Set before the attack and cleared by the coroutine, so staying in range gives one attack
      // per atkCooldown, not one per frame.
      if (!doAtk) {
        doAtk = true;
        StartCoroutine(AttackCooldown());
        Attack();
      }
      // Skips the stop below, so an attack under way continues while a living target is in range.
      return;
    }
  }
  if (baseAttack) baseAttack->StopTargetAttack();
}

engine::Routine Boss::AttackCooldown() {
  co_await engine::WaitForSeconds{atkCooldown};
  doAtk = false;
  // Ends the running attack as the gate reopens; the next Update with a target in range starts a
  // new one.
  if (baseAttack) baseAttack->StopTargetAttack();
}

engine::Transform* Boss::FindTargetAttack() {
  engine::Transform* best = nullptr;
  // Also an upper bound: a candidate at this distance or beyond is not taken. With equal distances
  // the first one found wins, and null means nobody qualifies.
  float bestDist = kFindStart;
  const engine::Vector3 pos = transform().position();
  for (engine::Collider* c : engine::Physics::OverlapSphere(pos, lookRadius)) {
    engine::GameObject& go = c->gameObject();
    if (&go == &gameObject() || !go.GetComponent<IDamageable>()) continue;
    const auto* character = go.GetComponent<BaseCharacter>();
    if (!character || character->isDead) continue;
    // Ordinary guards fight on the boss's side; the ones the player has bitten do not.
    if (const auto* enemy = go.GetComponent<Enemy>())
      if (enemy->GetState() != EnemyState::MindControl) continue;
    const float d = engine::Vector3::Distance(pos, go.transform().position());
    if (d < bestDist) {
      bestDist = d;
      best = &go.transform();
    }
  }
  return best;
}

// ---- operations ----

void Boss::Move(engine::Vector3 point) {
  if (agent && agent->enabled()) agent->SetDestination(point);
}

void Boss::Attack() {
  engine::Log::Info("Boss Atk");
  // baseAttack->doAtk is the weapon's own busy flag, apart from the boss's doAtk that Update has
  // already set by now. Testing the boss's flag here would block every attack.
  if (!target || !baseAttack || baseAttack->doAtk) return;
  // The attack clip's event calls this too, and the clip plays on as the boss breaks off:
  // a boss retreating to its waypoint keeps its weapon idle (and a dead one strikes no more).
  if (timeMove > 0 || isDead) return;
  SetTrigger("attack");
  baseAttack->DoAttack(target.get(), BulletOwner::Boss);
}

void Boss::StartRetreat(bool& which) {
  timeStateMove = kRetreatDelay;
  allowMovePath = true;
  which = true;
  // Set at once, not after the delay, so the boss already holds its fire while it waits to set
  // off.
  timeMove = waitMove;
}

void Boss::TakeDamage(int32_t damage) {
  engine::Log::Info("Take Damage");
  hp -= float(damage);
  if (healthBar) healthBar->ChangeHP(float(damage));
  // Health stops at 0, so a hit larger than what is left cannot make it negative.
  hp = std::clamp(hp, 0.0f, 2147483648.0f);

  if (hp <= 0 && !isDead) {
    // Set before the notifications, so observers find the boss already dead and further hits do
    // not announce the death or the win twice.
    isDead = true;
    if (baseAttack) baseAttack->StopTargetAttack();
    if (animator) animator->applyRootMotion = true;
    SetTrigger("Death");
    if (auto* collider = GetComponent<engine::Collider>()) collider->SetEnabled(false);
    if (VibrationManager* vibration = VibrationManager::Instance()) vibration->HapticSoft();
    Observer::Instance().Notify(ObserverName::ENEMY_DIE,
                                EnemyDeadData{goldReward, transform().position()});
    Observer::Instance().Notify(ObserverName::WIN, true);
    Observer::Instance().Notify(ObserverName::BOSS_DIE);
  }

  // With 300 health the retreats start below 200 and below 100. A hit from 250 to 50 starts just
  // the first, since allowMovePath is then set; the second waits for a later hit. A fatal hit can
  // set these timers too, but Update returns for a dead boss before counting them down.
  if (hp < totalHp * 2 / 3 && !move1 && !allowMovePath) StartRetreat(move1);
  if (hp < totalHp / 3 && !move2 && !allowMovePath) StartRetreat(move2);
}

void Boss::SetTrigger(const char* name) {
  if (animator) animator->SetTrigger(name);
}

// ---- the player's death and revival ----

void Boss::OnPlayerDie(const std::any&) {
  // Real time keeps the delay running even if game time is paused. LevelWon is asked when the
  // timer fires, so a win during the delay cancels the celebration.
  engine::Runtime::Current().timers().After(
      this, kVictoryDelay,
      [this] {
        if (!Enemy::LevelWon()) PlayVictory();
      },
      engine::Clock::Real);
}

void Boss::PlayVictory() {
  if (overrideController && !victoryAnims.empty()) {
    // The pick is used as an index, so this relies on Range leaving out its upper bound.
    const int pick = engine::Runtime::Current().random().Range(0, int(victoryAnims.size()));
    overrideController->Set(kVictoryClip, victoryAnims[size_t(pick)]);
  }
  // Fired after the clip is swapped, so the victory state starts with the chosen one.
  SetTrigger("win");
}

void Boss::OnPlayerRevive(const std::any&) { SetTrigger("Idle"); }
