// The skill offer on the shipped Main scene: prices by level and the "Free" video card,
// the offer switched off, buying with coins or a video, the redraw that never repeats a
// skill on show, the coin bonus video, and the guard against a catalogue too short for
// the cards.

#include "game/ui/select_skill_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/ui/canvas_group.h"
#include "game/player/joystick_manager.h"
#include "tests/support/hud_fixture.h"

namespace {

using hud_test::HudTest;

// Adds the skill offer's helpers to the HUD fixture. A test loads a level, sets the remote
// options, publishes the opening topic and then reads the box, the topic counts and the player.
class SelectSkillBoxTest : public HudTest {
 protected:
  // Load `level` with the offer open from level 1, and reach the offer.
  SelectSkillBox* Offer(int level) {
    if (!Load(level)) return nullptr;
    // The option is set before the topic is published, because the decision to open the box or
    // skip it is made in answer to that topic.
    RemoteConfigManager::StartShowSelectSkill() = 1;
    Publish(ObserverName::OPEN_SELLECT_SKILL);
    return SelectSkillBox::instance().get();
  }
  // Keeps the first `count` skills of the shipped catalogue.
  void ShortenCatalogue(size_t count) {
    // The shortened catalogue is a copy put in place of the controller's record, so the shipped
    // database object keeps its full list.
    auto shorter = std::make_shared<CharacterDatabase>(*Controller()->characterDatabase);
    shorter->skillDataObjects.resize(count);
    Controller()->characterDatabase.record = shorter;
  }
  // A set drops duplicates, so its size is the number of different skills on the cards: three
  // cards with one repeated skill give 2.
  static std::set<MainSkill> Shown(const SelectSkillBox& box) {
    std::set<MainSkill> shown;
    for (const auto& slot : box.selectSkillSlots) shown.insert(slot->SkillType());
    return shown;
  }
  // Returns the first card of the wanted kind, paid by video or by coins, or null when the box has
  // none.
  SelectSkillSlot* Card(SelectSkillBox& box, bool video) {
    for (const auto& slot : box.selectSkillSlots)
      if (slot->wacthAds == video) return slot.get();
    return nullptr;
  }
  // False also when the manager or its joystick is missing, so a true result proves that both
  // exist and that the stick is on.
  bool JoystickShown() {
    JoystickManager* j = JoystickManager::Instance();
    return j && j->joystick && j->joystick->gameObject().activeSelf();
  }
};

// The price is given as the text on the card. These literals pin the formula, since the numeric
// price is only compared with PriceOnLevel: 1 * 30 + 20 = 50 and 10 * 30 + 20 = 320.
struct PriceCase {
  int level;
  const char* price;
};

class CardPrices : public SelectSkillBoxTest, public ::testing::WithParamInterface<PriceCase> {};

TEST_P(CardPrices, AreTheLevelTimesThirtyPlusTwentyAndTheVideoCardIsFree) {
  SelectSkillBox* box = Offer(GetParam().level);
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->gameObject().activeSelf());
  EXPECT_FALSE(JoystickShown()) << "no steering while choosing";
  EXPECT_EQ(Count(ObserverName::SELLECT_SKILL_COMPLETE), 0);
  ASSERT_EQ(box->selectSkillSlots.size(), 3u);
  EXPECT_EQ(Shown(*box).size(), 3u) << "three different skills";
  for (const auto& slot : box->selectSkillSlots) {
    EXPECT_EQ(slot->price, SelectSkillSlot::PriceOnLevel(GetParam().level));
    // The video card keeps the level's price in its price field, like the others; only its text
    // reads "Free".
    EXPECT_EQ(slot->priceText->text, slot->wacthAds ? "Free" : GetParam().price);
    EXPECT_FALSE(slot->title->text.empty());
    EXPECT_TRUE(slot->icon->sprite) << "every shipped skill has its icon";
  }
  EXPECT_TRUE(Card(*box, true)) << "one card is paid with a video";
}

INSTANTIATE_TEST_SUITE_P(OneAndTen, CardPrices,
                         ::testing::Values(PriceCase{1, "50"}, PriceCase{10, "320"}));

