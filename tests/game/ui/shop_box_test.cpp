// The skin shop over its real templates and catalogue: the card states and preview
// buttons around half the price, buying with exactly enough coins, unlocking by videos
// over two launches, wearing a skin, a damaged save that must not cost skin1, and a game
// killed (SIGKILL) in the middle of a purchase or an unlock.

#include "game/ui/shop_box.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <any>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/resources.h"
#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/prefs/preferences_store.h"
#include "engine/scene/scene_manager.h"
#include "game/core/data/data_manager.h"
#include "game/core/game_controller.h"
#include "game/core/observer.h"
#include "game/core/observer_name.h"
#include "game/player/player_skin.h"
#include "tests/support/test_runtime.h"

namespace {

// Stands in for the HUD's "UNLOCK_SKILL" handler: takes the skin's price from the coins.
class PaysForSkins : public engine::Behaviour {
 public:
  // Subscribes as soon as the component is added. Launch counts on this: a probe made in
  // `beforePaying` is on the topic before this payer, and one made after Launch comes behind it.
  void Awake() override {
    Observer::Instance().AddObserver(ObserverName::UNLOCK_SKIN,
                                     CallBackObserver(this, &PaysForSkins::OnBuySkin));
  }
  // The callback is built again from the same object and method as in Awake, so that it names the
  // subscription to remove.
  void OnDestroy() override {
    Observer::Instance().RemoveObserver(ObserverName::UNLOCK_SKIN,
                                        CallBackObserver(this, &PaysForSkins::OnBuySkin));
  }
  // The cast needs exactly a ShopSlot*; a topic published with another type would throw
  // std::bad_any_cast. The price comes from the card that was bought.
  void OnBuySkin(const std::any& data) {
    ShopSlot* card = std::any_cast<ShopSlot*>(data);
    DataManager::Gold(DataManager::Gold() - card->dataObject.price);
  }
};

// Counts a topic's deliveries; with `kill`, the process dies on the first one.
class TopicProbe : public engine::Behaviour {
 public:
  std::string topic;
  bool kill = false;
  int count = 0;
  // Subscribes when called, not in Awake, so a test decides whether the probe stands before or
  // after the other subscribers. The topic is kept for OnDestroy.
  void Listen(const std::string& t, bool k = false) {
    topic = t;
    kill = k;
    Observer::Instance().AddObserver(topic, CallBackObserver(this, &TopicProbe::On));
  }
  void OnDestroy() override {
    // An empty topic means that Listen was never called, so there is nothing to remove.
    if (!topic.empty())
      Observer::Instance().RemoveObserver(topic, CallBackObserver(this, &TopicProbe::On));
  }
  void On(const std::any&) {
    ++count;
    // SIGKILL can't be caught: no destructor, exit handler or buffered write of the process runs
    // after it, so only what was already stored survives.
    if (kill) raise(SIGKILL);
  }
};

}  // namespace

// The unnamed namespace is closed around these two lines so that the macro expands at global
// scope; both types can still be named here.
ENGINE_REGISTER_COMPONENT(PaysForSkins) {}
ENGINE_REGISTER_COMPONENT(TopicProbe) {}

