/*
 * Holds what the characters share: the fields and the attack method registered for content, a
 * smoothed turn, and the copying of a catalogue record's numbers.
 */
#include "game/player/base_character.h"

#include "engine/content/type_registry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

ENGINE_REGISTER_COMPONENT(BaseCharacter) {
  t.Field("characterType", &BaseCharacter::characterType);
  t.Field("dmg", &BaseCharacter::dmg);
  t.Field("speed", &BaseCharacter::speed);
  t.Field("hp", &BaseCharacter::hp);
  t.Field("rangeAtk", &BaseCharacter::rangeAtk);
  t.Field("lookRadius", &BaseCharacter::lookRadius);
  t.Field("atkCooldown", &BaseCharacter::atkCooldown);
  t.Field("totalHp", &BaseCharacter::totalHp);
  t.Field("allowMove", &BaseCharacter::allowMove);
  t.Field("isDead", &BaseCharacter::isDead);
  t.Field("allowRotate", &BaseCharacter::allowRotate);
  t.Method("Attack", &BaseCharacter::AttackForContent);
}

void BaseCharacter::Rotate(engine::Vector3 dir) {
  if (!allowRotate) return;
  // A zero direction has no rotation to look along; the character keeps its heading.
  if (dir.sqrMagnitude() < 1e-12f) return;
  engine::Transform& tr = transform();
  // Each call covers a share of the angle that is left, so the turn slows as it nears its goal. A
  // frame of 0.02 seconds gives a step of 0.2, a fifth of the way.
  tr.SetRotation(engine::Quaternion::Slerp(tr.rotation(), engine::Quaternion::LookRotation(dir),
                                           engine::Time::deltaTime() * 10));
}

void BaseCharacter::LoadCharaterData(const CharacterStatData* statData) {
  if (!statData) return;
  dmg = statData->dmg;
  hp = float(statData->hp);
  // A record range of 3 becomes a rangeAtk of 30.
  rangeAtk = statData->range * 10;
}
