/*
 * Feeds the animator in two ways: Update writes the walking values from the Enemy every frame,
 * while one-off triggers and effects come from events of the EnemyVision that Start subscribes to.
 * Awake must run first, as it fills in the references both rely on. EventAnim works the other way
 * round, passing calls made by clips on to the character, the beam weapon or the sound database.
 * Missing references are skipped, so a body without effects or sounds still animates.
 */
#include "game/enemies/enemy_demo.h"

#include "engine/content/template.h"
#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "game/combat/combat_fx.h"
#include "game/combat/lazer_attack.h"
#include "game/core/game_controller.h"
#include "game/enemies/enemy.h"
#include "game/enemies/enemy_vision.h"
#include "game/player/base_character.h"

ENGINE_REGISTER_COMPONENT(EnemyDemo) {
  t.Field("handTutorial", &EnemyDemo::handTutorial);
  t.Field("exclama_template", &EnemyDemo::exclama_template);
  t.Field("death_fx_template", &EnemyDemo::death_fx_template);
  t.Field("enemy", &EnemyDemo::enemy);
  t.Field("animator", &EnemyDemo::animator);
  t.Field("enemyControll", &EnemyDemo::enemyControll);
  t.Method("StopAnimation", &EnemyDemo::StopAnimation);
}

ENGINE_REGISTER_COMPONENT(EventAnim) {
  t.Field("footSounOn", &EventAnim::footSounOn);
  t.Field("character", &EventAnim::character);
  t.Field("lazerAttack", &EventAnim::lazerAttack);
  t.Method("AttackEvent", &EventAnim::AttackEvent);
  t.Method("StopLazerBeam", &EventAnim::StopLazerBeam);
  t.Method("Foot", &EventAnim::Foot);
}

// References that are already set win. The animator and the enemy are also looked for among
// inactive children, the vision on this object alone.
void EnemyDemo::Awake() {
  if (!animator) animator = GetComponentInChildren<engine::Animator>(true);
  if (!enemyControll) enemyControll = GetComponentInChildren<Enemy>(true);
  if (!enemy) enemy = GetComponent<EnemyVision>();
}

void EnemyDemo::Start() {
  EnemyVision* vision = enemy.get();
  if (!vision) return;
  vision->onDeath.Subscribe(*this, [this] { OnDeath(); });
  vision->onAlert.Subscribe(*this, [this](engine::Vector3 p) { OnAlert(p); });
  vision->onSeeTarget.Subscribe(*this, [this](VisionTarget* t, int d) { OnSeen(t, d); });
  vision->onDetectTarget.Subscribe(*this, [this](VisionTarget* t, int d) { OnDetect(t, d); });
  vision->onTouchTarget.Subscribe(*this, [this](VisionTarget* t) { OnTouch(t); });
  vision->onAttack.Subscribe(*this, [this] { OnAttack(); });
  vision->onMindControll.Subscribe(*this, [this] { OnMindControll(); });
}

void EnemyDemo::Update() {
  Enemy* e = enemyControll.get();
  engine::Animator* anim = animator.get();
  if (e && e->isDead) {
    if (anim) {
      // Repeated on each frame after death, so that the walking layer does not play over the dead
      // body.
      anim->SetLayerWeight(1, 0);
      anim->SetFloat("speedPercent", 0);
    }
    return;
  }
  if (!anim || !e) return;
  const float move = e->GetMove();
  // A guard turning on the spot counts as moving: speed 0 with a rotation velocity of 30 sets
  // Move, yet leaves speedPercent and layer 1 at 0.
  anim->SetBool("Move", move > 0.1f || e->GetRotationVelocity() > 10);
  anim->SetFloat("speedPercent", move);
  anim->SetLayerWeight(1, move != 0 ? 1.0f : 0.0f);
}

void EnemyDemo::StopAnimation() {
  if (animator) animator->SetFloat("speedPercent", 0);
}

void EnemyDemo::HideHand() {
  if (handTutorial) handTutorial->SetActive(false);
}

// Runs for a chase as well as an alert, because EnemyVision::Chase raises onAlert too. The mark is
// parented to this object, so it travels along above the guard.
void EnemyDemo::OnAlert(engine::Vector3 /*point*/) {
  if (exclama_template) {
    engine::Transform& tr = transform();
    engine::Instantiate(*exclama_template, tr.position() + engine::Vector3(0, 4, 0),
                        engine::Quaternion::identity(), &tr);
  }
  if (animator) animator->SetTrigger("Surprised");
}

void EnemyDemo::OnAttack() {
  if (animator) animator->SetTrigger("attack");
}

void EnemyDemo::OnDeath() {
  HideHand();
  if (animator) {
    // Set before the trigger so that the death clip's own root motion can move the body.
    animator->applyRootMotion = true;
    animator->SetTrigger("Death");
  }
  if (death_fx_template)
    engine::Instantiate(*death_fx_template, transform().position() + engine::Vector3(0, 0.5f, 0),
                        death_fx_template->rootRotation());
}

void EnemyDemo::OnMindControll() { HideHand(); }

void EventAnim::AttackEvent() {
  if (character) character->Attack();
}

void EventAnim::StopLazerBeam() {
  if (lazerAttack) lazerAttack->StopTargetAttack();
}

void EventAnim::Foot() {
  if (!footSounOn) return;
  GameController* game = GameController::Instance();
  if (game && game->soundDatabase) combat::PlayEffectSound(game->soundDatabase->foot);
}
