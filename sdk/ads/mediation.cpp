/*
 * Plays the part of an advert service inside the game: it answers load and show requests with
 * timed, partly random results taken from the settings and reports them through events.
 * InitializeSdk has to finish before a load can fill. LoadAd then fills a unit, ShowAd spends it
 * on the full-screen overlay, and Tick and CloseShowingAd carry that advert to its reward and its
 * end. The full-screen formats share `showing_`, so one such advert runs at a time. Banners have
 * their own map and views and may stay up beside the game.
 */
#include "sdk/ads/mediation.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <utility>

#include "engine/content/settings.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/scene/scene_manager.h"
#include "engine/timing/timers.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace sdk {

// The names also form the unit keys, the log lines and AdInfo::AdFormat, so two formats must not
// share one. A value outside the enum gives "Unknown".
std::string_view AdFormatName(AdFormat format) {
  switch (format) {
    case AdFormat::Banner:
      return "Banner";
    case AdFormat::Interstitial:
      return "Interstitial";
    case AdFormat::Rewarded:
      return "Rewarded";
    case AdFormat::AppOpen:
      return "AppOpen";
  }
  return "Unknown";
}

// Each lookup passes the member's own default as the fallback, so a missing setting leaves it
// unchanged. Chances are held to 0..1 and times to 0 or more: an `ads.fill` of 1.5 becomes 1, a
// latency of -2 becomes 0. The failure code and the reward amount are taken as they come.
MediationSettings MediationSettings::From(const engine::Settings& s) {
  MediationSettings m;
  m.fill = std::clamp(s.GetFloat("ads.fill", m.fill), 0.0f, 1.0f);
  m.loadLatency = std::max(0.0f, s.GetFloat("ads.load_latency", m.loadLatency));
  m.failureCode = s.GetInt("ads.failure_code", m.failureCode);
  m.displayFailure = std::clamp(s.GetFloat("ads.display_failure", m.displayFailure), 0.0f, 1.0f);
  m.startLatency = std::max(0.0f, s.GetFloat("ads.start_latency", m.startLatency));
  m.interstitialSeconds =
      std::max(0.0f, s.GetFloat("ads.interstitial_seconds", m.interstitialSeconds));
  m.rewardedSeconds = std::max(0.0f, s.GetFloat("ads.rewarded_seconds", m.rewardedSeconds));
  m.appOpenSeconds = std::max(0.0f, s.GetFloat("ads.app_open_seconds", m.appOpenSeconds));
  m.rewardLabel = s.GetString("ads.reward_label", m.rewardLabel);
  m.rewardAmount = s.GetInt("ads.reward_amount", m.rewardAmount);
  m.revenue = std::max(0.0f, s.GetFloat("ads.revenue", float(m.revenue)));
  return m;
}

namespace {

// Every event handler runs on its own: one that throws is logged and the others still run.
template <class E, class... A>
void Fire(E& event, const A&... args) {
  // The inner try guards one handler, the outer one the delivery itself. Both catch only types
  // derived from std::exception; anything else passes through to the caller of Fire.
  try {
    event.InvokeEach(
        [](auto&& call) {
          try {
            call();
          } catch (const std::exception& e) {
            engine::Log::Error(std::string("Mediation: an event handler failed: ") + e.what());
          }
        },
        args...);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("Mediation: event delivery ended: ") + e.what());
  }
}

engine::Timers& Timers() { return engine::Runtime::Current().timers(); }

// The format is part of the key, so one ad unit id used for two formats keeps two separate states,
// as in "Rewarded/abc" and "Interstitial/abc". `banners_` is keyed by the bare id instead.
std::string Key(AdFormat format, const std::string& adUnit) {
  return std::string(AdFormatName(format)) + "/" + adUnit;
}

// Four decimals, so 0.01234 gives "0.0123"; snprintf cuts a longer text at the buffer's end
// instead of writing past it.
std::string Money(double value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", value);
  return buf;
}

