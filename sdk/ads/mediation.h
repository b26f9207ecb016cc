#pragma once
// Mediation: the advertising mediation service, as a phone's mediation library offers it,
// with a local implementation. The game starts it with a key and a user identifier, then
// per format loads an advert, asks whether one is ready and shows it; everything that
// happens afterwards arrives as events (loaded, load failed, displayed, display failed,
// hidden, clicked, revenue paid, reward received), on the main thread, later, as the real
// service delivers them.
//
// The local service fills loads at the rate `ads.fill`, after `ads.load_latency` seconds
// of real time, failing with `ads.failure_code` otherwise (see content/Settings/Game.json:
// every `ads.*` key). A shown full-screen advert is an overlay object "AdOverlay" that says
// it is an advert, counts down and has a close button ("AdOverlay/Panel/CloseButton"); a
// rewarded one pays only when its countdown ran out before it was closed. Headless, an
// advert closes itself when its countdown ends; in the window the player closes it. The
// banner is an "AdBanner" strip at the bottom (or top) of the screen.
//
//   sdk::Mediation& m = sdk::Mediation::Current();
//   m.Events(sdk::AdFormat::Interstitial).OnAdHiddenEvent.Subscribe(*this, ...);
//   m.LoadAd(sdk::AdFormat::Interstitial, unitId);

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/timing/disposable.h"

namespace engine {
class GameObject;
class Settings;
class Text;
}  // namespace engine

namespace sdk {

enum class AdFormat : int32_t { Banner = 0, Interstitial = 1, Rewarded = 2, AppOpen = 3 };
std::string_view AdFormatName(AdFormat format);

// Where a banner sits.
enum class BannerSlot : int32_t { TopCenter = 0, BottomCenter = 1 };

struct AdInfo {
  std::string AdUnitIdentifier;
  std::string AdFormat;
  std::string NetworkName;
  std::string NetworkPlacement;
  std::string Placement;
  std::string CreativeIdentifier;
  double Revenue = 0;  // USD, of this impression
};

struct ErrorInfo {
  int32_t Code = 0;
  std::string Message;
};

struct Reward {
  std::string Label;
  int32_t Amount = 0;
};

struct SdkConfiguration {
  std::string CountryCode;
  bool IsSuccessfullyInitialized = false;
};

// What the local service does; read from the `ads.*` settings when it is made.
struct MediationSettings {
  float fill = 1;             // share of loads that get an advert (0..1)
  float loadLatency = 0.5f;   // real seconds a load takes
  int32_t failureCode = 204;  // code of a load without fill (204: no fill)
  float displayFailure = 0;   // share of shows that fail to display (0..1)
  int32_t displayFailureCode = -23;
  float startLatency = 0.2f;      // real seconds from InitializeSdk to the initialised event
  float interstitialSeconds = 5;  // how long each kind's countdown runs
  float rewardedSeconds = 15;
  float appOpenSeconds = 3;
  std::string rewardLabel = "coins";  // what the network says it grants
  int32_t rewardAmount = 1;
  double revenue = 0.0125;  // USD per impression
  std::string network = "LocalNetwork";
  std::string countryCode = "US";

  // From the settings (a missing key keeps the default here).
  static MediationSettings From(const engine::Settings& settings);
};

class Mediation {
 public:
  Mediation();
  ~Mediation();
  Mediation(const Mediation&) = delete;
  Mediation& operator=(const Mediation&) = delete;

  // The current runtime's service.
  static Mediation& Current();

  MediationSettings settings;

  struct FormatEvents {
    engine::Event<const std::string&, const AdInfo&> OnAdLoadedEvent;
    engine::Event<const std::string&, const ErrorInfo&> OnAdLoadFailedEvent;
    engine::Event<const std::string&, const AdInfo&> OnAdDisplayedEvent;
    engine::Event<const std::string&, const ErrorInfo&, const AdInfo&> OnAdDisplayFailedEvent;
    engine::Event<const std::string&, const AdInfo&> OnAdHiddenEvent;
    engine::Event<const std::string&, const AdInfo&> OnAdClickedEvent;
    engine::Event<const std::string&, const AdInfo&> OnAdRevenuePaidEvent;
    engine::Event<const std::string&, const Reward&, const AdInfo&> OnAdReceivedRewardEvent;
    engine::Event<const std::string&, const AdInfo&> OnAdExpandedEvent;  // banners
  };
  engine::Event<const SdkConfiguration&> OnSdkInitializedEvent;
  FormatEvents& Events(AdFormat format) { return events_[size_t(format)]; }

