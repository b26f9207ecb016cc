#pragma once
// Shared by the HUD's and the skill box's tests: the shipped Main scene loaded on a chosen
// level in a quiet runtime with a data folder of its own, its outside services removed,
// and the ads facade driven by a scripted adapter whose adverts the test closes; a
// recorder of every topic of the level flow.

#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_manager.h"
#include "game/core/data/data_manager.h"
#include "game/core/game_controller.h"
#include "game/core/observer.h"
#include "game/core/observer_name.h"
#include "game/services/advertisements.h"
#include "game/services/remote_config_manager.h"
#include "game/ui/ui_manager.h"
#include "tests/support/test_runtime.h"

namespace hud_test {

// An advert network whose adverts stay up until the test ends them.
class ScriptedAds : public ICustomAds {
 public:
  bool videosStart = true;  // false: no video can be started
  std::vector<std::string> interstitials;
  std::vector<std::string> videos;

  void InitializeAds(const std::vector<AdvertiserSettings>&, bool, bool, bool) override {}
  bool IsRewardVideoAvailable() override { return videosStart; }
  bool ShowRewardVideo(RewardCompleteCallback done, const std::string& placement) override {
    if (!videosStart) return false;
    videos.push_back(placement);
    video_ = std::move(done);
    return true;
  }
  bool IsInterstitialAvailable() override { return true; }
  bool ShowInterstitial(InterstitialClosedCallback closed, const std::string& placement,
                        bool) override {
    interstitials.push_back(placement);
    interstitial_ = std::move(closed);
    return true;
  }
  bool IsBannerAvailable() override { return false; }
  void ShowBanner(BannerPosition, BannerType, BannerResultCallback) override {}
  void HideBanner() override {}

  bool VideoShowing() const { return bool(video_); }
  // Ends the video: watched to the end, or closed early.
  void EndVideo(bool watched) {
    RewardCompleteCallback done = std::move(video_);
    video_ = nullptr;
    if (done) done(watched);
  }
  bool InterstitialShowing() const { return bool(interstitial_); }
  void CloseInterstitial() {
    InterstitialClosedCallback closed = std::move(interstitial_);
    interstitial_ = nullptr;
    if (closed) closed();
  }

 private:
  RewardCompleteCallback video_;
  InterstitialClosedCallback interstitial_;
};

// What was published, in order: one listener per topic, all writing into one log.
struct Published {
  std::string topic;
  std::any payload;
};

class TopicListener : public engine::Behaviour {
 public:
  std::string topic;
  std::vector<Published>* log = nullptr;
  void On(const std::any& data) {
    if (log) log->push_back({topic, data});
  }
  void Start() override {
    Observer::Instance().AddObserver(topic, CallBackObserver(this, &TopicListener::On));
  }
  void OnDestroy() override {
    Observer::Instance().RemoveObserver(topic, CallBackObserver(this, &TopicListener::On));
  }
};

class HudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    published_.clear();
    ads_ = ScriptedAds();
    hud_ = nullptr;
    dir_ = testing_support::MakeTempDir("hud");
    ASSERT_FALSE(dir_.empty());
    engine::RuntimeOptions options = testing_support::QuietOptions();
    options.dataDir = dir_;
    rt_ = std::make_unique<engine::Runtime>(options);
  }
  void TearDown() override {
    rt_.reset();
    std::filesystem::remove_all(dir_);
  }

  // The Main scene on `level` (both counters), after its first two frames.
  UIManager* Load(int level) {
    DataManager::CurrentLevel(level);
    DataManager::LevelAmount(level);
    rt_->scenes().LoadScene("Main");
    // Nothing outside the game answers here: no services, scripted adverts.
    if (engine::GameObject* services = engine::GameObject::Find("Services"))
      engine::Destroy(services);
    Advertisements* facade = Advertisements::Instance();
    facade->enableAds = true;
    facade->selectedAdvertiser = &ads_;
    engine::GameObject* listeners = engine::GameObject::Create("Topics");
    for (const char* topic : {ObserverName::CLICK_TO_PLAY, ObserverName::OPEN_SELLECT_SKILL,
                              ObserverName::SELLECT_SKILL, ObserverName::SELLECT_SKILL_COMPLETE,
                              ObserverName::KILL_HOST, ObserverName::NEW_HOST, ObserverName::WIN,
                              ObserverName::LOSES, ObserverName::REVIVE}) {
      TopicListener* l = listeners->AddComponent<TopicListener>();
      l->topic = topic;
      l->log = &published_;
    }
    rt_->Frame();
    rt_->Frame();
    hud_ = UIManager::Instance();
    return hud_;
  }

  void Seconds(double s) { rt_->RunFrames(int64_t(s * 60 + 0.5)); }
  static void Publish(const char* topic) { Observer::Instance().Notify(topic); }
  int Count(const std::string& topic) const {
    int n = 0;
    for (const Published& p : published_) n += p.topic == topic;
    return n;
  }
  GameController* Controller() { return GameController::Instance(); }
  static bool Active(const engine::Ref<engine::GameObject>& go) { return go && go->activeSelf(); }
  template <class C>
  static bool Active(const engine::Ref<C>& c) {
    return c && c->gameObject().activeSelf();
  }

  std::string dir_;
  std::unique_ptr<engine::Runtime> rt_;
  ScriptedAds ads_;
  std::vector<Published> published_;
  UIManager* hud_ = nullptr;
};

}  // namespace hud_test