// Anchors are fractions of the parent and offsets are distances from them. Equal anchors therefore
// give a box of fixed size, while anchors 0 and 1 with no offsets fill the parent.
engine::RectTransform* Rect(engine::GameObject& go, engine::Vector2 anchorMin,
                            engine::Vector2 anchorMax, engine::Vector2 offsetMin = {0, 0},
                            engine::Vector2 offsetMax = {0, 0}) {
  engine::RectTransform* rt = go.AddComponent<engine::RectTransform>();
  rt->SetAnchorMin(anchorMin);
  rt->SetAnchorMax(anchorMax);
  rt->SetPivot({0.5f, 0.5f});
  rt->SetOffsetMin(offsetMin);
  rt->SetOffsetMax(offsetMax);
  return rt;
}

engine::GameObject* Child(engine::GameObject& parent, const std::string& name) {
  return engine::GameObject::Create(name, &parent.transform());
}

engine::Text* Label(engine::GameObject& go, const std::string& text, int size,
                    engine::Color color = engine::Color::white()) {
  engine::Text* t = go.AddComponent<engine::Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  t->alignment = engine::TextAnchor::MiddleCenter;
  // Keeps the text from taking presses meant for the button it is drawn on.
  t->raycastTarget = false;
  return t;
}

// A root overlay canvas over the whole screen that lives across scene loads.
engine::GameObject* MakeCanvas(const std::string& name, int order) {
  engine::GameObject* root = engine::GameObject::Create(name);
  engine::Canvas* canvas = root->AddComponent<engine::Canvas>();
  canvas->sortingOrder = order;
  root->AddComponent<engine::CanvasScaler>();
  engine::DontDestroyOnLoad(root);
  return root;
}

constexpr int kOverlayOrder = 32000;  // above every screen of the game
// Below kOverlayOrder, so a full-screen advert covers the banners too.
constexpr int kBannerOrder = 31000;

}  // namespace

// Mixing a constant into the engine's seed makes the fills and failures repeat for the same seed,
// without following the sequence of another generator started from the plain seed.
Mediation::Mediation()
    : settings(MediationSettings::From(engine::Settings::Current())),
      random_(engine::Runtime::Current().options().seed ^ 0x61647321u) {}

// The callbacks behind these handles capture `this`, so they are cancelled before the members they
// use go away.
Mediation::~Mediation() {
  startTimer_.Dispose();
  showing_.ticker.Dispose();
  for (auto& [key, unit] : units_) unit.pending.Dispose();
  for (auto& [key, banner] : banners_) banner.pending.Dispose();
}

Mediation& Mediation::Current() { return engine::Runtime::Current().Global<Mediation>(); }

void Mediation::Note(const std::string& text) const { engine::Log::Info("Mediation: " + text); }

// `starting_` is set at the first call and not cleared here, so later calls do nothing, both
// during the wait and after it.
void Mediation::InitializeSdk() {
  if (starting_) return;
  starting_ = true;
  Note("starting (user " + (userId_.empty() ? std::string("unknown") : userId_) + ", key " +
       (sdkKey_.empty() ? "missing" : "set") + ")");
  // The real clock lets the start finish while game time is paused.
  startTimer_ = Timers().After(
      nullptr, settings.startLatency,
      [this] {
        // Set before the event, so a handler can call LoadAd at once and have it accepted.
        initialized_ = true;
        Note("initialised");
        Fire(OnSdkInitializedEvent, GetSdkConfiguration());
      },
      engine::Clock::Real);
}

// The country code stays empty until the start has finished.
SdkConfiguration Mediation::GetSdkConfiguration() const {
  return SdkConfiguration{initialized_ ? settings.countryCode : "", initialized_};
}

