#pragma once
// ItemFactory: the scene's maker of pick-up items. Create(index, target) makes the item of
// booster kind `index` (BoostType: 0 HP, 1 speed, 2 armour; anything else nothing) at the
// target and applies it to the target's object at once. Every item made is kept in
// listItems, in creation order, until CheckItem hands one to a target that walked up to it.

#include <vector>

#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "game/frame/singleton_component.h"
#include "game/items/items.h"

class ItemFactory : public SingletonComponent<ItemFactory> {
 public:
  // How close a target must be for CheckItem to hand it an item.
  static constexpr float kPickUpDistance = 2;

  // The item's look (content/Items/...); without one an item is a bare object, so a
  // booster the player paid for still works.
  engine::TemplatePtr itemTemplate;

  // Every item made (per runtime), in creation order.
  static std::vector<engine::Ref<BaseItem>>& listItems();

  // Makes and applies the item for a BoostType value; nothing for any other value.
  void Create(int index, engine::Transform* target);

  // A copy of itemTemplate at `position` (the template's rotation) carrying a new T,
  // loaded and listed.
  template <class T>
  T* createItem(engine::Vector3 position) {
    T* item = MakeItemObject(position)->AddComponent<T>();
    item->LoadItem();
    listItems().push_back(engine::Ref<BaseItem>(item));
    return item;
  }

  // The first listed item closer than kPickUpDistance to `target` gets it as its target
  // and leaves the list.
  static void CheckItem(engine::Transform* target);

 private:
  engine::GameObject* MakeItemObject(engine::Vector3 position);
};
