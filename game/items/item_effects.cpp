/*
 * Applies item effects to the player controller on the effect's own object. Health and armour are
 * handed over once, the speed bonus is remembered so that destruction can subtract it, and the
 * damage effect just holds a number until its timer destroys it.
 */
#include "game/items/item_effects.h"

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/timing/timers.h"
#include "game/player/player_controller.h"

ENGINE_REGISTER_COMPONENT(ItemEffectHP) {}
ENGINE_REGISTER_COMPONENT(ItemArmorEffect) {}
ENGINE_REGISTER_COMPONENT(ItemEffectSpeed) { t.Field("m_Speed", &ItemEffectSpeed::m_Speed); }
ENGINE_REGISTER_COMPONENT(ItemEffectDamge) { t.Field("m_Damage", &ItemEffectDamge::m_Damage); }

PlayerController* EffectPlayer(const engine::Component& effect) {
  return effect.gameObject().GetComponent<PlayerController>();
}

void ItemEffectHP::PlusHP(int32_t n) {
  PlayerController* player = EffectPlayer(*this);
  if (!player) return;
  player->ChangeHP(n);
  player->ShowHealbarBuff();
}

void ItemArmorEffect::PlusArmor(int32_t n) {
  PlayerController* player = EffectPlayer(*this);
  if (!player) return;
  player->ChangeArmor(n);
  player->ShowHealbarBuff();
}

void ItemEffectSpeed::AddSpeed(int32_t speed, float /*timeEffect*/) {
  PlayerController* player = EffectPlayer(*this);
  if (!player) return;
  player->speed += float(speed);
  player->SetBuffSpeed(true);
  // Overwritten, not summed, so AddSpeed is meant to run once per component: OnDestroy takes back
  // only the last amount.
  m_Speed = speed;
}

void ItemEffectSpeed::OnDestroy() {
  timer_.Dispose();
  // Replacing a +5 effect on a player of base speed 10 goes from 15 to 20, then back to 15 here.
  if (PlayerController* player = EffectPlayer(*this)) player->speed -= float(m_Speed);
}

void ItemEffectDamge::AddDamge(int32_t damage, float timeEffect) {
  m_Damage = damage;
  // Drops a pending countdown first, so that a repeated call restarts the time.
  timer_.Dispose();
  timer_ = engine::Runtime::Current().timers().After(this, timeEffect,
                                                     [this] { engine::Destroy(this); });
}

void ItemEffectDamge::OnDestroy() { timer_.Dispose(); }
