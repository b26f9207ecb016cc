#pragma once
// CrossAdv: the cross-promotion client. Once per launch it asks the service which of the
// maker's other apps to advertise, downloads every advert's images and videos (advert by
// advert, each file in turn), keeps the images in memory and writes all of them to the
// cache folders under the persistent data folder. Presenters (cross_adv_presenters.h)
// then ask it to fill them: each request takes the next advert in turn, a random image or
// video of it, wires the click to the advert's store link and reports an impression.
//
// The service's address is the setting "crosspromo.feed" (empty: no request at all, the
// launch has no adverts). Everything from the service is outside input: every request is
// size- and time-limited, TLS-verified, http/https only with few redirects (the engine's
// web client); file names are reduced to one safe segment inside the cache folder or the
// file is skipped; images decode only as PNG or JPEG within a size limit; videos play
// through the bounded decoder of engine/video. All of it runs on the main thread:
// requests answer at the worker-results step, the sequences are routines.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/net/web_client.h"
#include "engine/timing/routine.h"
#include "engine/ui/button.h"
#include "game/crosspromo/cross_adv_records.h"

// What every presenter is, so the events can say which one they concern.
class ICrossAdPresenter {
 public:
  virtual ~ICrossAdPresenter() = default;
};

class CrossAdvImageUI;
class CrossAdvImageMesh;
class CrossAdvVideoUI;
class CrossAdvVideoMesh;

// One web request a routine waits for.
struct CrossAdvRequest {
  bool done = false;
  engine::net::WebResponse response;
  bool isDone() const { return done; }
};

class CrossAdv : public engine::Behaviour {
 public:
  // The static fields (per runtime).
  static std::optional<std::vector<CrossAdvRespondData>>& CrossAdvData();  // none at start
  static bool& fetchDone();
  static CrossAdv* Instance();
  static engine::Event<ICrossAdPresenter*>& OnShowAdsFailed();
  static engine::Event<ICrossAdPresenter*>& OnShowAdsSuccess();
  static engine::Event<ICrossAdPresenter*>& OnAdClicked();  // never raised

  static constexpr const char* kImageFolder = "/MireloCrossAdv/Image/";
  static constexpr const char* kVideoFolder = "/MireloCrossAdv/Video/";
  // Body limits of the feed, an image, a video and an impression's answer.
  static constexpr size_t kMaxImageBytes = 4u << 20;
  static constexpr size_t kMaxVideoBytes = 16u << 20;
  static constexpr size_t kMaxImpressionBytes = 64u << 10;

  int32_t showImageCount = 0;
  int32_t showVideoCount = 0;

  void ShowImage(CrossAdvImageUI* presenter);
  void ShowImage(CrossAdvImageMesh* presenter);
  void ShowVideo(CrossAdvVideoUI* presenter);
  void ShowVideo(CrossAdvVideoMesh* presenter);
  engine::Routine RoutineShowImage(engine::Ref<CrossAdvImageUI> presenter);
  engine::Routine RoutineShowImage(engine::Ref<CrossAdvImageMesh> presenter);
  engine::Routine RoutineShowVideo(engine::Ref<CrossAdvVideoUI> presenter);
  engine::Routine RoutineShowVideo(engine::Ref<CrossAdvVideoMesh> presenter);
  void RecordImpression(const std::string& uri);

  // The folders the media are written to (persistent data folder + the names above).
  static std::string ImageFolder();
  static std::string VideoFolder();
  // This app's identifier and platform name, as sent to the service.
  static std::string BundleId();
  static std::string PlatformName();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Routine FetchAds();
  engine::Routine DownloadMedia(size_t advert);
  engine::Routine WaitForFetch();
  std::shared_ptr<CrossAdvRequest> Get(const std::string& url, size_t maxBytes);
  // The next advert in turn (counting the request), or nullptr when there are none.
  CrossAdvRespondData* NextAdvert(int32_t& counter);
  static void OpenClickUrl(const std::string& url);
  // A presenter's button opens the advert's link; a shown advert replaces the last one's.
  static void BindAdvertClick(engine::Button* button, const std::string& url);

  std::unordered_set<engine::net::RequestId> inFlight_;
  bool duplicate_ = false;
};

// The start-up hook: makes the object "MireloAdv" with the CrossAdv, kept across scene
// loads, once per launch (before the first scene loads).
class CrossAdvStartup {
 public:
  CrossAdvStartup() = delete;
  static void Startup();
};