namespace {

// Holds one save folder for each test and the runtime that runs over it. Launch can be called
// several times in a test, each time as a restart of the game with the saves of the launch before.
class ShopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dataDir_ = testing_support::MakeTempDir("shop");
    ASSERT_FALSE(dataDir_.empty());
  }
  void TearDown() override {
    // The runtime goes first, so that nothing has the save files open when the folder is removed.
    rt_.reset();
    std::filesystem::remove_all(dataDir_);
  }

  // A launch of the game over the same save folder: the game controller reads the skin
  // record on its first frame. `beforePaying` runs before the HUD's stand-in subscribes.
  void Launch(const std::function<void()>& beforeStart = nullptr,
              const std::function<void()>& beforePaying = nullptr) {
    // The old runtime must be gone before the new one is built. Assigning the new one alone would
    // destroy the old one too late, and both would have the same save folder open for a moment.
    rt_.reset();
    engine::RuntimeOptions options = testing_support::QuietOptions();
    options.dataDir = dataDir_;
    rt_ = std::make_unique<engine::Runtime>(options);
    // The scene is an empty one named "Main", not the shipped scene, so only the objects created
    // here and by the tests are in it.
    rt_->scenes().SetActiveScene(&rt_->scenes().CreateScene("Main"));
    // The runtime already exists here, so the saves can be changed, but the game controller has
    // not read them yet.
    if (beforeStart) beforeStart();
    GameController* gc =
        engine::GameObject::Create("GameController")->AddComponent<GameController>();
    // The catalogue reference is filled by hand, because the controller is created in code and not
    // loaded with a scene.
    gc->shopDatabase.path = ShopDatabase::kResourcePath;
    gc->shopDatabase.record =
        rt_->resources().LoadRecord<ShopDatabase>(ShopDatabase::kResourcePath);
    // A failed ASSERT leaves only this function, not the test that called it.
    ASSERT_TRUE(gc->shopDatabase);
    if (beforePaying) beforePaying();
    engine::GameObject::Create("HUD")->AddComponent<PaysForSkins>();
    rt_->Frame();
  }
  // The probe lives in the current runtime and ends with it, so a test makes new probes after each
  // launch and must not keep the old pointers.
  TopicProbe* Probe(const std::string& topic, bool kill = false) {
    TopicProbe* p = engine::GameObject::Create("Probe " + topic)->AddComponent<TopicProbe>();
    p->Listen(topic, kill);
    return p;
  }
  // Sets the level to play and the level that decides which skins are offered to the same number.
  // The silhouette test sets them apart.
  void AtLevel(int level) {
    DataManager::CurrentLevel(level);
    DataManager::LevelAmount(level);
  }
  ShopBox* Open() {
    ShopBox* box = ShopBox::Setup();
    // ASSERT can't be used in a function that returns a value, so a missing box is recorded as a
    // failure and handed back as null.
    EXPECT_TRUE(box);
    if (!box) return nullptr;
    box->Show();
    rt_->Frame();
    return box;
  }
  // A skin without a card adds a test failure and returns null. Empty slots in the list are
  // skipped.
  static ShopSlot* Card(ShopBox* box, SkinType skin) {
    for (auto& c : box->shopSlots)
      if (c && c->dataObject.skinType == skin) return c.get();
    ADD_FAILURE() << "no card for skin " << int(skin);
    return nullptr;
  }
  // An unset reference counts as not shown, so the state helpers below also work on a box or card
  // that lacks a part.
  static bool Shown(const engine::Ref<engine::Button>& b) {
    return b && b->gameObject().activeSelf();
  }
  static bool Shown(const engine::Ref<engine::GameObject>& go) { return go && go->activeSelf(); }
  // Which preview buttons show, as a word per button: "coin", "coin-off", "ads", "wear", "worn".
  static std::vector<std::string> Buttons(ShopBox* box) {
    std::vector<std::string> out;
    // The words are added in a fixed order, so a test can compare the whole list at once: a button
    // that shows when it should not fails as surely as a missing one.
    if (Shown(box->btnBuyCoin)) out.push_back(box->btnBuyCoin->interactable ? "coin" : "coin-off");
    if (Shown(box->btnBuyAds)) out.push_back("ads");
    if (Shown(box->btnSelect)) out.push_back("wear");
    if (Shown(box->btnSelected)) out.push_back("worn");
    return out;
  }
  static std::string Background(ShopSlot* card) {
    // The first background that shows decides the word, in the order lock, unlock, selected, ads.
    if (Shown(card->bgLock)) return "lock";
    if (Shown(card->bgUnlock)) return "unlock";
    if (Shown(card->bgSelected)) return "selected";
    if (Shown(card->bgWatchAds)) return "ads";
    return "none";
  }
  static bool Owned(SkinType skin) {
    // Reads the controller's record in memory. Only after another Launch does the answer show what
    // was saved.
    return GameController::Instance()->skinUnlock.GetShopDataObject(skin) != nullptr;
  }
  static int Watched(SkinType skin) {
    const SkinWatchAdsData* d = GameController::Instance()->skinUnlock.GetSkinWatchAdsData(skin);
    // -1 means that the skin has no video record at all, which is different from a record with 0
    // videos watched.
    return d ? d->amoundWatched : -1;
  }
  engine::PreferencesStore& prefs() { return rt_->prefs(); }

  std::string dataDir_;
  std::unique_ptr<engine::Runtime> rt_;
};