  // Start-up. The key is kept, never logged.
  void SetSdkKey(const std::string& key) { sdkKey_ = key; }
  void SetUserId(const std::string& id) { userId_ = id; }
  const std::string& userId() const { return userId_; }
  // The player's answer to the data-consent question: personalised adverts only when
  // granted. Unanswered until set (-1; 1 granted, 0 refused).
  void SetHasUserConsent(bool granted) { userConsent_ = granted ? 1 : 0; }
  int userConsent() const { return userConsent_; }
  // Starts the service; the initialised event follows after `startLatency`. A second call
  // does nothing.
  void InitializeSdk();
  bool IsInitialized() const { return initialized_; }
  SdkConfiguration GetSdkConfiguration() const;
  // Writes what every ad unit is doing to the log (the debugger's screen of a real one).
  void ShowMediationDebugger();
  void SetVerboseLogging(bool on) { verbose_ = on; }
  bool verboseLogging() const { return verbose_; }

  // Full-screen formats (interstitial, rewarded, app-open). Loading a unit that is loading
  // or loaded does nothing. `placement` goes into the advert's AdInfo.
  void LoadAd(AdFormat format, const std::string& adUnit);
  bool IsAdReady(AdFormat format, const std::string& adUnit) const;
  void ShowAd(AdFormat format, const std::string& adUnit, const std::string& placement = "");

  // Banners: created (and loaded) hidden, shown and hidden at will.
  void CreateBanner(const std::string& adUnit, BannerSlot slot);
  void SetBannerBackgroundColor(const std::string& adUnit, float r, float g, float b);
  void ShowBanner(const std::string& adUnit);
  void HideBanner(const std::string& adUnit);
  void DestroyBanner(const std::string& adUnit);
  bool IsBannerVisible(const std::string& adUnit) const;

  // The advert on screen (what its overlay's buttons do; tests call them directly).
  bool IsShowingAd() const { return showing_.active; }
  AdFormat showingFormat() const { return showing_.format; }
  float RemainingSeconds() const;
  void CloseShowingAd();
  void ClickShowingAd();
  void ClickBanner(const std::string& adUnit);

  // Loads started so far per format (tests read it to count attempts).
  int32_t LoadRequests(AdFormat format) const { return loadRequests_[size_t(format)]; }

 private:
  struct Unit {
    bool loading = false;
    bool loaded = false;
    engine::Disposable pending;
    AdInfo info;
  };
  struct Banner {
    BannerSlot slot = BannerSlot::BottomCenter;
    bool loaded = false;
    bool visible = false;
    float color[3] = {0, 0, 0};
    engine::Disposable pending;
    engine::Ref<engine::GameObject> view;
    AdInfo info;
  };
  struct Showing {
    bool active = false;
    AdFormat format = AdFormat::Interstitial;
    std::string adUnit;
    AdInfo info;
    double startedAt = 0;  // unscaled seconds
    float length = 0;
    bool rewarded = false;  // the reward was granted
    engine::Disposable ticker;
    engine::Ref<engine::GameObject> overlay;
    engine::Ref<engine::Text> countdown;
    engine::Ref<engine::Text> closeLabel;
  };

  Unit& UnitOf(AdFormat format, const std::string& adUnit);
  const Unit* FindUnit(AdFormat format, const std::string& adUnit) const;
  AdInfo MakeInfo(AdFormat format, const std::string& adUnit, const std::string& placement);
  void Note(const std::string& text) const;
  void Tick();
  void EndShowing();
  void BuildOverlay();
  void UpdateOverlay(float remaining);
  void BuildBannerView(Banner& banner, const std::string& adUnit);

  FormatEvents events_[4];
  std::string sdkKey_, userId_;
  bool starting_ = false, initialized_ = false, verbose_ = false;
  int userConsent_ = -1;
  std::map<std::string, Unit> units_;  // by format and ad unit
  std::map<std::string, Banner> banners_;
  Showing showing_;
  int32_t loadRequests_[4] = {0, 0, 0, 0};
  int64_t creatives_ = 0;
  engine::RandomSource random_;
  engine::Disposable startTimer_;
};

}  // namespace sdk
