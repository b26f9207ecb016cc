/*
 * Fetches a list of adverts with their pictures and videos, then fills presenters from it in
 * rotation. Start launches FetchAds, which stores the parsed feed in a shared list and awaits
 * DownloadMedia for one advert after another. Each way out of FetchAds sets the done flag, and the
 * show routines wait for that flag first, so an early request is served late instead of being
 * dropped. List, flag, instance and events are kept per runtime, while the rotation counters and
 * the set of running requests belong to the component.
 */
#include "game/crosspromo/cross_adv.h"

#include <filesystem>
#include <system_error>

#include "engine/content/settings.h"
#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_manager.h"
#include "game/crosspromo/cross_adv_media.h"
#include "game/crosspromo/cross_adv_presenters.h"
#include "sdk/store/store.h"

ENGINE_REGISTER_COMPONENT(CrossAdv) {
  t.Field("showImageCount", &CrossAdv::showImageCount);
  t.Field("showVideoCount", &CrossAdv::showVideoCount);
}

namespace {

struct CrossAdvStatics {
  // No value means that no feed has been stored, an empty vector that the feed listed nothing.
  // NextAdvert treats both as having no advert.
  std::optional<std::vector<CrossAdvRespondData>> data;
  bool fetchDone = false;
  engine::Ref<CrossAdv> instance;
  engine::Event<ICrossAdPresenter*> failed, success, clicked;
};

CrossAdvStatics& Statics() { return engine::Runtime::Current().Global<CrossAdvStatics>(); }

// How long one request may take, from the setting (seconds).
int64_t TimeoutMs() {
  const float s = engine::Settings::Current().GetFloat("crosspromo.timeoutSeconds", 15);
  // A setting of 2.5 gives 2500 ms; zero or a negative number falls back to 15 seconds.
  return s > 0 ? int64_t(s * 1000) : 15000;
}

// Store links the game hands to the system: web pages and the two stores' own schemes.
bool OpenableLink(const std::string& url) {
  for (const char* scheme : {"https://", "http://", "market://", "itms-apps://"})
    if (url.rfind(scheme, 0) == 0) return true;
  return false;
}

}  // namespace

std::optional<std::vector<CrossAdvRespondData>>& CrossAdv::CrossAdvData() { return Statics().data; }
bool& CrossAdv::fetchDone() { return Statics().fetchDone; }
CrossAdv* CrossAdv::Instance() { return Statics().instance.get(); }
engine::Event<ICrossAdPresenter*>& CrossAdv::OnShowAdsFailed() { return Statics().failed; }
engine::Event<ICrossAdPresenter*>& CrossAdv::OnShowAdsSuccess() { return Statics().success; }
engine::Event<ICrossAdPresenter*>& CrossAdv::OnAdClicked() { return Statics().clicked; }

std::string CrossAdv::ImageFolder() { return engine::Runtime::Current().dataDir() + kImageFolder; }
std::string CrossAdv::VideoFolder() { return engine::Runtime::Current().dataDir() + kVideoFolder; }

std::string CrossAdv::BundleId() {
  return engine::Settings::Current().GetString("game.store_id", "com.parasite.stealth");
}

std::string CrossAdv::PlatformName() {
#if defined(__APPLE__)
  return "ios";
#else
  return "android";  // the Android build and the desktop build
#endif
}

void CrossAdv::Awake() {
  CrossAdvStatics& s = Statics();
  // The first instance keeps the shared slot. A later one marks itself as a duplicate before
  // asking for its own destruction, so that its Start fetches nothing and its OnDestroy leaves the
  // first one's listeners in place.
  if (s.instance && s.instance.get() != this) {
    duplicate_ = true;
    engine::Destroy(&gameObject());
    return;
  }
  s.instance = this;
}

void CrossAdv::Start() {
  if (duplicate_) return;
  std::error_code ec;
  for (const std::string& folder : {ImageFolder(), VideoFolder()}) {
    // The overload with an error code does not throw, and an existing folder is not an error. A
    // failure is only logged and the fetch still starts, since pictures can be shown from memory.
    std::filesystem::create_directories(folder, ec);
    if (ec)
      engine::Log::Error("[Mirelo] Cross Ads cannot create '" + folder + "': " + ec.message());
  }
  StartCoroutine(FetchAds());
}

