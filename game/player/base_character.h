#pragma once
// BaseCharacter: the combat numbers and the two movement freezes shared by the player,
// the stealth and chasing enemies and the bosses. Subclasses move and attack in their own
// way; the base turns them smoothly and takes over a catalogue record's numbers.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "game/core/data/character_stat_data.h"
#include "game/core/data/character_type.h"

class BaseCharacter : public engine::Behaviour {
 public:
  CharacterType characterType = CharacterType::A;  // key into the character catalogue
  int32_t dmg = 0;                                 // damage this character deals
  float speed = 0;                                 // world units per second
  float hp = 0;                                    // current hit points
  float rangeAtk = 0;                              // attack range; the player's host search radius
  float lookRadius = 10;                           // how far an enemy notices a target
  float atkCooldown = 1;                           // seconds between attacks
  float totalHp = 0;                               // hit points when full
  bool allowMove = true;                           // false freezes the character's own movement
  bool isDead = false;                             // set once the character has died
  bool allowRotate = true;                         // false freezes turning through Rotate

  int32_t Dmg() const { return dmg; }
  float Hp() const { return hp; }
  float TotalHp() const { return totalHp; }
  float RangeAtk() const { return rangeAtk; }
  float Speed() const { return speed; }
  void Speed(float value) { speed = value; }  // boosters change it

  // Each subclass moves itself along `dir`.
  virtual void Move(engine::Vector3 dir) = 0;
  // Each subclass attacks its current target; animation events call it.
  virtual void Attack() = 0;
  // Turns part of the way toward looking along `dir` (world up): a slerp by frame time
  // x 10, so one call a frame turns smoothly. Nothing while allowRotate is false.
  virtual void Rotate(engine::Vector3 dir);
  // Takes dmg, hp and rangeAtk (range x 10) from the record; nothing without one. The
  // base leaves totalHp alone: the player and the boss override this.
  virtual void LoadCharaterData(const CharacterStatData* statData);

  // Content binds animation events to this.
  void AttackForContent() { Attack(); }
};
