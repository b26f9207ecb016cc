// Coins: the 3D coins a kill drops (spring out, wait, fly in, one coin per arrival) and
// the 2D fountain of the reward screen with its exact credit arithmetic.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/resources.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/prefs/preferences_store.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/rect_transform.h"
#include "game/core/create_controller.h"
#include "game/core/data/data_manager.h"
#include "game/ui/coin_effect.h"
#include "game/ui/particle_control.h"
#include "game/ui/ui_manager.h"
#include "tests/support/test_runtime.h"

namespace {

// Fixture for the 3D coins: every test gets its own runtime holding a HUD, a coin factory with the
// coin template loaded, and a player at x = 12. Drop makes a drop through the factory and
// remembers it in drops_, RunSeconds advances the frames, and Coins counts what is still alive in
// the remembered drops. Nothing moves until a frame runs, so a test makes its drops first, steps
// the runtime, then reads the coins and the stored gold.
class CoinsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt_.scenes().SetActiveScene(&rt_.scenes().CreateScene("Test"));
    hud_ = engine::GameObject::Create("HUD")->AddComponent<UIManager>();
    factory_ = engine::GameObject::Create("CreateController")->AddComponent<CreateController>();
    factory_->coin = engine::Resources::Load("Effects/CoinEffect");
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs with an empty
    // template.
    ASSERT_TRUE(factory_->coin);
    player_ = &engine::GameObject::Create("Player")->transform();
    player_->SetPosition({12, 0, 0});
  }
  // Counts on 60 frames to the second. Adding 0.5 before the cast rounds to the nearest frame, so
  // 0.6 s gives 36 frames even if the float product falls just under 36.
  void RunSeconds(float seconds) {
    for (int i = 0, n = int(seconds * 60 + 0.5f); i < n; ++i) rt_.Frame();
  }
  // Live coins of the drops made so far.
  int Coins() const {
    // Empty references in a drop's list are skipped, so a slot whose coin is gone does not count.
    int n = 0;
    for (const CoinEffect* drop : drops_)
      for (const auto& c : drop->coins) n += c ? 1 : 0;
    return n;
  }
  // Gives null if the factory makes no object or one without a CoinEffect. Only real drops enter
  // drops_, which lets Coins dereference each entry unchecked.
  CoinEffect* Drop(int amount, engine::Vector3 at) {
    engine::GameObject* go = factory_->CreateCoin(amount, at, player_);
    CoinEffect* drop = go ? go->GetComponent<CoinEffect>() : nullptr;
    if (drop) drops_.push_back(drop);
    return drop;
  }

  // Declared before the pointers because the objects they refer to live in this runtime.
  engine::Runtime rt_{testing_support::QuietOptions()};
  UIManager* hud_ = nullptr;
  CreateController* factory_ = nullptr;
  engine::Transform* player_ = nullptr;
  std::vector<CoinEffect*> drops_;
};

