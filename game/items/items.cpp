/*
 * Turns each item kind into a change on the target's object by adding or removing effect
 * components there. Health, speed and armour items first require a player controller, then add an
 * effect that does the work. Damage and power items only remove effects and do not look for a
 * player.
 */
#include "game/items/items.h"

#include "engine/content/type_registry.h"
#include "engine/core/log.h"
#include "game/items/item_effects.h"
#include "game/player/player_controller.h"

ENGINE_REGISTER_COMPONENT(BaseItem) { t.Field("target", &BaseItem::target); }
ENGINE_REGISTER_COMPONENT(ItemHP) { t.Base<BaseItem>(); }
ENGINE_REGISTER_COMPONENT(ItemSpeed) { t.Base<BaseItem>(); }
ENGINE_REGISTER_COMPONENT(ItemArmor) { t.Base<BaseItem>(); }
ENGINE_REGISTER_COMPONENT(ItemDamge) { t.Base<BaseItem>(); }
ENGINE_REGISTER_COMPONENT(ItemPower) { t.Base<BaseItem>(); }

namespace {
// The player on the item's target; a target without one gets nothing (logged).
PlayerController* PlayerOf(engine::GameObject& target, const char* item) {
  PlayerController* player = target.GetComponent<PlayerController>();
  if (!player)
    engine::Log::Warning(std::string(item) + ": '" + target.name() + "' is not the player");
  return player;
}
}  // namespace

void ItemHP::ItemEffect(engine::GameObject& target) {
  PlayerController* player = PlayerOf(target, "ItemHP");
  if (!player) return;
  // Earlier heal effects are not removed, so each heal adds one more component to the player.
  target.AddComponent<ItemEffectHP>()->PlusHP(int32_t(player->totalHp));
}

void ItemSpeed::ItemEffect(engine::GameObject& target) {
  if (!PlayerOf(target, "ItemSpeed")) return;
  // Effects already on their way out are skipped, so two speed items in one frame each retire a
  // different effect.
  RemoveLiveEffect<ItemEffectSpeed>(target);
  target.AddComponent<ItemEffectSpeed>()->AddSpeed(kSpeedBonus, 0);
}

void ItemArmor::ItemEffect(engine::GameObject& target) {
  PlayerController* player = PlayerOf(target, "ItemArmor");
  if (!player) return;
  RemoveLiveEffect<ItemArmorEffect>(target);
  // The cast cuts off the fraction: a totalHp of 125 gives 62.5 and so 62 armour.
  target.AddComponent<ItemArmorEffect>()->PlusArmor(int32_t(player->totalHp * kArmorShare));
}

void ItemDamge::ItemEffect(engine::GameObject& target) {
  RemoveLiveEffect<ItemEffectDamge>(target);
}

void ItemPower::ItemEffect(engine::GameObject& target) {
  if (!RemoveLiveEffect<ItemEffectDamge>(target)) RemoveLiveEffect<ItemEffectSpeed>(target);
}
