// The booster offer over the shipped player and Booster template, with the ads facade on the
// local mediation service: the offer at half the level's enemies, the conditions that keep
// kills from counting, the HP choice below half health, the draining countdown, and what a
// watched, a closed and a missing video give.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/content/resources.h"
#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/ui/canvas.h"
#include "game/core/data/data_manager.h"
#include "game/core/observer.h"
#include "game/core/observer_name.h"
#include "game/core/spawn_level_manager.h"
#include "game/enemies/enemy.h"
#include "game/enemies/enemy_body.h"
#include "game/items/item_factory.h"
#include "game/services/advertisements.h"
#include "game/services/remote_config_manager.h"
#include "game/ui/boost_manager.h"
#include "sdk/ads/mediation.h"
#include "tests/support/player_fixture.h"

namespace {

using player_test::PlayerTest;

// An enemy body that is listed among the level's enemies, as a patrolling guard is.
class ListedBody : public EnemyBody {
 public:
  // Both overrides go straight to Enemy's version and pass over EnemyBody's. They must stay a
  // pair, so that what Enemy does on waking is matched by what it does on destruction.
  void Awake() override { Enemy::Awake(); }
  void OnDestroy() override { Enemy::OnDestroy(); }
};

// Shared ground for the offer tests: SetUp builds what the manager reads, MakeManager builds the
// button itself, and Deaths and ReadyAds drive it. A test that needs a video calls ReadyAds first,
// then MakeManager.
class BoostManagerTest : public PlayerTest {
 protected:
  // The player is made first because the loader's handle below is copied from player_. A fatal
  // failure here keeps the test body from running.
  void SetUp() override {
    PlayerTest::SetUp();
    ASSERT_NE(MakePlayer(4), nullptr);
    // The level loader without a level: only its handle on the player.
    engine::GameObject* loader = engine::GameObject::Create("SpawnLevelManager");
    // Switched off before the component is added, so the loader is not run as an active object;
    // its player and the singleton are set by hand instead.
    loader->SetActive(false);
    SpawnLevelManager* level = loader->AddComponent<SpawnLevelManager>();
    level->player = player_;
    SpawnLevelManager::instance() = level;
    engine::GameObject::Create("ItemFactory")->AddComponent<ItemFactory>()->itemTemplate =
        engine::Resources::Load("Items/BoostItem");
    // Sets the first level whose kills count. GateTest leans on this 3: level 3 counts, level 2
    // does not.
    RemoteConfigManager::StartShowSelectSkill() = 3;
    RemoteConfigManager::enableBooster() = true;
  }

  // The shipped booster button under a canvas, after its first frame, with `enemies` enemy
  // bodies in the level.
  BoostManager* MakeManager(int enemies) {
    // The bodies come before the manager, so they are already listed when its first frame runs;
    // KillShareTest then expects enemyAmount to equal this number.
    for (int i = 0; i < enemies; ++i)
      engine::GameObject::Create("Enemy " + std::to_string(i))->AddComponent<ListedBody>();
    engine::TemplatePtr tmpl = engine::Resources::Load("UI/Booster");
    // A fatal assertion cannot be used in a function that returns a value, so a missing template
    // is recorded and null returned; callers assert on the result.
    EXPECT_NE(tmpl, nullptr);
    if (!tmpl) return nullptr;
    engine::GameObject* canvas = engine::GameObject::Create("HUD");
    canvas->AddComponent<engine::Canvas>();
    engine::GameObject* go = engine::Instantiate(*tmpl, &canvas->transform());
    manager_ = go->GetComponent<BoostManager>();
    rt_->Frame();
    return manager_;
  }

  // Publishes the death topic alone. The enemy bodies stay alive, so the manager's count of kills
  // moves while the list of enemies does not shrink.
  void Deaths(int n) {
    for (int i = 0; i < n; ++i) Observer::Instance().Notify(ObserverName::ENEMY_DIE);
  }