// Two separate reasons to skip the offer: it is disabled although level 4 is past the start level
// 1, or it is enabled but level 2 comes before the start level 3.
struct OffCase {
  bool enabled;
  int startLevel;
  int level;
};

class OfferSwitchedOff : public SelectSkillBoxTest,
                         public ::testing::WithParamInterface<OffCase> {};

TEST_P(OfferSwitchedOff, StartsPlayAtOnceWithoutShowingTheBox) {
  const OffCase c = GetParam();
  ASSERT_TRUE(Load(c.level));
  RemoteConfigManager::enableSelectSkill() = c.enabled;
  RemoteConfigManager::StartShowSelectSkill() = c.startLevel;
  // The stick is hidden first, so the later check that it shows can only pass if the skipped offer
  // brings it back.
  JoystickManager::Instance()->SetActiveJoystick(false);  // the camera's start move
  Publish(ObserverName::OPEN_SELLECT_SKILL);
  EXPECT_EQ(Count(ObserverName::SELLECT_SKILL_COMPLETE), 1);
  // Play starts with the completion topic alone; no skill is announced, because none was chosen.
  EXPECT_EQ(Count(ObserverName::SELLECT_SKILL), 0);
  EXPECT_EQ(Controller()->gameState, GameState::PLAYING);
  EXPECT_TRUE(JoystickShown());
  SelectSkillBox* box = SelectSkillBox::instance().get();
  ASSERT_TRUE(box);
  EXPECT_FALSE(box->gameObject().activeSelf());
}

INSTANTIATE_TEST_SUITE_P(SwitchAndLevel, OfferSwitchedOff,
                         ::testing::Values(OffCase{false, 1, 4}, OffCase{true, 3, 2}));

TEST_F(SelectSkillBoxTest, ACoinCardIsBoughtOnlyWithEnoughCoins) {
  // One coin short of the level 1 price of 50, so the refusal is tested right at its edge.
  DataManager::Gold(49);
  SelectSkillBox* box = Offer(1);
  ASSERT_TRUE(box);
  SelectSkillSlot* card = Card(*box, false);
  ASSERT_TRUE(card);
  card->OnClickBuy();
  EXPECT_EQ(Count(ObserverName::SELLECT_SKILL), 0) << "49 coins do not buy a 50-coin card";
  EXPECT_EQ(DataManager::Gold(), 49);
  EXPECT_TRUE(box->gameObject().activeSelf());

  DataManager::Gold(120);
  // The same card is pressed again, which shows that a refused purchase leaves it usable. It now
  // takes 50 of the 120 coins and leaves 70.
  card->OnClickBuy();
  EXPECT_EQ(DataManager::Gold(), 70);
  EXPECT_EQ(hud_->goldText->text, "70");
  ASSERT_EQ(Count(ObserverName::SELLECT_SKILL), 1);
  EXPECT_EQ(Count(ObserverName::SELLECT_SKILL_COMPLETE), 1);
  EXPECT_FALSE(box->gameObject().activeSelf());
  EXPECT_EQ(Controller()->gameState, GameState::PLAYING);
  EXPECT_TRUE(JoystickShown());
  ASSERT_TRUE(hud_->player);
  EXPECT_EQ(hud_->player->skillType, card->SkillType()) << "the player takes the card's skill";
}

