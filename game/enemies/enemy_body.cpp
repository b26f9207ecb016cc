#include "game/enemies/enemy_body.h"

#include "engine/content/type_registry.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "game/core/game_controller.h"

ENGINE_REGISTER_COMPONENT(EnemyBody) { t.Base<Enemy>(); }

void EnemyBody::Start() {
  if (GameController* controller = GameController::Instance())
    if (controller->characterDatabase)
      LoadCharaterData(controller->characterDatabase->GetCharacterObject(characterType));
  if (totalHp <= 0) totalHp = hp;
}

void EnemyBody::Move(engine::Vector3) {}
void EnemyBody::Attack() {}

void EnemyBody::OnChange(engine::Transform* parasitic) {
  parasitized = true;
  parasite = parasitic;
  // The parasite walks this body from now on.
  allowMove = false;
}

void EnemyBody::OnControlled(engine::GameObject* owner) { controlledBy = owner; }

void EnemyBody::TakeDamage(int32_t damage) {
  if (isDead) return;
  hp -= float(damage);
  if (hp <= 0) {
    hp = 0;
    Die();
  }
}

void EnemyBody::UnParasitic() {
  transform().SetParent(nullptr, true);
  parasitized = false;
  parasite = nullptr;
  Die();
}

void EnemyBody::RemoveVision() { visionRemoved = true; }

engine::Animator* EnemyBody::HostAnimator() {
  return gameObject().GetComponentInChildren<engine::Animator>();
}

void EnemyBody::Die() {
  isDead = true;
  allowMove = false;
  // The dead block nothing and nobody bites them.
  for (engine::Collider* c : gameObject().GetComponentsInChildren<engine::Collider>(true))
    c->SetEnabled(false);
  // The dead look: flat on its back, where it stood.
  engine::Transform& tr = transform();
  engine::Vector3 pos = tr.position();
  tr.SetRotation(engine::Quaternion::Euler({-90, tr.eulerAngles().y, 0}));
  pos.y += 0.45f;  // the body lies on its side, not half in the floor
  tr.SetPosition(pos);
}