void CrossAdv::OnDestroy() {
  if (duplicate_) return;
  CrossAdvStatics& s = Statics();
  if (s.instance.get() == this) s.instance = nullptr;
  // The events are held by the runtime and not by this object, so their listeners have to be
  // dropped explicitly.
  s.failed.Clear();
  s.success.Clear();
  s.clicked.Clear();
  if (!inFlight_.empty()) {
    auto& client = engine::net::WebClient::Current();
    for (engine::net::RequestId id : inFlight_) client.Cancel(id);
    inFlight_.clear();
  }
}

// Sends a request and returns a holder that the callback fills in later, so the caller can await
// it or ignore it. The callback shares ownership of the holder but reaches this component through
// a Ref, which it checks because the component may be gone when the answer arrives.
std::shared_ptr<CrossAdvRequest> CrossAdv::Get(const std::string& url, size_t maxBytes) {
  auto op = std::make_shared<CrossAdvRequest>();
  engine::net::WebRequest q;
  q.url = url;
  q.maxBytes = maxBytes;
  q.timeoutMs = TimeoutMs();
  // Connecting may use at most 5 seconds of the whole limit: 15 seconds gives 5000 ms, 3 seconds
  // gives 3000 ms.
  q.connectTimeoutMs = std::min<int64_t>(q.timeoutMs, 5000);
  q.maxRedirects = 3;
  // The id is known only when Send returns, yet the callback needs it to remove the entry. Both
  // therefore share this box, which starts at 0.
  auto id = std::make_shared<engine::net::RequestId>(0);
  engine::Ref<CrossAdv> self = this;
  *id = engine::net::WebClient::Current().Send(std::move(q),
                                               [op, id, self](const engine::net::WebResponse& r) {
                                                 op->response = r;
                                                 op->done = true;
                                                 if (CrossAdv* adv = self.get())
                                                   adv->inFlight_.erase(*id);
                                               });
  // If the answer came during Send, the callback has already done its erase. Inserting the id now
  // would leave an entry that stays until OnDestroy.
  if (!op->done) inFlight_.insert(*id);
  return op;
}

engine::Routine CrossAdv::FetchAds() {
  fetchDone() = false;
  std::string error;
  const std::optional<std::string> url = crosspromo::BuildFeedUrl(
      engine::Settings::Current().GetString("crosspromo.feed"), BundleId(), PlatformName(), error);
  if (!url) {
    engine::Log::Info("[Mirelo] Cross Ads off: " + error);
    fetchDone() = true;
    co_return;
  }
  engine::Log::Info("[Mirelo] Cross Ads Fetching url: " + *url);
  std::shared_ptr<CrossAdvRequest> feed = Get(*url, kCrossAdvMaxFeedBytes);
  co_await engine::WaitFor(feed);
  if (!feed->response.ok()) {
    engine::Log::Warning("[Mirelo] Cross Ads feed failed: " + feed->response.error);
    fetchDone() = true;
    co_return;
  }
  CrossAdvRespondModel model;
  if (!ParseCrossAdvResponse(feed->response.body, model, error)) {
    engine::Log::Error("[Mirelo] Cross Ads " + error);
    fetchDone() = true;
    co_return;
  }
  // The list is stored before the media arrive because DownloadMedia adds its results to the
  // entries by index.
  CrossAdvData() = std::move(model.data);
  if (CrossAdvData()->empty()) {
    fetchDone() = true;
    co_return;
  }
  // DownloadMedia skips files that fail, so one bad advert does not stop the others. The flag is
  // set only after the last advert, which means that presenters wait for all the downloads and not
  // just for the first usable picture.
  for (size_t i = 0; i < CrossAdvData()->size(); ++i) co_await DownloadMedia(i);
  fetchDone() = true;
}

