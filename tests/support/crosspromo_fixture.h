/*
 * A test describes its adverts as Advert values, ServeFeed turns them into feed JSON on the
 * loopback server, and StartClient points the client's setting at that server and starts it.
 * UntilFetched then runs frames until the client reports its fetch done. The Make functions build
 * an object with the components a presenter works with, and EventTimes notes when the success and
 * failure events name a chosen presenter.
 */
#pragma once
// Shared by the cross-promotion tests: a runtime with a loopback HTTP server that plays
// the cross-promotion service and its media host, feeds built from adverts, and the four
// presenters made on their objects.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/content/settings.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/render/render_components.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/video/video_player.h"
#include "game/crosspromo/cross_adv.h"
#include "game/crosspromo/cross_adv_presenters.h"
#include "tests/support/frames_until.h"
#include "tests/support/http_test_server.h"
#include "tests/support/test_images.h"
#include "tests/support/test_runtime.h"

namespace crosspromo_testing {

// The varying part of one feed entry. FeedJson derives the rest: the title "Foo" gives the app_key
// "app.Foo" and the button text "Play Foo", and the id is the position in the list, counted from
// 1.
struct Advert {
  std::string title;
  std::vector<std::string> images;  // URLs
  std::vector<std::string> videos;
  std::string click_url;
  std::string imp_url;
};

// Makes a JSON string by escaping quotes and backslashes, so a"b becomes "a\"b". Other characters
// pass unchanged, so the text must hold no line breaks or other control characters.
inline std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The comma goes before each item but the first, so an empty list gives [].
inline std::string List(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + Quoted(items[i]);
  return out + "]";
}

inline std::string FeedJson(const std::vector<Advert>& ads) {
  std::string data = "[";
  for (size_t i = 0; i < ads.size(); ++i) {
    const Advert& a = ads[i];
    // The std::string around the separator is needed because two plain literals cannot be joined
    // with +.
    data += std::string(i ? "," : "") + "{\"id\":" + std::to_string(i + 1) +
            ",\"app_key\":" + Quoted("app." + a.title) + ",\"platform\":\"android\"" +
            ",\"title\":" + Quoted(a.title) + ",\"description\":\"d\"" +
            ",\"button_text\":" + Quoted("Play " + a.title) +
            ",\"click_url\":" + Quoted(a.click_url) + ",\"imp_url\":" + Quoted(a.imp_url) +
            ",\"creative_video\":" + List(a.videos) + ",\"creative_image\":" + List(a.images) + "}";
  }
  return "{\"status\":200,\"data\":" + data +
         "],\"info\":{\"bundle\":\"com.parasite.stealth\",\"platform\":\"android\"}}";
}

// A function, because the runtime takes its options in the constructor's initializer list, before
// any body could set the flag.
inline engine::RuntimeOptions WorldOptions(bool headless) {
  engine::RuntimeOptions o = testing_support::QuietOptions();
  o.headless = headless;
  return o;
}

// Declared before the runtime, the server outlives it: requests in flight are cancelled
// by the runtime's web client before the server goes.
class CrossPromoWorld {
 public:
  explicit CrossPromoWorld(bool headless = true) : rt(WorldOptions(headless)) {}

  // StartClient hands over the server's address without this path, so it has to equal the path the
  // client itself asks for.
  static constexpr const char* kFeedPath = "/api/v1/adv-cross";

  void ServeFeed(const std::vector<Advert>& ads) {
    server.Route(kFeedPath, testing_support::HttpReply{200, FeedJson(ads)});
  }
  // The bytes are served as image/png whatever they hold, so a test can also send a broken image.
  void ServeImage(const std::string& path, const std::string& bytes) {
    testing_support::HttpReply r;
    r.body = bytes;
    r.contentType = "image/png";
    server.Route(path, r);
  }
  // Makes the client over `feed` (the server itself when nothing is given).
  void StartClient(const std::string& feed = "use the server") {
    // The setting is written before Startup so that the client starts with this feed in place. The
    // default is a marker text because a default argument cannot use the member server; other
    // text, even empty, is passed on as it is.
    engine::Settings::Current().Set("crosspromo.feed",
                                    feed == "use the server" ? server.Url("") : feed);
    CrossAdvStartup::Startup();
  }
  bool UntilFetched() {
    return testing_support::FramesUntil(rt, [] { return CrossAdv::fetchDone(); });
  }
  // Rounds to the nearest frame at 60 a second: 0.12 s is 7.2 frames, and adding 0.5 before the
  // cut gives 7.
  void RunSeconds(float seconds) { rt.RunFrames(int64_t(seconds * 60.0f + 0.5f)); }

  // Every file under the data folder, relative to it.
  std::vector<std::string> FilesWritten() const {
    // Directory iteration has no set order, so compare the result without relying on one.
    std::vector<std::string> out;
    const std::filesystem::path root(rt.dataDir());
    for (auto& e : std::filesystem::recursive_directory_iterator(root))
      if (e.is_regular_file()) out.push_back(std::filesystem::relative(e.path(), root).string());
    return out;
  }

  // The presenter is added after the components beside it, so they already exist when it joins the
  // object. Its image and two texts are linked by hand, the texts on child objects.
  CrossAdvImageUI* MakeImageUI(const std::string& name = "PromoImage") {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->AddComponent<engine::CanvasGroup>();
    go->AddComponent<engine::Button>();
    auto* image = go->AddComponent<engine::Image>();
    auto* p = go->AddComponent<CrossAdvImageUI>();
    p->img_Target = image;
    p->txt_Button =
        engine::GameObject::Create("Button", &go->transform())->AddComponent<engine::Text>();
    p->txt_Name =
        engine::GameObject::Create("Name", &go->transform())->AddComponent<engine::Text>();
    return p;
  }
  CrossAdvVideoUI* MakeVideoUI(const std::string& name = "PromoVideo") {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->AddComponent<engine::CanvasGroup>();
    go->AddComponent<engine::Button>();
    go->AddComponent<engine::Image>();
    go->AddComponent<engine::VideoPlayer>();
    return go->AddComponent<CrossAdvVideoUI>();
  }
  // The mesh presenters get a MeshRenderer in place of the canvas group, button and image.
  CrossAdvImageMesh* MakeImageMesh(const std::string& name = "Billboard") {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->AddComponent<engine::MeshRenderer>();
    return go->AddComponent<CrossAdvImageMesh>();
  }
  CrossAdvVideoMesh* MakeVideoMesh(const std::string& name = "Screen3D") {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->AddComponent<engine::MeshRenderer>();
    go->AddComponent<engine::VideoPlayer>();
    return go->AddComponent<CrossAdvVideoMesh>();
  }

  testing_support::HttpTestServer server;
  engine::Runtime rt;
  engine::LogCapture log;
};

// Game times at which the events named a presenter.
struct EventTimes {
  std::vector<float> failed, success;
  // The subscriptions keep this object's address and are not removed here, so it must stay in
  // place while the events can still fire. Watching a second presenter adds its times to the same
  // two lists.
  void Watch(ICrossAdPresenter* presenter) {
    CrossAdv::OnShowAdsFailed().Subscribe([this, presenter](ICrossAdPresenter* p) {
      if (p == presenter) failed.push_back(engine::Time::time());
    });
    CrossAdv::OnShowAdsSuccess().Subscribe([this, presenter](ICrossAdPresenter* p) {
      if (p == presenter) success.push_back(engine::Time::time());
    });
  }
};

}  // namespace crosspromo_testing