void Mediation::ShowMediationDebugger() {
  Note("debugger: network " + settings.network + ", fill " + std::to_string(settings.fill) +
       ", load latency " + std::to_string(settings.loadLatency) + " s");
  for (auto& [key, unit] : units_)
    Note("debugger: " + key + (unit.loaded ? " loaded" : unit.loading ? " loading" : " idle"));
  for (auto& [key, banner] : banners_)
    Note("debugger: Banner/" + key + (banner.visible ? " on screen" : " hidden"));
}

// Creates an idle unit on first use. The timer callbacks call it again with the key instead of
// holding on to a reference.
Mediation::Unit& Mediation::UnitOf(AdFormat format, const std::string& adUnit) {
  return units_[Key(format, adUnit)];
}

// Unlike UnitOf this adds nothing to the map, so asking about an unknown unit leaves no entry
// behind; it returns null.
const Mediation::Unit* Mediation::FindUnit(AdFormat format, const std::string& adUnit) const {
  auto it = units_.find(Key(format, adUnit));
  return it == units_.end() ? nullptr : &it->second;
}

// Each call takes the next creative number, so two loads of the same unit can be told apart in the
// events.
AdInfo Mediation::MakeInfo(AdFormat format, const std::string& adUnit,
                           const std::string& placement) {
  AdInfo info;
  info.AdUnitIdentifier = adUnit;
  info.AdFormat = std::string(AdFormatName(format));
  info.NetworkName = settings.network;
  info.NetworkPlacement = adUnit;
  info.Placement = placement;
  info.CreativeIdentifier = "creative-" + std::to_string(++creatives_);
  info.Revenue = settings.revenue;
  return info;
}

// Starts at most one load per unit at a time. The result arrives through an event on a later
// frame, not inside this call, so a caller may set up its own state after calling.
void Mediation::LoadAd(AdFormat format, const std::string& adUnit) {
  // Counts every request, including those answered by the early returns below. The enum value is
  // the index, so a new format needs its own slot in the array.
  ++loadRequests_[size_t(format)];
  Unit& unit = UnitOf(format, adUnit);
  if (unit.loading) return;  // its result is on the way
  if (unit.loaded) {
    // Already there: the service says so again rather than fetch a second one.
    unit.pending = Timers().NextFrame(nullptr, [this, format, adUnit] {
      // Checked again because ShowAd may have spent the advert since the request; then no event is
      // sent.
      Unit& u = UnitOf(format, adUnit);
      if (u.loaded) Fire(Events(format).OnAdLoadedEvent, adUnit, u.info);
    });
    return;
  }
  if (!initialized_) {
    // Marks the unit busy until the failure is delivered, so repeated calls in the same frame lead
    // to one event.
    unit.loading = true;
    unit.pending = Timers().NextFrame(nullptr, [this, format, adUnit] {
      // Cleared before the event, so a handler may call LoadAd again straight away.
      UnitOf(format, adUnit).loading = false;
      Note(std::string(AdFormatName(format)) + " load failed: not initialised");
      Fire(Events(format).OnAdLoadFailedEvent, adUnit, ErrorInfo{-5601, "SDK not initialised"});
    });
    return;
  }
  unit.loading = true;
  // Decided at the request, not on arrival. With a fill of 0.7 a draw of 0.69 fills and 0.7 does
  // not; the second test accepts any draw at full fill. The draw stands first, so it uses up a
  // random number even then, and swapping the two would shift the later results for a given seed.
  const bool filled = random_.Value() < settings.fill || settings.fill >= 1;
  unit.pending = Timers().After(
      nullptr, settings.loadLatency,
      [this, format, adUnit, filled] {
        Unit& u = UnitOf(format, adUnit);
        u.loading = false;
        const std::string name(AdFormatName(format));
        if (!filled) {
          Note(name + " load failed: " + std::to_string(settings.failureCode));
          Fire(Events(format).OnAdLoadFailedEvent, adUnit,
               ErrorInfo{settings.failureCode, "No fill"});
          return;
        }
        // State and info are stored before the event, so a handler can call ShowAd from inside it.
        u.loaded = true;
        u.info = MakeInfo(format, adUnit, "");
        Note(name + " loaded: " + adUnit);
        Fire(Events(format).OnAdLoadedEvent, adUnit, u.info);
      },
      engine::Clock::Real);
}

