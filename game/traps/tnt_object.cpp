/*
 * Sets off a one-time blast: it spawns the effect, gathers the colliders in range, passes the
 * blast on through the interfaces found on their parents, then destroys its own object.
 */
#include "game/traps/tnt_object.h"

#include <string>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "game/player/player_controller.h"

ENGINE_REGISTER_COMPONENT(TNTObject) {
  t.Field("range", &TNTObject::range);
  t.Field("dmg", &TNTObject::dmg);
  t.Field("explosion", &TNTObject::explosion);
  t.Method("Explode", &TNTObject::Explode);
}

void TNTObject::Explode() {
  if (exploded_) return;
  // Set before anything is notified, so a call that arrives during the blast returns at once.
  exploded_ = true;
  const engine::Vector3 at = transform().position();
  if (explosion) engine::Instantiate(*explosion, at, explosion->rootRotation());
  const std::vector<engine::Collider*> hits = engine::Physics::OverlapSphere(at, range);
  engine::Log::Info(std::to_string(hits.size()));
  for (engine::Collider* c : hits) engine::Log::Info(c->name());
  for (engine::Collider* c : hits) {
    if (c->GetComponentInParent<PlayerController>()) continue;
    // Both interfaces are looked up separately, so a target that has both is shattered first and
    // then damaged.
    if (auto* destroyable = c->GetComponentInParent<IDestroyable>()) destroyable->OnObjectDestroy();
    if (auto* damageable = c->GetComponentInParent<IDamageable>()) damageable->TakeDamage(dmg);
  }
  engine::Destroy(&gameObject());
}