TEST_F(SelectSkillBoxTest, TheVideoCardGivesItsSkillWhateverTheVideoSays) {
  for (bool watched : {true, false}) {
    SCOPED_TRACE(watched);
    SelectSkillBox* box = Offer(1);
    ASSERT_TRUE(box);
    SelectSkillSlot* card = Card(*box, true);
    card->OnClickBuy();
    ASSERT_EQ(ads_.videos, std::vector<std::string>{"CLICK_SELECT_SKILL"});
    EXPECT_EQ(Count(ObserverName::SELLECT_SKILL), 0) << "not before the video ends";
    ads_.EndVideo(watched);
    EXPECT_EQ(Count(ObserverName::SELLECT_SKILL), 1);
    EXPECT_EQ(hud_->player->skillType, card->SkillType());
    EXPECT_EQ(DataManager::Gold(), 0) << "no coins taken";
    // The fixture is rebuilt after each round, so the video list, the topic counts and the coins
    // start fresh; the check for exactly one video needs that. The last SetUp serves the part
    // after the loop.
    TearDown();
    SetUp();
  }
  // No video to start: nothing happens.
  SelectSkillBox* box = Offer(1);
  // When no video can start, the press must neither give the skill nor close the box.
  ads_.videosStart = false;
  Card(*box, true)->OnClickBuy();
  EXPECT_EQ(Count(ObserverName::SELLECT_SKILL), 0);
  EXPECT_TRUE(box->gameObject().activeSelf());
}

TEST_F(SelectSkillBoxTest, ARedrawNeverRepeatsASkillOnShowAndKeepsThePrices) {
  SelectSkillBox* box = Offer(2);
  ASSERT_TRUE(box);
  for (int round = 0; round < 5; ++round) {
    // The set is taken before each redraw, and none of its skills may come back. Three cards shown
    // and three new ones need at least six different skills in the catalogue.
    const std::set<MainSkill> before = Shown(*box);
    box->ChangeRandomItem();
    const std::set<MainSkill> after = Shown(*box);
    EXPECT_EQ(after.size(), 3u);
    for (MainSkill s : after) EXPECT_EQ(before.count(s), 0u) << int(s);
    for (const auto& slot : box->selectSkillSlots)
      EXPECT_EQ(slot->price, SelectSkillSlot::PriceOnLevel(2));
  }
  EXPECT_TRUE(ads_.videos.empty()) << "a redraw asks for nothing";
}

TEST_F(SelectSkillBoxTest, ACatalogueTooShortForARedrawRefusesItAndSaysSo) {
  ASSERT_TRUE(Load(1));
  // Five skills are enough to open the box with three cards, but only 5 - 3 = 2 are then off show,
  // one too few for a redraw.
  ShortenCatalogue(5);
  RemoteConfigManager::StartShowSelectSkill() = 1;
  // Offer() can't be used here, because the catalogue has to be shortened between loading the
  // level and publishing the topic.
  Publish(ObserverName::OPEN_SELLECT_SKILL);
  SelectSkillBox* box = SelectSkillBox::instance().get();
  ASSERT_TRUE(box && box->gameObject().activeSelf());
  const std::set<MainSkill> before = Shown(*box);
  // The capture starts after the box has opened, so the message found can only come from the
  // redraw.
  engine::LogCapture log;
  box->ChangeRandomItem();
  EXPECT_EQ(Shown(*box), before);
  EXPECT_TRUE(log.ContainsSubstring("the redraw is refused"));
}

struct ShortCase {
  size_t skills;
  bool opens;
};

class CatalogueSize : public SelectSkillBoxTest, public ::testing::WithParamInterface<ShortCase> {};

TEST_P(CatalogueSize, TooFewSkillsForTheCardsStartPlayWithoutTheBox) {
  const ShortCase c = GetParam();
  ASSERT_TRUE(Load(1));
  ShortenCatalogue(c.skills);
  RemoteConfigManager::StartShowSelectSkill() = 1;
  // The capture must exist before the topic is published, since the message about the skipped
  // offer is logged while the topic is handled.
  engine::LogCapture log;
  Publish(ObserverName::OPEN_SELLECT_SKILL);
  SelectSkillBox* box = SelectSkillBox::instance().get();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->gameObject().activeSelf(), c.opens);
  EXPECT_EQ(Count(ObserverName::SELLECT_SKILL_COMPLETE), c.opens ? 0 : 1);
  EXPECT_EQ(log.ContainsSubstring("play starts without the offer"), !c.opens);
  if (c.opens) {
    EXPECT_EQ(Shown(*box).size(), c.skills) << "a catalogue of three shows all three";
  } else {
    EXPECT_EQ(Controller()->gameState, GameState::PLAYING);
    EXPECT_TRUE(JoystickShown());
  }
}