bool Mediation::IsAdReady(AdFormat format, const std::string& adUnit) const {
  const Unit* unit = FindUnit(format, adUnit);
  return initialized_ && unit && unit->loaded;
}

// Success is reported within this call, failure on the next frame. A caller must therefore be
// ready for OnAdDisplayedEvent before ShowAd returns.
void Mediation::ShowAd(AdFormat format, const std::string& adUnit, const std::string& placement) {
  const std::string name(AdFormatName(format));
  Unit& unit = UnitOf(format, adUnit);
  ErrorInfo error;
  // The first matching reason wins, and the random failure is drawn only when the first two checks
  // pass and its chance is above 0.
  if (!IsAdReady(format, adUnit)) {
    error = ErrorInfo{-24, "Ad not ready"};
  } else if (showing_.active) {
    error = ErrorInfo{-23, "Another advert is on screen"};
  } else if (settings.displayFailure > 0 && random_.Value() < settings.displayFailure) {
    error = ErrorInfo{settings.displayFailureCode, "Failed to display"};
  }
  // Copied before the unit is marked empty. A unit with nothing loaded gets fresh info, so the
  // failure event still has data to carry.
  AdInfo info = unit.loaded ? unit.info : MakeInfo(format, adUnit, placement);
  info.Placement = placement;
  // This holds for failures as well: an advert refused because another is on screen is lost, and
  // the unit needs a new LoadAd.
  unit.loaded = false;  // an advert is shown (or spoilt) once
  // Code 0 stands for no error, so a failure must have a code other than 0.
  if (error.Code != 0) {
    Timers().NextFrame(nullptr, [this, format, adUnit, error, info, name] {
      Note(name + " display failed: " + std::to_string(error.Code));
      Fire(Events(format).OnAdDisplayFailedEvent, adUnit, error, info);
    });
    return;
  }
  // `showing_` is filled in before BuildOverlay, which reads the format, the unit and the length
  // from it.
  showing_.active = true;
  showing_.format = format;
  showing_.adUnit = adUnit;
  showing_.info = info;
  showing_.rewarded = false;
  showing_.startedAt = engine::Time::unscaledTime();
  showing_.length = format == AdFormat::Rewarded  ? settings.rewardedSeconds
                    : format == AdFormat::AppOpen ? settings.appOpenSeconds
                                                  : settings.interstitialSeconds;
  BuildOverlay();
  Note(name + " displayed: " + adUnit);
  Fire(Events(format).OnAdDisplayedEvent, adUnit, info);
  // Closing from the displayed event ends things here: no revenue is reported and no ticker is
  // started.
  if (!showing_.active) return;  // a handler closed it
  Note(name + " revenue paid: " + Money(info.Revenue) + " USD");
  Fire(Events(format).OnAdRevenuePaidEvent, adUnit, info);
  showing_.ticker = Timers().Interval(
      nullptr, 0, [this] { Tick(); }, engine::Clock::Real);
}

// Measured in unscaled time, so it runs on while the game is paused. With a length of 30, 12.5 s
// after the start it gives 17.5; past the end it stays at 0.
float Mediation::RemainingSeconds() const {
  if (!showing_.active) return 0;
  return std::max(0.0f, showing_.length - float(engine::Time::unscaledTime() - showing_.startedAt));
}