// skin4 costs 1000 coins (half: 500) and is offered from level 9.
TEST_F(ShopTest, ButtonsAroundHalfThePrice) {
  Launch();
  AtLevel(9);
  ShopBox* box = Open();
  ASSERT_TRUE(box);
  struct Case {
    int gold;
    std::vector<std::string> buttons;
    std::string background;
  };
  // The edges around 500 and 1000: at 499 the coin button is off, from 500 to 999 the videos are
  // offered instead, and at 1000 the coin button works. The "ads" background belongs to that
  // middle range alone; a skin that can be paid in full still shows "lock".
  const Case cases[] = {
      {0, {"coin-off"}, "lock"}, {499, {"coin-off"}, "lock"}, {500, {"ads"}, "ads"},
      {999, {"ads"}, "ads"},     {1000, {"coin"}, "lock"},    {5000, {"coin"}, "lock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gold);
    DataManager::Gold(c.gold);
    // Showing the box again redraws the cards for the new number of coins. The background is read
    // before the press and the buttons after it, because the buttons belong to the previewed card.
    box->Show();
    ShopSlot* card = Card(box, SkinType::skin4);
    ASSERT_TRUE(card);
    EXPECT_EQ(Background(card), c.background);
    card->GetComponent<engine::Button>()->Press();
    EXPECT_EQ(Buttons(box), c.buttons);
    EXPECT_FALSE(box->statusText->gameObject().activeSelf());
    EXPECT_EQ(box->goldText->text, "1000");
  }
  // Showing the box previews the worn skin.
  box->Show();
  EXPECT_EQ(Buttons(box), std::vector<std::string>{"worn"});
  ASSERT_TRUE(box->currentSkin);
  PlayerSkin* look = box->currentSkin->GetComponent<PlayerSkin>();
  ASSERT_TRUE(look) << "the preview is the parasite wearing the skin";
  EXPECT_EQ(look->skinType, SkinType::skin1);
}

TEST_F(ShopTest, ACardWhoseLevelIsAheadIsASilhouetteThatShakes) {
  Launch();
  AtLevel(5);
  // More than enough coins, so only the level can hold the card back.
  DataManager::Gold(5000);
  ShopBox* box = Open();
  ASSERT_TRUE(box);
  // The probe is added after the box has opened, so the preview made by opening is not counted.
  TopicProbe* views = Probe(ObserverName::VIEW_SKIN);
  ShopSlot* card = Card(box, SkinType::skin4);
  ASSERT_TRUE(card);
  EXPECT_FALSE(card->allowView);
  EXPECT_TRUE(Shown(card->btnLock));
  EXPECT_TRUE(Shown(card->question));
  EXPECT_EQ(card->icon->color, engine::Color::black());
  EXPECT_EQ(card->levelUnlockText->text, "Unlock Lv9");
  // Kept only to compare addresses: the refused press must leave the same preview object in place.
  const engine::GameObject* before = box->currentSkin.get();
  card->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(views->count, 0);
  EXPECT_TRUE(card->anim->isPlaying()) << "the card shakes";
  EXPECT_EQ(box->currentSkin.get(), before) << "nothing else is previewed";

  // Offered by level, but the level to play is below it (the map wrapped): the level
  // requirement shows and no button does.
  DataManager::LevelAmount(30);
  DataManager::CurrentLevel(4);
  box->Show();
  // Level 30 makes the card viewable, so this press is the first one to publish VIEW_SKIN. Current
  // level 4 is still below 9, so the skin can be looked at but not bought, even with 5000 coins.
  card->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(views->count, 1);
  EXPECT_TRUE(box->statusText->gameObject().activeSelf());
  EXPECT_EQ(box->statusText->text, "Unlock Lv9");
  EXPECT_TRUE(Buttons(box).empty());
}

TEST_F(ShopTest, ASkinBoughtWithExactlyEnoughCoins) {
  Launch();
  AtLevel(9);
  DataManager::Gold(1000);
  ShopBox* box = Open();
  ASSERT_TRUE(box);
  TopicProbe* paid = Probe(ObserverName::UNLOCK_SKIN);
  ShopSlot* card = Card(box, SkinType::skin4);
  card->GetComponent<engine::Button>()->Press();
  ASSERT_EQ(Buttons(box), std::vector<std::string>{"coin"});
  // The buy button acts on the previewed card, so the card has to be pressed first. The price of
  // 1000 is taken by PaysForSkins while UNLOCK_SKIN is delivered.
  box->btnBuyCoin->Press();
  EXPECT_EQ(paid->count, 1);
  EXPECT_EQ(DataManager::Gold(), 0);
  EXPECT_TRUE(Owned(SkinType::skin4));
  EXPECT_EQ(Background(card), "unlock");
  EXPECT_EQ(Buttons(box), std::vector<std::string>{"wear"}) << "previewed again, now owned";

  // The restart shows that the skin and the spent coins were saved. The box, card and probe
  // pointers from before belong to the old runtime and are not used again.
  Launch();
  EXPECT_TRUE(Owned(SkinType::skin4));
  EXPECT_TRUE(Owned(SkinType::skin1));
  EXPECT_EQ(DataManager::Gold(), 0);
}

TEST_F(ShopTest, VideosUnlockASkinOverTwoLaunchesWithoutTakingCoins) {
  // With adverts off the facade grants every reward at once, as a watched video would.
  Launch();
  AtLevel(9);
  // 600 lies between half the price and the full 1000, so the skin is offered for videos.
  DataManager::Gold(600);
  ShopBox* box = Open();
  ASSERT_TRUE(box);
  Card(box, SkinType::skin4)->GetComponent<engine::Button>()->Press();
  ASSERT_EQ(Buttons(box), std::vector<std::string>{"ads"});
  EXPECT_EQ(box->adsStatusText->text, "Watch\n0/4");
  // Each press is one granted video, so two presses bring the count from 0/4 to 2/4 on both the
  // preview and the card, and the skin is not owned yet.
  box->btnBuyAds->Press();
  box->btnBuyAds->Press();
  EXPECT_EQ(Watched(SkinType::skin4), 2);
  EXPECT_EQ(box->adsStatusText->text, "Watch\n2/4");
  EXPECT_EQ(Card(box, SkinType::skin4)->adsAmountText->text, "Watch\n2/4");
  EXPECT_FALSE(Owned(SkinType::skin4));

  Launch();
  EXPECT_EQ(Watched(SkinType::skin4), 2) << "the count survives the restart";
  TopicProbe* paid = Probe(ObserverName::UNLOCK_SKIN);
  TopicProbe* unlocked = Probe(ObserverName::UNLOCK_SKILL_WITH_ADS);
  TopicProbe* watched = Probe(ObserverName::SHOP_WATCH_ADS_COMPLETE);
  // The box is opened anew, because the old one ended with its runtime. The level is not set
  // again; it comes from the save.
  box = Open();
  Card(box, SkinType::skin4)->GetComponent<engine::Button>()->Press();
  // This is the third video, one short of the four needed; the next press is the fourth and
  // unlocks the skin.
  box->btnBuyAds->Press();
  EXPECT_FALSE(Owned(SkinType::skin4));
  box->btnBuyAds->Press();
  EXPECT_TRUE(Owned(SkinType::skin4));
  EXPECT_EQ(unlocked->count, 1);
  // The new probes count this launch only: two videos watched, one unlock and no purchase, so
  // PaysForSkins never takes the price.
  EXPECT_EQ(watched->count, 2);
  EXPECT_EQ(paid->count, 0);
  EXPECT_EQ(DataManager::Gold(), 600) << "no coins are taken";
  EXPECT_EQ(Buttons(box), std::vector<std::string>{"wear"});

  Launch();
  EXPECT_TRUE(Owned(SkinType::skin4));
  EXPECT_EQ(Watched(SkinType::skin4), 4);
}

TEST_F(ShopTest, WearingASkinSavesItAndTellsThePlayer) {
  Launch();
  AtLevel(3);
  DataManager::Gold(300);
  ShopBox* box = Open();
  TopicProbe* used = Probe(ObserverName::USE_SKIN);
  ShopSlot* card = Card(box, SkinType::skin2);
  card->GetComponent<engine::Button>()->Press();
  box->btnBuyCoin->Press();
  // Buying only makes the skin owned; wearing it is a separate press, possible once the "wear"
  // button has replaced the coin button.
  box->btnSelect->Press();
  EXPECT_EQ(used->count, 1);
  EXPECT_EQ(DataManager::currentSkin(), SkinType::skin2);
  EXPECT_EQ(Buttons(box), std::vector<std::string>{"worn"});
  EXPECT_EQ(Background(card), "selected");
  // Only one card is "selected": skin1 goes back to plain owned, and skin3, which was never
  // bought, stays locked.
  EXPECT_EQ(Background(Card(box, SkinType::skin1)), "unlock");
  EXPECT_EQ(Background(Card(box, SkinType::skin3)), "lock");
  ASSERT_TRUE(box->currentSkin);
  EXPECT_EQ(box->currentSkin->GetComponent<PlayerSkin>()->skinType, SkinType::skin2);
}

TEST_F(ShopTest, OpeningTheShopScrollsToTheWornSkin) {
  Launch();
  DataManager::currentSkin(SkinType::skin7);
  // skin7 is made both worn and owned by hand, with its entry copied from the catalogue, so the
  // test needs no purchase.
  GameController::Instance()->skinUnlock.unlockDataObjects.push_back(
      *GameController::Instance()->shopDatabase->GetShopDataObject(SkinType::skin7));
  ShopBox* box = Open();
  // 1 is the right end of the strip, where there is something to scroll back to, so the left arrow
  // shows.
  EXPECT_NEAR(box->scrollRect->horizontalNormalizedPosition(), 1, 1e-3);
  EXPECT_TRUE(Shown(box->arrowLeft));
}

TEST_F(ShopTest, AWornNameThatNamesNoSkinWearsSkinOne) {
  Launch();
  // The text is written straight under the key, because the typed setter takes a SkinType and this
  // name matches none.
  prefs().SetString(DataManager::kCurrentSkinKey, "skin9");
  ShopBox* box = Open();
  EXPECT_EQ(Background(Card(box, SkinType::skin1)), "selected");
  EXPECT_EQ(Buttons(box), std::vector<std::string>{"worn"});
}

// After a damaged save the game runs with a record that owns nothing; the first purchase
// must not store that record (plus the new skin) over the save and lose skin1.
TEST_F(ShopTest, APurchaseAfterADamagedRecordKeepsSkinOne) {
  // The broken text is written before the controller exists, so its first read of the record finds
  // it.
  Launch(
      [] { engine::Runtime::Current().prefs().SetString(DataManager::kSkinUnlockKey, "{broken"); });
  EXPECT_TRUE(GameController::Instance()->skinUnlock.unlockDataObjects.empty());
  AtLevel(3);
  DataManager::Gold(300);
  ShopBox* box = Open();
  // Opening the shop is what gives skin1 back, before a purchase can save the record.
  EXPECT_EQ(Background(Card(box, SkinType::skin1)), "selected") << "skin1 is owned again";
  Card(box, SkinType::skin2)->GetComponent<engine::Button>()->Press();
  box->btnBuyCoin->Press();
  EXPECT_EQ(DataManager::Gold(), 0);

  Launch();
  EXPECT_TRUE(Owned(SkinType::skin1));
  EXPECT_TRUE(Owned(SkinType::skin2));
  // The record saved by the purchase also holds the video counts of seven skins again, not just
  // the two owned ones.
  EXPECT_EQ(GameController::Instance()->skinUnlock.skinWatchAdsDatas.size(), 7u);
}

TEST_F(ShopTest, ARecordThatOwnsNothingIsNeverSavedOverTheSave) {
  Launch();
  const std::string saved = prefs().GetString(DataManager::kSkinUnlockKey);
  ASSERT_FALSE(saved.empty());
  engine::LogCapture cap;
  // A record without skins must be turned down: the stored text stays as it was, and exactly one
  // error is logged.
  DataManager::StringSkinUnlock(ShopUnlockData{});
  EXPECT_EQ(prefs().GetString(DataManager::kSkinUnlockKey), saved);
  EXPECT_EQ(cap.Count(engine::LogLevel::Error), 1u);
}

TEST_F(ShopTest, StripArrowsFollowTheScroll) {
  Launch();
  ShopBox* box = Open();
  ASSERT_TRUE(box && box->arrowLeft && box->arrowRight);
  struct Case {
    float position;
    bool left, right;
  };
  // The left arrow is hidden below 0.1 and shows from 0.1 on. The right arrow still shows at 1 and
  // is hidden only when the strip is pulled past its end, as at 1.05.
  for (const Case& c : {Case{0, false, true}, Case{0.09f, false, true}, Case{0.1f, true, true},
                        Case{1, true, true}, Case{1.05f, true, false}}) {
    SCOPED_TRACE(c.position);
    box->OnScroll({c.position, 0});
    EXPECT_EQ(box->arrowLeft->activeSelf(), c.left);
    EXPECT_EQ(box->arrowRight->activeSelf(), c.right);
  }
}

// ---- killed at any moment ----

// Runs `body` in a child process over the save folder; the child must die by SIGKILL.
void RunChildKilled(const std::function<void()>& body) {
  // The child works on a copy of the test process, so what it changes in memory never reaches the
  // parent; only the save folder is shared.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    body();
    // _exit ends the child without exit handlers or destructors, so it can't go on to run the
    // remaining tests or tear down the parent's fixture.
    _exit(3);  // not killed: the parent reports it
  }
  int status = 0;
  // Waits for the child to end, so the parent opens the save folder only when the child no longer
  // uses it.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  ASSERT_EQ(WTERMSIG(status), SIGKILL);
}