// 2 and 3 lie on either side of the limit set by the three cards; 0 covers an empty catalogue.
INSTANTIATE_TEST_SUITE_P(Sizes, CatalogueSize,
                         ::testing::Values(ShortCase{0, false}, ShortCase{2, false},
                                           ShortCase{3, true}));

TEST_F(SelectSkillBoxTest, TheCoinBonusPaysOnlyForAWatchedVideo) {
  DataManager::Gold(10);
  SelectSkillBox* box = Offer(1);
  ASSERT_TRUE(box && box->btnAddMoney);
  box->AddMoney();
  ASSERT_EQ(ads_.videos, std::vector<std::string>{"CLICK_ADD_COIN"});
  EXPECT_FALSE(box->btnAddMoney->interactable) << "one video at a time";
  ads_.EndVideo(false);
  // The wait gives a late payment time to show up before the coins are compared.
  Seconds(2);
  EXPECT_EQ(DataManager::Gold(), 10) << "a video closed early pays nothing";
  EXPECT_TRUE(box->btnAddMoney->interactable);

  ads_.videosStart = false;
  // The video can't start, so the button must be usable again when the call returns, without
  // waiting for an end that never comes.
  box->AddMoney();
  EXPECT_TRUE(box->btnAddMoney->interactable) << "no video: the button is back at once";
  EXPECT_EQ(DataManager::Gold(), 10);

  ads_.videosStart = true;
  box->AddMoney();
  ads_.EndVideo(true);
  Seconds(4);  // the fountain's coins land in the counter one by one
  // The reward is added once to the 10 coins from the start, so neither of the two failed tries
  // may have paid anything.
  EXPECT_EQ(DataManager::Gold(), 10 + box->moneyReward);
  EXPECT_TRUE(box->btnAddMoney->interactable);
  EXPECT_TRUE(box->gameObject().activeSelf()) << "the offer stays open";
}

TEST_F(SelectSkillBoxTest, SkippingStartsPlayWithTheBareParasite) {
  SelectSkillBox* box = Offer(1);
  ASSERT_TRUE(box);
  box->OnClickCloseButton();
  EXPECT_EQ(Count(ObserverName::SELLECT_SKILL_COMPLETE), 1);
  EXPECT_EQ(Count(ObserverName::SELLECT_SKILL), 0);
  EXPECT_EQ(Controller()->gameState, GameState::PLAYING);
  // Touches pass through as soon as the box is closed, although it stays active while it fades and
  // is checked as inactive only half a second later.
  EXPECT_FALSE(box->GetComponent<engine::CanvasGroup>()->blocksRaycasts)
      << "the fading box lets the first touches of play through";
  Seconds(0.5);
  EXPECT_FALSE(box->gameObject().activeSelf());
  EXPECT_EQ(hud_->player->skillType, MainSkill::Default);
  // A second close on the hidden box must not publish the completion topic again.
  box->OnClickCloseButton();
  EXPECT_EQ(Count(ObserverName::SELLECT_SKILL_COMPLETE), 1) << "play starts once";
}

TEST_F(SelectSkillBoxTest, TheCardsPulseOneAfterAnotherEveryTwoSeconds) {
  SelectSkillBox* box = Offer(1);
  ASSERT_TRUE(box);
  // Counts the cards scaled below 0.99 in x; the margin keeps rounding near full size from
  // counting as a pulse.
  auto shrunk = [&] {
    int n = 0;
    for (const auto& slot : box->selectSkillSlots)
      n += slot->bg->transform().localScale().x < 0.99f;
    return n;
  };
  Seconds(2.9);
  EXPECT_EQ(shrunk(), 0) << "the first pulse at 3 s";
  // The checks fall at 3.2, 5.2, 7.2 and 9.2 s, with exactly one card shrunk each time. Four
  // rounds for three cards show that the pulses go on after each card could have had its turn.
  for (int pulse = 0; pulse < 4; ++pulse) {
    Seconds(0.3);  // mid-pulse
    EXPECT_EQ(shrunk(), 1) << pulse;
    Seconds(1.7);
  }
}

}  // namespace