void Mediation::Tick() {
  if (!showing_.active) return;
  const float remaining = RemainingSeconds();
  // The reward is due once, when the time has run out. The flag is set before the event, so later
  // ticks, which still see 0 seconds left, do not give it again.
  if (remaining <= 0 && showing_.format == AdFormat::Rewarded && !showing_.rewarded) {
    showing_.rewarded = true;
    Note("Rewarded reward received: " + std::to_string(settings.rewardAmount) + " " +
         settings.rewardLabel);
    Fire(Events(AdFormat::Rewarded).OnAdReceivedRewardEvent, showing_.adUnit,
         Reward{settings.rewardLabel, settings.rewardAmount}, showing_.info);
  }
  // If a reward handler closed the advert, EndShowing has cleared the labels and this changes
  // nothing.
  UpdateOverlay(remaining);
  // Headless there is nobody to press the close button once the advert has played.
  if (remaining <= 0 && engine::Runtime::Current().options().headless) CloseShowingAd();
}

// Also serves as the skip: a rewarded advert closed before its time is up sends the hidden event
// without a reward event.
void Mediation::CloseShowingAd() {
  if (!showing_.active) return;
  const AdFormat format = showing_.format;
  // Copies are needed because a hidden handler may show the next advert, which overwrites
  // `showing_` while these values are still being passed to the other handlers.
  const std::string adUnit = showing_.adUnit;
  const AdInfo info = showing_.info;
  // Ends the showing before the event, so ShowAd called from a handler is not refused as "Another
  // advert is on screen".
  EndShowing();
  Note(std::string(AdFormatName(format)) + " hidden: " + adUnit);
  Fire(Events(format).OnAdHiddenEvent, adUnit, info);
}

// A click leaves the advert open and is not limited to one; each press sends its own event.
void Mediation::ClickShowingAd() {
  if (!showing_.active) return;
  Note(std::string(AdFormatName(showing_.format)) + " clicked");
  Fire(Events(showing_.format).OnAdClickedEvent, showing_.adUnit, showing_.info);
}

// Only tears down and sends no event; CloseShowingAd does the reporting.
void Mediation::EndShowing() {
  showing_.active = false;
  showing_.ticker.Dispose();
  if (engine::GameObject* go = showing_.overlay.get()) engine::Destroy(go);
  showing_.overlay = nullptr;
  showing_.countdown = nullptr;
  showing_.closeLabel = nullptr;
}

// The advert's screen: a dark page that says what it is, a mock creative, the countdown,
// a "Learn more" button (the click) and the close button.
void Mediation::BuildOverlay() {
  const bool rewarded = showing_.format == AdFormat::Rewarded;
  engine::GameObject* root = MakeCanvas("AdOverlay", kOverlayOrder);
  engine::GameObject* panel = Child(*root, "Panel");
  Rect(*panel, {0, 0}, {1, 1});
  panel->AddComponent<engine::Image>()->color = {0.08f, 0.09f, 0.12f, 1};  // blocks the game

  engine::GameObject* tag = Child(*panel, "AdTag");
  // A strip 120 units high, from 140 to 260 below the top edge and 40 in from each side. It starts
  // just under the close button, which ends at 130.
  Rect(*tag, {0, 1}, {1, 1}, {40, -260}, {-40, -140});
  std::string kind = rewarded                               ? "REWARDED ADVERT"
                     : showing_.format == AdFormat::AppOpen ? "ADVERT"
                                                            : "ADVERTISEMENT";
  Label(*tag, kind, 64, {1, 0.85f, 0.2f, 1});

  engine::GameObject* creative = Child(*panel, "Creative");
  Rect(*creative, {0.1f, 0.35f}, {0.9f, 0.75f});
  creative->AddComponent<engine::Image>()->color = {0.2f, 0.45f, 0.85f, 1};
  engine::GameObject* creativeText = Child(*creative, "Text");
  Rect(*creativeText, {0, 0}, {1, 1}, {30, 30}, {-30, -30});
  Label(*creativeText,
        "Test advert from " + settings.network + "\n" + showing_.adUnit +
            (rewarded ? "\nWatch to the end for your reward" : ""),
        44);

  engine::GameObject* countdown = Child(*panel, "Countdown");
  Rect(*countdown, {0, 0.2f}, {1, 0.3f});
  showing_.countdown = Label(*countdown, "", 56);

  engine::GameObject* learn = Child(*panel, "LearnMore");
  Rect(*learn, {0.3f, 0.08f}, {0.7f, 0.15f});
  learn->AddComponent<engine::Image>()->color = {0.15f, 0.7f, 0.35f, 1};
  learn->AddComponent<engine::Button>()->onClick.AddListener([this] { ClickShowingAd(); });
  engine::GameObject* learnText = Child(*learn, "Text");
  Rect(*learnText, {0, 0}, {1, 1});
  Label(*learnText, "Learn more", 44);

  engine::GameObject* close = Child(*panel, "CloseButton");
  // Both anchors sit in the top right corner, which makes a box 230 wide and 100 high, 30 units in
  // from each edge.
  Rect(*close, {1, 1}, {1, 1}, {-260, -130}, {-30, -30});
  close->AddComponent<engine::Image>()->color = {0.3f, 0.3f, 0.33f, 1};
  close->AddComponent<engine::Button>()->onClick.AddListener([this] { CloseShowingAd(); });
  engine::GameObject* closeText = Child(*close, "Text");
  Rect(*closeText, {0, 0}, {1, 1});
  showing_.closeLabel = Label(*closeText, "Close X", 40);

  showing_.overlay = root;
  // Fills in the countdown and the close label at once, without waiting for the first Tick.
  UpdateOverlay(showing_.length);
}