  // The facade with a rewarded video loaded.
  void ReadyAds() {
    Advertisements* ads = Advertisements::Instance();
    ads->enableAds = true;
    ads->typeAdvertiser = SupportedAdvertisers::Mediation;
    Advertiser a;
    a.advertiser = SupportedAdvertisers::Mediation;
    a.advertiserSettings = {AdvertiserSettings{SupportedPlatforms::Android, "app", "banner-1",
                                               "inter-1", "rewarded-1"}};
    ads->advertisers = {a};
    // Full fill and no display failure take chance out of the video. Start and load latency add up
    // to 0.2 + 0.5 = 0.7 s, which the one second run at the end covers. The settings are written
    // before the service is initialised.
    sdk::MediationSettings& s = sdk::Mediation::Current().settings;
    s.fill = 1;
    s.loadLatency = 0.5f;
    s.startLatency = 0.2f;
    s.displayFailure = 0;
    s.rewardedSeconds = 15;
    sdk::Mediation::Current().InitializeSdk();
    ads->Initialize();
    RunSeconds(1);
  }

  BoostManager* manager_ = nullptr;
};

// offeredAtDeath is the first death count that is at least half of enemies, and never less than
// one.
struct ShareCase {
  const char* name;
  int enemies;
  int offeredAtDeath;
};

class KillShareTest : public BoostManagerTest, public ::testing::WithParamInterface<ShareCase> {};

// Stops one death short, then adds the last one, so an offer that comes too early fails as surely
// as one that comes late. With offeredAtDeath 1 the first step publishes nothing and rechecks the
// starting state.
TEST_P(KillShareTest, TheOfferComesAtTheDeathThatReachesHalfTheEnemies) {
  const ShareCase& c = GetParam();
  ASSERT_NE(MakeManager(c.enemies), nullptr);
  EXPECT_EQ(manager_->enemyAmount, c.enemies);
  EXPECT_EQ(manager_->lvAmountNeedShowBooster, 0) << "the game's HUD offers in every attempt";
  EXPECT_FALSE(manager_->ButtonVisible());
  Deaths(c.offeredAtDeath - 1);
  EXPECT_FALSE(manager_->ButtonVisible()) << "one death short";
  Deaths(1);
  EXPECT_TRUE(manager_->ButtonVisible());
  EXPECT_EQ(manager_->enemyKillAmount, c.offeredAtDeath);
}

// Half is not rounded down: 5 enemies make 2.5, so two deaths fall short and the third offers. One
// enemy makes 0.5 and an empty list 0, and both offer at the first death.
INSTANTIATE_TEST_SUITE_P(Levels, KillShareTest,
                         ::testing::Values(ShareCase{"SixEnemiesThirdDeath", 6, 3},
                                           ShareCase{"FiveEnemiesThirdDeath", 5, 3},
                                           ShareCase{"TwoEnemiesFirstDeath", 2, 1},
                                           ShareCase{"OneEnemy", 1, 1},
                                           ShareCase{"NoneListed", 0, 1}),
                         [](const auto& p) { return std::string(p.param.name); });

// counted and offered are separate because the gates differ: the level and the booster switch stop
// the counting itself, while a missing win holds back the offer and lets kills add up.
struct GateCase {
  const char* name;
  int level;
  bool enableBooster;
  int lvAmountNeed;
  int wins;
  bool counted;
  bool offered;
};

class GateTest : public BoostManagerTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(GateTest, KillsCountFromTheRemoteLevelWithBoostersOnAndTheOfferWaitsForTheWins) {
  const GateCase& c = GetParam();
  ASSERT_NE(MakeManager(6), nullptr);
  // Changed after the manager's first frame, so the gates have to be read as deaths arrive and not
  // remembered from the start. Three deaths are half of the six enemies, so the kill share never
  // stands in the way.
  DataManager::CurrentLevel(c.level);
  RemoteConfigManager::enableBooster() = c.enableBooster;
  manager_->lvAmountNeedShowBooster = c.lvAmountNeed;
  manager_->levelPlayAmount = c.wins;
  Deaths(3);
  EXPECT_EQ(manager_->enemyKillAmount, c.counted ? 3 : 0);
  EXPECT_EQ(manager_->ButtonVisible(), c.offered);
  // Showing the offer clears the number of wins to wait for. The last row proves it, going from 1
  // to 0; in the first row it was 0 already.
  if (c.offered) {
    EXPECT_EQ(manager_->lvAmountNeedShowBooster, 0);
  }
}

// The last two rows differ in wins alone: both need one, and with 0 wins the three kills count
// without an offer, while with 1 the offer comes.
INSTANTIATE_TEST_SUITE_P(
    Conditions, GateTest,
    ::testing::Values(GateCase{"FromTheRemoteLevel", 3, true, 0, 0, true, true},
                      GateCase{"BelowTheRemoteLevel", 2, true, 0, 0, false, false},
                      GateCase{"BoostersSwitchedOff", 5, false, 0, 0, false, false},
                      GateCase{"WaitingForAWin", 3, true, 1, 0, true, false},
                      GateCase{"AfterTheWinItWaitedFor", 3, true, 1, 1, true, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(BoostManagerTest, BelowHalfHealthTheOfferIsAlwaysHPAndOtherwiseNever) {
  ASSERT_NE(MakeManager(6), nullptr);
  player_->totalHp = 100;
  struct Case {
    float hp;
    bool heal;
  };
  // The limit is strict: with 100 total, 49 is below half and heals, while exactly 50 is not and
  // draws from the other two.
  for (const Case& c : {Case{49, true}, Case{10, true}, Case{50, false}, Case{100, false}}) {
    player_->hp = c.hp;
    std::set<BoostType> offered;
    // The choice is drawn at random, so it is repeated and the results gathered in a set. Two
    // equally likely kinds would both turn up in 40 draws but for a chance of about one in 550
    // billion.
    for (int i = 0; i < 40; ++i) {
      manager_->ShowSelectBooster();
      offered.insert(manager_->boosterInfo.boostType);
      EXPECT_EQ(manager_->icon->sprite, manager_->boosterInfo.icon);
    }
    const std::set<BoostType> want = c.heal
                                         ? std::set<BoostType>{BoostType::HP}
                                         : std::set<BoostType>{BoostType::Speed, BoostType::Armor};
    EXPECT_EQ(offered, want) << "hp " << c.hp;
  }
}

TEST_F(BoostManagerTest, TheRingDrainsOverShowTimeThenTheOfferIsGoneForTheAttempt) {
  ASSERT_NE(MakeManager(6), nullptr);
  // With one second to drain, the fill equals the seconds left: 0.5 after half a second, 0.05
  // after 0.95 s, and the button is gone by 1.05 s.
  manager_->showTime = 1;
  Deaths(3);
  ASSERT_TRUE(manager_->ButtonVisible());
  EXPECT_FLOAT_EQ(manager_->fill->fillAmount, 1);
  RunSeconds(0.5f);
  EXPECT_NEAR(manager_->fill->fillAmount, 0.5f, 0.02f);
  EXPECT_TRUE(manager_->ButtonVisible());
  RunSeconds(0.45f);
  EXPECT_NEAR(manager_->fill->fillAmount, 0.05f, 0.02f);
  EXPECT_TRUE(manager_->ButtonVisible());
  RunSeconds(0.1f);
  EXPECT_FALSE(manager_->ButtonVisible());
  EXPECT_TRUE(manager_->showed);
  // These deaths would reach half of six again, so it is the showed flag that holds the second
  // offer back.
  Deaths(3);
  EXPECT_FALSE(manager_->ButtonVisible()) << "one offer per attempt";
}

class HideTest : public BoostManagerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(HideTest, TheExitWalkAndTheWinHideTheOffer) {
  ASSERT_NE(MakeManager(2), nullptr);
  // One death of two enemies is half, which brings the offer up so that there is something to
  // hide.
  Deaths(1);
  ASSERT_TRUE(manager_->ButtonVisible());
  Observer::Instance().Notify(GetParam());
  EXPECT_FALSE(manager_->ButtonVisible());
}

// The topic strings double as test names, so they must differ and hold nothing but letters, digits
// and underscores, as the test library demands.
INSTANTIATE_TEST_SUITE_P(Topics, HideTest,
                         ::testing::Values(ObserverName::MOVE_TO_END_POINT, ObserverName::WIN),
                         [](const auto& p) { return std::string(p.param); });

// The offer forced to one booster kind, shown.
BoostManager* OfferSpeed(BoostManager* m) {
  // From half health up the draw is between Speed and Armor, so turning the Armor entry into Speed
  // makes either result Speed. Below half health this would not work, as HP is offered there.
  for (BoosterInfo& info : m->boosterInfos)
    if (info.boostType == BoostType::Armor) info.boostType = BoostType::Speed;
  m->ShowSelectBooster();
  return m;
}

TEST_F(BoostManagerTest, AVideoWatchedToTheEndGivesTheBoosterAndEndsTheOffer) {
  ReadyAds();
  ASSERT_NE(MakeManager(6), nullptr);
  const float base = player_->speed;
  // The item list is static, so the test compares with its size beforehand instead of assuming it
  // is empty.
  const size_t items = ItemFactory::listItems().size();
  OfferSpeed(manager_)->buttonPickBooster->Press();
  EXPECT_FALSE(manager_->buttonPickBooster->interactable) << "while the video plays";
  EXPECT_TRUE(sdk::Mediation::Current().IsShowingAd());
  // The video lasts 15 s; the extra 0.2 s leaves frames for the reward to arrive and the item to
  // be applied.
  RunSeconds(15.2f);
  EXPECT_FALSE(manager_->ButtonVisible());
  EXPECT_TRUE(manager_->showed);
  EXPECT_EQ(ItemFactory::listItems().size(), items + 1);
  EXPECT_FLOAT_EQ(player_->speed, base + 5);
}

TEST_F(BoostManagerTest, AVideoClosedEarlyGivesNothingAndTheButtonWorksAgain) {
  ReadyAds();
  ASSERT_NE(MakeManager(6), nullptr);
  const float base = player_->speed;
  const size_t items = ItemFactory::listItems().size();
  OfferSpeed(manager_)->buttonPickBooster->Press();
  // Three of the fifteen seconds, so the close comes well before the reward is earned.
  RunSeconds(3);
  ASSERT_TRUE(sdk::Mediation::Current().IsShowingAd());
  // Taken while the video is still up. One frame follows the close, about 0.017 s, which the
  // tolerance of 0.05 allows for.
  const float left = manager_->TimeLeft();
  sdk::Mediation::Current().CloseShowingAd();
  rt_->Frame();
  EXPECT_FLOAT_EQ(player_->speed, base);
  EXPECT_EQ(ItemFactory::listItems().size(), items);
  EXPECT_TRUE(manager_->ButtonVisible());
  EXPECT_TRUE(manager_->buttonPickBooster->interactable);
  EXPECT_FALSE(manager_->showed);
  EXPECT_NEAR(manager_->TimeLeft(), left, 0.05f) << "the countdown stood still behind the video";
}

TEST_F(BoostManagerTest, NoVideoToShowGivesNothingAndTheButtonWorksAgain) {
  ASSERT_NE(MakeManager(6), nullptr);
  Advertisements::Instance()->enableAds = true;  // never initialised: nothing to show
  const float base = player_->speed;
  // There is no video to wait for, so a single frame must be enough to give the button back.
  OfferSpeed(manager_)->buttonPickBooster->Press();
  rt_->Frame();
  EXPECT_FLOAT_EQ(player_->speed, base);
  EXPECT_TRUE(manager_->ButtonVisible());
  EXPECT_TRUE(manager_->buttonPickBooster->interactable);
}

}  // namespace