engine::Routine CrossAdv::DownloadMedia(size_t advert) {
  // The links are copied because the loops suspend at each download, and references into the
  // shared list would dangle if it were replaced meanwhile. For the same reason the entry is
  // looked up again after each wait.
  const std::vector<std::string> images = (*CrossAdvData())[advert].creative_image;
  const std::vector<std::string> videos = (*CrossAdvData())[advert].creative_video;
  std::string error;
  for (const std::string& url : images) {
    std::shared_ptr<CrossAdvRequest> got = Get(url, kMaxImageBytes);
    co_await engine::WaitFor(got);
    if (!got->response.ok()) {
      engine::Log::Error("Error while Receiving: " + got->response.error);
      continue;
    }
    const std::optional<std::string> name = crosspromo::SafeMediaFileName(url, error);
    if (!name) {
      engine::Log::Error("Error while Receiving: " + engine::net::LoggableUrl(url) + ": " + error);
      continue;
    }
    engine::UITexturePtr texture = crosspromo::DecodeAdvertImage(got->response.body, error);
    if (!texture) {
      engine::Log::Error("Error while Receiving: " + engine::net::LoggableUrl(url) + ": " + error);
      continue;
    }
    CrossAdvRespondData& ad = (*CrossAdvData())[advert];
    // Textures and Sprites grow together, so the same index means the same picture in both. Mesh
    // presenters draw from the first list and UI presenters from the second.
    ad.Textures.push_back(texture);
    ad.Sprites.push_back(engine::Sprites::Create(texture));
    std::string path;
    // The picture can already be shown from memory at this point, so a failed write costs only its
    // local path.
    if (crosspromo::WriteCacheFile(ImageFolder(), *name, texture->pixels().data(),
                                   texture->pixels().size(), path, error))
      ad.PathImageLocal.push_back(path);
    else
      engine::Log::Error("Error while Receiving: " + error);
  }
  for (const std::string& url : videos) {
    std::shared_ptr<CrossAdvRequest> got = Get(url, kMaxVideoBytes);
    co_await engine::WaitFor(got);
    if (!got->response.ok()) {
      engine::Log::Error("Error while Receiving: " + got->response.error);
      continue;
    }
    const std::optional<std::string> name = crosspromo::SafeMediaFileName(url, error);
    std::string path;
    if (!name) {
      engine::Log::Error("Error while Receiving: " + engine::net::LoggableUrl(url) + ": " + error);
      continue;
    }
    // A video is played from its stored file, so here a failed write drops it altogether. The path
    // and the source link are appended together below, which keeps their indexes in step.
    if (!crosspromo::WriteCacheFile(VideoFolder(), *name, got->response.body.data(),
                                    got->response.body.size(), path, error)) {
      engine::Log::Error("Error while Receiving: " + error);
      continue;
    }
    CrossAdvRespondData& ad = (*CrossAdvData())[advert];
    ad.PathVideoLocal.push_back(path);
    ad.UrlVideoValid.push_back(url);
  }
}

// Tests the flag before suspending, so no frame is spent here once the fetch is over; until then
// it looks again on each frame.
engine::Routine CrossAdv::WaitForFetch() {
  while (!fetchDone()) co_await engine::NextFrame{};
}

// With 3 adverts, the counter values 0, 1, 2, 3 pick entries 0, 1, 2, 0. A call that finds no
// advert leaves the counter alone. The pointer leads into the shared list, so callers should
// finish with it before they suspend again, as the routines below do.
CrossAdvRespondData* CrossAdv::NextAdvert(int32_t& counter) {
  auto& data = CrossAdvData();
  if (!data || data->empty()) return nullptr;
  CrossAdvRespondData& ad = (*data)[size_t(counter) % data->size()];
  ++counter;
  return &ad;
}

void CrossAdv::OpenClickUrl(const std::string& url) {
  engine::Log::Info("[Mirelo] Cross Ads click: " + url);
  // The link comes from the feed, so its scheme is checked before the system is asked to open it.
  if (!OpenableLink(url)) {
    engine::Log::Error("[Mirelo] Cross Ads click: not a store or web link, not opened");
    return;
  }
  sdk::Store::Current().OpenUrl(url);
}

void CrossAdv::RecordImpression(const std::string& uri) {
  if (uri.empty()) return;
  // The returned holder is dropped at once, but the callback keeps its own share until the answer
  // arrives. The request is tracked like the others, so OnDestroy can cancel it.
  Get(uri, kMaxImpressionBytes);  // the answer is not looked at
}

// The raw pointer becomes a Ref when it is passed to the routine. That is how the routine can
// tell, after its wait, that the presenter was destroyed.
void CrossAdv::ShowImage(CrossAdvImageUI* presenter) {
  StartCoroutine(RoutineShowImage(presenter));
}
void CrossAdv::ShowImage(CrossAdvImageMesh* presenter) {
  StartCoroutine(RoutineShowImage(presenter));
}
void CrossAdv::ShowVideo(CrossAdvVideoUI* presenter) {
  StartCoroutine(RoutineShowVideo(presenter));
}
void CrossAdv::ShowVideo(CrossAdvVideoMesh* presenter) {
  StartCoroutine(RoutineShowVideo(presenter));
}

namespace {
// One of `count` (> 0) stored pictures or videos, picked at random.
size_t RandomIndex(size_t count) {
  // The callers below return on an empty list before they ask for an index, which keeps the count
  // above 0.
  return size_t(engine::Runtime::Current().random().Range(0, int(count)));
}
}  // namespace