void Mediation::UpdateOverlay(float remaining) {
  const bool rewarded = showing_.format == AdFormat::Rewarded;
  // Rounded up, so 4.2 s left reads "5 s" and the text never shows 0 while time remains.
  const int seconds = int(std::ceil(remaining));
  if (engine::Text* t = showing_.countdown.get()) {
    if (remaining > 0)
      t->text = rewarded ? "Reward in " + std::to_string(seconds) + " s"
                         : "Advert ends in " + std::to_string(seconds) + " s";
    else
      t->text = rewarded ? "Reward earned - close to go on" : "Advert over - close to go on";
  }
  if (engine::Text* c = showing_.closeLabel.get())
    c->text = rewarded && remaining > 0 ? "Skip X" : "Close X";
}

// Banners.

void Mediation::BuildBannerView(Banner& banner, const std::string& adUnit) {
  // Replaces the view of an earlier CreateBanner for the same unit, so two strips do not lie on
  // top of each other.
  if (engine::GameObject* old = banner.view.get()) engine::Destroy(old);
  engine::GameObject* root = MakeCanvas("AdBanner", kBannerOrder);
  engine::GameObject* strip = Child(*root, "Strip");
  const bool top = banner.slot == BannerSlot::TopCenter;
  // Both anchors lie on one screen edge, so the strip spans the full width and is 150 units high:
  // offsets -150 to 0 hang it from the top, 0 to 150 stand it on the bottom.
  Rect(*strip, {0, top ? 1.0f : 0.0f}, {1, top ? 1.0f : 0.0f}, {0, top ? -150.0f : 0.0f},
       {0, top ? 0.0f : 150.0f});
  strip->AddComponent<engine::Image>()->color = {banner.color[0], banner.color[1], banner.color[2],
                                                 1};
  // Captures the id, not the banner, so ClickBanner looks the entry up afresh and copes with one
  // that has been destroyed.
  strip->AddComponent<engine::Button>()->onClick.AddListener(
      [this, adUnit] { ClickBanner(adUnit); });
  engine::GameObject* text = Child(*strip, "Text");
  Rect(*text, {0, 0}, {1, 1});
  Label(*text, "Advert - test banner from " + settings.network, 40, {1, 0.85f, 0.2f, 1});
  root->SetActive(banner.visible && banner.loaded);
  banner.view = root;
}

