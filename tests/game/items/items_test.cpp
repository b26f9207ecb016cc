// The pick-up items over the shipped player: the full heal (not capped on the player, capped
// on the bar's model), armour of half the maximum health, +5 speed that a second speed item
// replaces instead of stacking, the items that only remove effects, and the factory's list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/resources.h"
#include "engine/core/game_object.h"
#include "game/combat/health_system.h"
#include "game/items/boost_type.h"
#include "game/items/item_effects.h"
#include "game/items/item_factory.h"
#include "game/items/items.h"
#include "tests/support/player_fixture.h"

namespace {

using player_test::PlayerTest;
using player_test::RecordingHealth;

class ItemsTest : public PlayerTest {
 protected:
  // The order matters: the base SetUp comes first, the template must be loaded before any item is
  // made, and the player must exist before a health component can be added to it.
  void SetUp() override {
    PlayerTest::SetUp();
    factory_ = engine::GameObject::Create("ItemFactory")->AddComponent<ItemFactory>();
    factory_->itemTemplate = engine::Resources::Load("Items/BoostItem");
    ASSERT_NE(factory_->itemTemplate, nullptr);
    ASSERT_NE(MakePlayer(), nullptr);
    // Stands in for the real health model and records the amounts it is given, so tests can check
    // the heal and shield passed on without any capping.
    health_ = player_->gameObject().AddComponent<RecordingHealth>();
    player_->healthModel = health_;
  }

  // Goes through the factory with the enum's integer value. The effect is applied within the call,
  // so most hit point and armour checks need no frame in between.
  void Give(BoostType kind) { factory_->Create(int(kind), &player_->transform()); }

  // Skips effects that are destroyed or waiting to be. A replaced effect can stay attached until
  // the end of the frame, and counting it would make one live effect look like two.
  template <class T>
  int LiveEffects() const {
    int n = 0;
    for (T* e : player_->gameObject().GetComponents<T>())
      if (!e->IsDestroyPending() && !e->IsDestroyed()) ++n;
    return n;
  }

  ItemFactory* factory_ = nullptr;
  RecordingHealth* health_ = nullptr;
};

TEST_F(ItemsTest, TheHPItemHealsByTotalHpPastTheMaximumAndTheBarModelGetsTheSameHeal) {
  player_->totalHp = 100;
  player_->hp = 40;
  Give(BoostType::HP);
  // 40 + 100 = 140: the heal is the full totalHp, whatever is missing.
  EXPECT_FLOAT_EQ(player_->hp, 140) << "the player's own hit points are not capped";
  EXPECT_FLOAT_EQ(health_->gained, 100) << "the bar's model caps it itself";
  EXPECT_EQ(LiveEffects<ItemEffectHP>(), 1);
}

TEST_F(ItemsTest, TheHealOnTheRealHealthModelStopsAtItsMaximum) {
  player_->totalHp = 100;
  player_->hp = 40;
  // Replaces the recording model with the real one. 100 started less 60 damage leaves 40, matching
  // the player's own hp before the heal.
  HealthSystem* model = player_->gameObject().AddComponent<HealthSystem>();
  model->AssignStartedValue(100);
  model->TakeDamage(60);
  player_->healthModel = model;
  Give(BoostType::HP);
  EXPECT_FLOAT_EQ(player_->hp, 140);
  // The same heal of 100 on 40 stops at 100 here, while the player's own figure goes to 140, so
  // the two can differ after a heal.
  EXPECT_FLOAT_EQ(model->currentHealth, 100);
}

TEST_F(ItemsTest, ArmourIsHalfTheMaximumRoundedDownAndASecondOneReplacesTheEffect) {
  player_->totalHp = 75;
  player_->armor = 0;
  Give(BoostType::Armor);
  // Half of 75 is 37.5, rounded down to 37. The second item adds another 37, which gives 74 and
  // not 75.
  EXPECT_FLOAT_EQ(player_->armor, 37);
  EXPECT_FLOAT_EQ(health_->shields, 37) << "a permanent shield layer of the same amount";
  Give(BoostType::Armor);
  rt_->Frame();
  EXPECT_FLOAT_EQ(player_->armor, 74) << "armour itself adds up";
  EXPECT_EQ(LiveEffects<ItemArmorEffect>(), 1) << "but the effect is replaced";
}

struct SpeedCase {
  const char* name;
  int items;
  // When true, a frame runs after each item, so a replaced effect is fully gone before the next
  // item arrives. When false, the items meet within one frame.
  bool frameBetween;
};

class SpeedItemTest : public ItemsTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedItemTest, SpeedItemsGiveFiveOnceWhateverHowManyAndWhen) {
  const SpeedCase& c = GetParam();
  const float base = player_->speed;
  ASSERT_GT(base, 0);
  for (int i = 0; i < c.items; ++i) {
    Give(BoostType::Speed);
    if (c.frameBetween) rt_->Frame();
  }
  rt_->Frame();
  // However many items were given, the bonus is 5 once: each replaced effect has to give its 5
  // back, or two items would leave base + 10.
  EXPECT_FLOAT_EQ(player_->speed, base + 5);
  EXPECT_TRUE(player_->buffSpeed);
  EXPECT_EQ(LiveEffects<ItemEffectSpeed>(), 1);
  // Counts attached components without the LiveEffects filter, so a replaced effect that was
  // marked but never removed would fail here.
  EXPECT_EQ(player_->gameObject().GetComponents<ItemEffectSpeed>().size(), 1u)
      << "the replaced effects are gone at the end of the frame";
}