TEST_F(ShopTest, KilledDuringAPurchaseKeepsTheOldOrTheNewStateNeverAMix) {
  // Where the child dies: before the HUD takes the price, after it, right after the
  // purchase returned.
  enum class When { BeforePaying, AfterPaying, AfterPurchase };
  for (When when : {When::BeforePaying, When::AfterPaying, When::AfterPurchase}) {
    SCOPED_TRACE(int(when));
    // Each case starts from an empty folder, so what an earlier case saved can't decide the
    // result. No runtime is open at this point.
    std::filesystem::remove_all(dataDir_);
    std::filesystem::create_directories(dataDir_);
    Launch();
    AtLevel(9);
    DataManager::Gold(1000);
    rt_.reset();  // no database open across the fork

    RunChildKilled([&] {
      // This probe subscribes before PaysForSkins, so it gets the topic first and the child dies
      // with the price not yet taken.
      Launch(nullptr, [&] {
        if (when == When::BeforePaying) Probe(ObserverName::UNLOCK_SKIN, true);
      });
      // Added after Launch, the probe stands behind PaysForSkins, so the child dies when the coins
      // are taken but the purchase has not returned.
      if (when == When::AfterPaying) Probe(ObserverName::UNLOCK_SKIN, true);
      ShopBox* box = Open();
      Card(box, SkinType::skin4)->GetComponent<engine::Button>()->Press();
      box->btnBuyCoin->Press();
      // Reached only in the AfterPurchase case. No frame runs in between, so the purchase must
      // already be stored when the button press returns.
      raise(SIGKILL);
    });

    Launch();
    const bool owned = Owned(SkinType::skin4);
    const int gold = DataManager::Gold();
    if (when == When::AfterPurchase) {
      EXPECT_TRUE(owned);
      EXPECT_EQ(gold, 0);
    } else {
      EXPECT_FALSE(owned) << "nothing of the purchase was kept";
      // In the AfterPaying case the child had already taken the coins, yet all 1000 are back: the
      // price and the skin must be stored together or not at all.
      EXPECT_EQ(gold, 1000);
    }
    EXPECT_TRUE(Owned(SkinType::skin1));
    // Closes the saves before the next round deletes the folder and forks again.
    rt_.reset();
  }
}