// Calling this again for a known unit reloads it and may move it, but keeps its colour and whether
// it was asked to show.
void Mediation::CreateBanner(const std::string& adUnit, BannerSlot slot) {
  Banner& banner = banners_[adUnit];
  // Cancels the earlier load, whose result would otherwise be taken for the new one.
  banner.pending.Dispose();
  banner.slot = slot;
  banner.loaded = false;
  BuildBannerView(banner, adUnit);
  // Before the start has finished the load is bound to fail, and no random number is drawn.
  const bool filled = initialized_ && (random_.Value() < settings.fill || settings.fill >= 1);
  banner.pending = Timers().After(
      nullptr, settings.loadLatency,
      [this, adUnit, filled] {
        auto it = banners_.find(adUnit);
        if (it == banners_.end()) return;
        Banner& b = it->second;
        // No retry follows: the banner stays unloaded, and so hidden, until CreateBanner is called
        // again.
        if (!filled) {
          Note("Banner load failed: " + std::to_string(settings.failureCode));
          Fire(Events(AdFormat::Banner).OnAdLoadFailedEvent, adUnit,
               ErrorInfo{initialized_ ? settings.failureCode : -5601, "No fill"});
          return;
        }
        b.loaded = true;
        b.info = MakeInfo(AdFormat::Banner, adUnit, "");
        // This is where a ShowBanner made during the load takes effect.
        if (engine::GameObject* v = b.view.get()) v->SetActive(b.visible);
        Note("Banner loaded: " + adUnit);
        Fire(Events(AdFormat::Banner).OnAdLoadedEvent, adUnit, b.info);
      },
      engine::Clock::Real);
}

// Needs an existing banner; earlier calls are ignored. The colour is stored for the next
// BuildBannerView and also applied to the current view, found by the child name "Strip" that
// BuildBannerView gives it.
void Mediation::SetBannerBackgroundColor(const std::string& adUnit, float r, float g, float b) {
  auto it = banners_.find(adUnit);
  if (it == banners_.end()) return;
  it->second.color[0] = r;
  it->second.color[1] = g;
  it->second.color[2] = b;
  if (engine::GameObject* v = it->second.view.get())
    if (auto* t = v->transform().Find("Strip"))
      if (auto* img = t->gameObject().GetComponent<engine::Image>()) img->color = {r, g, b, 1};
}

// May be called before the load ends: the wish is remembered, and the view turns on once the
// banner has loaded.
void Mediation::ShowBanner(const std::string& adUnit) {
  auto it = banners_.find(adUnit);
  if (it == banners_.end()) return;
  it->second.visible = true;
  if (engine::GameObject* v = it->second.view.get()) v->SetActive(it->second.loaded);
}

// Keeps the banner and any load in progress, so ShowBanner can bring it back without a new
// request.
void Mediation::HideBanner(const std::string& adUnit) {
  auto it = banners_.find(adUnit);
  if (it == banners_.end()) return;
  it->second.visible = false;
  if (engine::GameObject* v = it->second.view.get()) v->SetActive(false);
}

// Afterwards the id is unknown, so showing, hiding or colouring it does nothing until the next
// CreateBanner.
void Mediation::DestroyBanner(const std::string& adUnit) {
  auto it = banners_.find(adUnit);
  if (it == banners_.end()) return;
  it->second.pending.Dispose();
  if (engine::GameObject* v = it->second.view.get()) engine::Destroy(v);
  banners_.erase(it);
}

// True only when the banner is both asked for and loaded, so it is still false right after
// ShowBanner while the load is running.
bool Mediation::IsBannerVisible(const std::string& adUnit) const {
  auto it = banners_.find(adUnit);
  return it != banners_.end() && it->second.visible && it->second.loaded;
}

void Mediation::ClickBanner(const std::string& adUnit) {
  auto it = banners_.find(adUnit);
  if (it == banners_.end() || !it->second.loaded) return;
  Note("Banner clicked");
  Fire(Events(AdFormat::Banner).OnAdClickedEvent, adUnit, it->second.info);
}

}  // namespace sdk
