/*
 * Makes booster items at a target's position, applies them to that target at once, and lists them
 * so that CheckItem can later hand them out. The list lives in the current runtime's global state
 * rather than in the factory, so the static CheckItem needs no factory instance.
 */
#include "game/items/item_factory.h"

#include "engine/content/type_registry.h"
#include "engine/core/log.h"
#include "game/items/boost_type.h"

ENGINE_REGISTER_COMPONENT(ItemFactory) { t.Field("itemTemplate", &ItemFactory::itemTemplate); }

namespace {
struct ItemList {
  std::vector<engine::Ref<BaseItem>> items;
};
}  // namespace

std::vector<engine::Ref<BaseItem>>& ItemFactory::listItems() {
  return engine::Runtime::Current().Global<ItemList>().items;
}

void ItemFactory::Create(int index, engine::Transform* target) {
  if (!target) {
    engine::Log::Warning("ItemFactory: no target for item " + std::to_string(index));
    return;
  }
  const engine::Vector3 at = target->position();
  BaseItem* item = nullptr;
  // The cast accepts any int. Values outside 0 to 2 leave through the default before anything is
  // made, so item is set by the time its effect is applied.
  switch (BoostType(index)) {
    case BoostType::HP:
      item = createItem<ItemHP>(at);
      break;
    case BoostType::Speed:
      item = createItem<ItemSpeed>(at);
      break;
    case BoostType::Armor:
      item = createItem<ItemArmor>(at);
      break;
    default:
      return;
  }
  item->ItemEffect(target->gameObject());
}

engine::GameObject* ItemFactory::MakeItemObject(engine::Vector3 position) {
  if (!itemTemplate) {
    engine::Log::Warning("ItemFactory: no itemTemplate; the item has no look");
    engine::GameObject* go = engine::GameObject::Create("Item");
    go->transform().SetPosition(position);
    return go;
  }
  return engine::Instantiate(*itemTemplate, position, itemTemplate->rootRotation());
}

void ItemFactory::CheckItem(engine::Transform* target) {
  if (!target) return;
  auto& items = listItems();
  for (auto it = items.begin(); it != items.end(); ++it) {
    BaseItem* item = it->get();
    // An entry whose item is gone is passed over but stays in the list.
    if (!item) continue;
    if (engine::Vector3::Distance(item->transform().position(), target->position()) <
        kPickUpDistance) {
      item->setTarget(target);
      // Erasing invalidates the iterator, so the loop must end here. One call hands over at most
      // one item, the oldest in range.
      items.erase(it);
      return;
    }
  }
}