TEST_F(ShopTest, KilledDuringTheLastVideoKeepsTheCountAndTheSkinTogether) {
  Launch();
  AtLevel(9);
  DataManager::Gold(600);
  // Starts one video short of the four needed. The count is changed in memory only, so the next
  // line has to save it for the child to find.
  GameController::Instance()->skinUnlock.GetSkinWatchAdsData(SkinType::skin4)->amoundWatched = 3;
  DataManager::StringSkinUnlock(GameController::Instance()->skinUnlock);
  rt_.reset();

  RunChildKilled([&] {
    Launch();
    // The child dies while the unlock is being announced, after the fourth video. If the topic
    // never came, the body would return and the helper would report exit status 3.
    Probe(ObserverName::UNLOCK_SKILL_WITH_ADS, true);
    ShopBox* box = Open();
    Card(box, SkinType::skin4)->GetComponent<engine::Button>()->Press();
    box->btnBuyAds->Press();
  });

  Launch();
  // The fourth video is lost together with the skin. A saved count of 4 without the skin would be
  // the mix this test rules out.
  EXPECT_EQ(Watched(SkinType::skin4), 3);
  EXPECT_FALSE(Owned(SkinType::skin4));
  EXPECT_EQ(DataManager::Gold(), 600);
}

// ---- the unlock-shop announcement ----

TEST_F(ShopTest, TheUnlockBoxRunsItsCloseActionOnceHoweverItCloses) {
  Launch();
  for (bool byHide : {true, false}) {
    SCOPED_TRACE(byHide);
    // The box is set up again for the second round, since the first one has been closed, and gets
    // a new counter and a new close action.
    UnlockShopBox* box = UnlockShopBox::Setup();
    ASSERT_TRUE(box);
    int closed = 0;
    box->actionClose = [&] { ++closed; };
    rt_->Frame();
    if (byHide) {
      box->Hide();
    } else {
      // This way of closing gets 30 frames to finish, while Hide above must have switched the box
      // off by the time it returns.
      box->CloseCurrentBox();
      for (int i = 0; i < 30; ++i) rt_->Frame();
    }
    EXPECT_FALSE(box->gameObject().activeSelf());
    // Hiding a box that is already closed must not run the close action a second time, whichever
    // way it was closed first.
    box->Hide();
    EXPECT_EQ(closed, 1);
  }
}

}  // namespace