INSTANTIATE_TEST_SUITE_P(Items, SpeedItemTest,
                         ::testing::Values(SpeedCase{"One", 1, false},
                                           SpeedCase{"TwoInOneFrame", 2, false},
                                           SpeedCase{"TwoFramesApart", 2, true},
                                           SpeedCase{"ThreeInOneFrame", 3, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ItemsTest, EachBoosterMakesOneItemAtThePlayerWithTheTemplatesLook) {
  player_->transform().SetPosition({3, 0, -2});
  // The item list is static and not owned by this fixture, so positions are taken relative to its
  // size at this point.
  const size_t before = ItemFactory::listItems().size();
  Give(BoostType::HP);
  Give(BoostType::Speed);
  Give(BoostType::Armor);
  auto& items = ItemFactory::listItems();
  ASSERT_EQ(items.size(), before + 3);
  EXPECT_NE(dynamic_cast<ItemHP*>(items[before].get()), nullptr);
  EXPECT_NE(dynamic_cast<ItemSpeed*>(items[before + 1].get()), nullptr);
  EXPECT_NE(dynamic_cast<ItemArmor*>(items[before + 2].get()), nullptr);
  const engine::GameObject& look = items[before]->gameObject();
  EXPECT_EQ(look.name(), "BoostItem");
  EXPECT_NE(look.transform().Find("Ring"), nullptr) << "the item's mesh";
  EXPECT_LT(engine::Vector3::Distance(look.transform().position(), {3, 0, -2}), 1e-4f);
}

TEST_F(ItemsTest, ABoosterValueOtherThanZeroOneOrTwoCreatesNothing) {
  const float hp = player_->hp, speed = player_->speed, armor = player_->armor;
  const size_t before = ItemFactory::listItems().size();
  // The values lie just below the valid range, just above it and well above it.
  for (int index : {-1, 3, 7}) factory_->Create(index, &player_->transform());
  rt_->Frame();
  EXPECT_EQ(ItemFactory::listItems().size(), before);
  EXPECT_FLOAT_EQ(player_->hp, hp);
  EXPECT_FLOAT_EQ(player_->speed, speed);
  EXPECT_FLOAT_EQ(player_->armor, armor);
}

TEST_F(ItemsTest, WithoutATemplateTheItemStillActs) {
  // The template supplies only the look, so the speed bonus must arrive without it.
  factory_->itemTemplate = nullptr;
  const float base = player_->speed;
  Give(BoostType::Speed);
  rt_->Frame();
  EXPECT_FLOAT_EQ(player_->speed, base + 5);
}

TEST_F(ItemsTest, ThePowerItemRemovesADamageEffectFirstAndOtherwiseTheSpeedEffect) {
  const float base = player_->speed;
  Give(BoostType::Speed);
  // The second argument is a time in seconds. 60 is far longer than the few frames run here, so
  // the effect can't expire by itself and pass for one removed by the item.
  player_->gameObject().AddComponent<ItemEffectDamge>()->AddDamge(4, 60);
  rt_->Frame();
  ItemPower* power = factory_->createItem<ItemPower>(player_->transform().position());
  // Applied by hand so the same item can be used twice: the first use takes the damage effect, and
  // the second, finding none, takes the speed effect.
  power->ItemEffect(player_->gameObject());
  rt_->Frame();
  EXPECT_EQ(LiveEffects<ItemEffectDamge>(), 0);
  EXPECT_EQ(LiveEffects<ItemEffectSpeed>(), 1) << "the damage effect went first";
  power->ItemEffect(player_->gameObject());
  rt_->Frame();
  EXPECT_EQ(LiveEffects<ItemEffectSpeed>(), 0);
  EXPECT_FLOAT_EQ(player_->speed, base) << "the removed speed effect gave its bonus back";
}

TEST_F(ItemsTest, TheDamageItemOnlyRemovesADamageEffect) {
  const float base = player_->speed;
  Give(BoostType::Speed);
  ItemDamge* item = factory_->createItem<ItemDamge>(player_->transform().position());
  item->ItemEffect(player_->gameObject());
  rt_->Frame();
  // Unlike the power item, this one doesn't fall back to the speed effect when there is no damage
  // effect to remove.
  EXPECT_FLOAT_EQ(player_->speed, base + 5) << "no damage effect: nothing removed";
  player_->gameObject().AddComponent<ItemEffectDamge>()->AddDamge(4, 60);
  item->ItemEffect(player_->gameObject());
  rt_->Frame();
  EXPECT_EQ(LiveEffects<ItemEffectDamge>(), 0);
}

TEST_F(ItemsTest, ADamageEffectRemovesItselfAfterItsTime) {
  ItemEffectDamge* effect = player_->gameObject().AddComponent<ItemEffectDamge>();
  effect->AddDamge(9, 1);
  EXPECT_EQ(effect->m_Damage, 9);
  // Checks either side of the 1 second limit: 0.9 s in, the effect is still live, and after 0.2 s
  // more, at 1.1 s, it is gone.
  RunSeconds(0.9f);
  EXPECT_EQ(LiveEffects<ItemEffectDamge>(), 1);
  RunSeconds(0.2f);
  EXPECT_EQ(LiveEffects<ItemEffectDamge>(), 0);
}

TEST_F(ItemsTest, CheckItemHandsTheFirstItemWithinTwoToTheTargetAndDropsItFromTheList) {
  // Leftover items in the static list could be picked first or upset the size check below.
  ItemFactory::listItems().clear();
  ItemHP* far = factory_->createItem<ItemHP>({5, 0, 0});
  // At 1.5 it is within the reach of 2, though farther than near2 at 1. It wins because it was
  // created earlier: the search takes the first match, not the nearest.
  ItemHP* near1 = factory_->createItem<ItemHP>({1.5f, 0, 0});
  ItemHP* near2 = factory_->createItem<ItemHP>({1, 0, 0});
  player_->transform().SetPosition({0, 0, 0});
  ItemFactory::CheckItem(&player_->transform());
  EXPECT_EQ(near1->target.get(), &player_->transform());
  EXPECT_EQ(near2->target.get(), nullptr) << "only the first one in creation order";
  EXPECT_EQ(far->target.get(), nullptr);
  const auto& items = ItemFactory::listItems();
  // Only the item handed over leaves the list, and the others keep their order, so near2 is still
  // there for a later check.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].get(), far);
  EXPECT_EQ(items[1].get(), near2);
}

}  // namespace