TEST_F(CoinsTest, ThreeKillsOfFortyCreditOneHundredTwentyCoinByCoin) {
  const engine::Vector3 bodies[] = {{0, 1, 0}, {-4, 1, 3}, {3, 1, -5}};
  for (const engine::Vector3& at : bodies) ASSERT_TRUE(Drop(40, at));
  const std::vector<CoinEffect*> drops = drops_;
  // The coins are counted after one frame: three drops of 40 make 120.
  rt_.Frame();
  EXPECT_EQ(Coins(), 120);
  RunSeconds(0.6f);
  for (size_t d = 0; d < drops.size(); ++d)
    for (const auto& c : drops[d]->coins) {
      // The references are used unchecked here, which holds only while no coin has been collected,
      // so this must stay ahead of the flight.
      const engine::Vector3 p = c->transform().position();
      EXPECT_FLOAT_EQ(p.y, bodies[d].y) << "on the ground circle at the drop's height";
      // Distance is taken on the x-z plane, since height was checked above; the extra 1e-3 allows
      // for float rounding on the rim.
      EXPECT_LE(engine::Vector2::Distance({p.x, p.z}, {bodies[d].x, bodies[d].z}),
                CoinEffect::kSpreadRadius + 1e-3f);
    }
  // That makes 1 + 36 + 18 = 55 frames since the drops, about 0.92 s and still short of the
  // one-second wait.
  RunSeconds(0.3f);
  EXPECT_EQ(DataManager::Gold(), 0) << "the coins wait a second before they fly";
  EXPECT_FALSE(drops[0]->moveToTarget);

  std::vector<int> seen;
  int last = 0;
  // At most 240 frames, or 4 s, so coins that never arrive fail the checks below instead of
  // hanging the test.
  for (int i = 0; i < 240 && DataManager::Gold() < 120; ++i) {
    rt_.Frame();
    const int gold = DataManager::Gold();
    // One entry per frame in which the balance moved; coins landing in the same frame share an
    // entry, so the size counts frames and not coins.
    if (gold != last) seen.push_back(gold - last);
    last = gold;
  }
  EXPECT_EQ(DataManager::Gold(), 120);
  EXPECT_GT(seen.size(), 3u) << "credited over several frames, not at once";
  rt_.Frame();
  for (CoinEffect* drop : drops) EXPECT_TRUE(drop->coins.empty());
  // Read straight from the preferences rather than through DataManager, to show that the credits
  // reached the store.
  EXPECT_EQ(engine::Runtime::Current().prefs().GetInt("GOLD"), 120) << "every credit is stored";
}

TEST_F(CoinsTest, AnEnemyWithNoRewardDropsNoCoin) {
  CoinEffect* drop = Drop(0, {2, 1, 2});
  ASSERT_TRUE(drop);
  // Three seconds outlast the wait and the flight, so a stray coin would have been credited by
  // now.
  RunSeconds(3);
  EXPECT_TRUE(drop->coins.empty());
  EXPECT_EQ(DataManager::Gold(), 0);
}

TEST_F(CoinsTest, ACoinCountsWithinOneUnitOfThePlayer) {
  player_->SetPosition({0, 1, 0});
  CoinEffect* drop = Drop(1, {0, 1, 0});
  ASSERT_TRUE(drop);
  rt_.Frame();
  // Taken while the coin lives: the reference turns empty once the object is destroyed, which the
  // last check relies on. at() throws if the drop made no coin.
  const engine::Ref<engine::GameObject> coin = drop->coins.at(0);
  RunSeconds(1.05f);
  // Wherever it landed (within 5 units), at 50 units a second it is home within 0.12 s.
  EXPECT_TRUE(drop->moveToTarget);
  RunSeconds(0.15f);
  EXPECT_EQ(DataManager::Gold(), 1);
  EXPECT_FALSE(coin) << "collected coins are destroyed";
}

// ---- the fountain ----

class FountainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt_.scenes().SetActiveScene(&rt_.scenes().CreateScene("Test"));
    engine::GameObject* go = engine::GameObject::Create("GoldParticle");
    fountain_ = go->AddComponent<ParticleControl>();
    fountain_->particleCoin = engine::Resources::Load("Effects/CoinParticle");
    ASSERT_TRUE(fountain_->particleCoin);
    fountain_->pTime = 0.5f;
    engine::GameObject* counter = engine::GameObject::Create("Counter");
    fountain_->levelCompleteCoinRect = counter->AddComponent<engine::RectTransform>();
    counter->transform().SetPosition({900, 1800, 0});
    // Each entry is the balance before that arrival is paid, so the first one is 0 after Play has
    // reset the gold.
    fountain_->onCoinAdded = [this] { arrivals_.push_back(DataManager::Gold()); };
    fountain_->onControlledParticlesEnded = [this] { ++ended_; };
  }
  // Runs the fountain to its end; the credit of each arrival in order.
  std::vector<int> Play(int n) {
    // Gold and arrivals start afresh here but ended_ does not, so Play can be used once per test;
    // on a second call the frame loop would stop at once.
    DataManager::Gold(0);
    arrivals_.clear();
    fountain_->PlayControlledParticles({540, 960}, n);
    for (int i = 0; i < 600 && ended_ == 0; ++i) rt_.Frame();
    // onCoinAdded runs just before its arrival's credit: the balance at the next arrival
    // (or at the end) minus the balance at this one is what this one credited.
    std::vector<int> marks = arrivals_;
    // For 120 the marks run 0, 22, 24 and so on to 118, and this adds the final 120: 51 marks give
    // 50 credits, 22 and then 2 each.
    marks.push_back(DataManager::Gold());
    std::vector<int> credits;
    for (size_t k = 1; k < marks.size(); ++k) credits.push_back(marks[k] - marks[k - 1]);
    return credits;
  }

  engine::Runtime rt_{testing_support::QuietOptions()};
  ParticleControl* fountain_ = nullptr;
  std::vector<int> arrivals_;
  int ended_ = 0;
};

// The first arrival carries what does not divide by 50. 120 is 50 times 2 with 20 over, so it pays
// 22 and the rest 2; 75 is 50 times 1 with 25 over, so 26 and then 1.
TEST(FountainArithmetic, FiftyArrivalsAlwaysAddUpToTheAmountPaid) {
  for (int n : {50, 51, 75, 99, 100, 120, 149, 200, 1234}) {
    SCOPED_TRACE(n);
    int total = ParticleControl::CreditOfArrival(n, true);
    for (int k = 1; k < 50; ++k) total += ParticleControl::CreditOfArrival(n, false);
    EXPECT_EQ(total, n);
  }
  EXPECT_EQ(ParticleControl::CreditOfArrival(120, true), 22);
  EXPECT_EQ(ParticleControl::CreditOfArrival(120, false), 2);
  EXPECT_EQ(ParticleControl::CreditOfArrival(75, true), 26);
  EXPECT_EQ(ParticleControl::CreditOfArrival(75, false), 1);
}

TEST_F(FountainTest, OneHundredTwentyCreditsTwentyThenTwoPerParticle) {
  // Three kills of 40 make a reward of 120.
  const std::vector<int> credits = Play(3 * 40);
  // Fatal on a wrong size, because credits[0] is read next.
  ASSERT_EQ(credits.size(), 50u) << "the template holds 50 particles";
  EXPECT_EQ(credits[0], 20 + 2);
  for (size_t k = 1; k < credits.size(); ++k) EXPECT_EQ(credits[k], 2) << k;
  EXPECT_EQ(DataManager::Gold(), 120);
  EXPECT_EQ(ended_, 1);
}

TEST_F(FountainTest, EndsAndDestroysItsParticlesOnlyWhenTheLastParticleDied) {
  fountain_->PlayControlledParticles({540, 960}, 60);
  rt_.Frame();
  ASSERT_EQ(fountain_->transform().childCount(), 1);
  auto* system = fountain_->transform().GetChild(0)->GetComponent<engine::ParticleSystem>();
  ASSERT_TRUE(system);
  // A reference rather than the raw pointer, so that the test can see when the system is
  // destroyed.
  engine::Ref<engine::ParticleSystem> kept(system);
  for (int i = 0; i < 600 && ended_ == 0; ++i) {
    rt_.Frame();
    if (kept && kept->particleCount() > 0) {
      EXPECT_EQ(ended_, 0) << "ended with particles left";
    }
  }
  ASSERT_EQ(ended_, 1);
  // Still valid in the frame that reports the end; the system goes only in the frames run below.
  EXPECT_EQ(kept->particleCount(), 0);
  rt_.Frame();
  rt_.Frame();
  EXPECT_FALSE(kept) << "destroyed a frame after the end";
  EXPECT_EQ(DataManager::Gold(), 60);
}

}  // namespace