void CrossAdv::BindAdvertClick(engine::Button* button, const std::string& url) {
  if (!button) return;
  button->onClick.RemoveAllListeners();
  // The listener captures its own copy of the link, so a later click does not depend on the
  // advert's entry still being there.
  button->onClick.AddListener([url] { OpenClickUrl(url); });
}

engine::Routine CrossAdv::RoutineShowImage(engine::Ref<CrossAdvImageUI> presenter) {
  co_await WaitForFetch();
  if (!presenter) co_return;
  CrossAdvRespondData* ad = NextAdvert(showImageCount);
  if (!ad) {
    OnShowAdsFailed().Invoke(presenter.get());
    co_return;
  }
  // An advert without a usable picture ends the routine with neither event raised. Its turn has
  // been counted, so the next request moves on to the following advert.
  if (ad->Sprites.empty()) co_return;
  if (presenter->img_Target)
    presenter->img_Target->sprite = ad->Sprites[RandomIndex(ad->Sprites.size())];
  if (presenter->txt_Button) presenter->txt_Button->text = ad->button_text;
  if (presenter->txt_Name) presenter->txt_Name->text = ad->title;
  BindAdvertClick(presenter->btn_AdClick.get(), ad->click_url);
  RecordImpression(ad->imp_url);
  OnShowAdsSuccess().Invoke(presenter.get());
}

engine::Routine CrossAdv::RoutineShowImage(engine::Ref<CrossAdvImageMesh> presenter) {
  co_await WaitForFetch();
  if (!presenter) co_return;
  // This is the same counter as in the UI version, so both kinds of picture presenter share one
  // rotation; videos have their own.
  CrossAdvRespondData* ad = NextAdvert(showImageCount);
  if (!ad) {
    OnShowAdsFailed().Invoke(presenter.get());
    co_return;
  }
  if (ad->Textures.empty()) co_return;
  presenter->SetTexture(ad->Textures[RandomIndex(ad->Textures.size())]);
  OnShowAdsSuccess().Invoke(presenter.get());
}

namespace {
// The common end of both video sequences: a stored file of the advert on the player.
bool PlayAdvertVideo(engine::VideoPlayer* player, const CrossAdvRespondData& ad) {
  // False means that there is no stored file or no player, and the player is left as it was. The
  // callers then skip both the impression and the success event.
  if (ad.PathVideoLocal.empty() || !player) return false;
  player->Stop();
  player->url = ad.PathVideoLocal[RandomIndex(ad.PathVideoLocal.size())];
  player->Prepare();
  return true;
}
}  // namespace

engine::Routine CrossAdv::RoutineShowVideo(engine::Ref<CrossAdvVideoUI> presenter) {
  co_await WaitForFetch();
  if (!presenter) co_return;
  CrossAdvRespondData* ad = NextAdvert(showVideoCount);
  if (!ad) {
    OnShowAdsFailed().Invoke(presenter.get());
    co_return;
  }
  // The click is bound before the video is tried, so a button opens this advert's link even when
  // no video can be played.
  BindAdvertClick(presenter->btn_AdClick.get(), ad->click_url);
  if (!PlayAdvertVideo(presenter->player.get(), *ad)) co_return;
  RecordImpression(ad->imp_url);
  OnShowAdsSuccess().Invoke(presenter.get());
}

engine::Routine CrossAdv::RoutineShowVideo(engine::Ref<CrossAdvVideoMesh> presenter) {
  co_await WaitForFetch();
  if (!presenter) co_return;
  CrossAdvRespondData* ad = NextAdvert(showVideoCount);
  if (!ad) {
    OnShowAdsFailed().Invoke(presenter.get());
    co_return;
  }
  // The impression and the success event come after this test, so an advert is reported only once
  // the player has been given a file.
  if (!PlayAdvertVideo(presenter->player.get(), *ad)) co_return;
  RecordImpression(ad->imp_url);
  OnShowAdsSuccess().Invoke(presenter.get());
}

void CrossAdvStartup::Startup() {
  engine::GameObject* go = engine::GameObject::Create("MireloAdv");
  go->AddComponent<CrossAdv>();
  // Without this a scene change would destroy the object, and OnDestroy would cancel the downloads
  // still running and clear the listeners.
  engine::DontDestroyOnLoad(go);
}

ENGINE_BEFORE_SCENE_LOAD(CrossAdvStartup::Startup);
