/*
 * Plays one named clip at a time by turning its tracks into writes on bound properties. Play looks
 * the clip up, binds its tracks and writes the first pose; each Step then advances the clock,
 * samples the clip and fires the events passed on the way. The clock is not folded at a loop's
 * end, so sampling and event search do that themselves. Event handlers may call back into Play,
 * Stop or Rewind, which Step and FireEvents allow for.
 */
#include "engine/anim/animation.h"

#include <algorithm>

#include "engine/anim/animation_world.h"
#include "engine/anim/time_window.h"
#include "engine/content/event_binding.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object_life.h"
#include "engine/core/runtime.h"

namespace engine {

Animation::Animation() = default;
Animation::~Animation() = default;

void Animation::Awake() { Runtime::Current().Global<AnimationWorld>().Add(this); }

void Animation::OnEnable() {
  if (playAutomatically && clip) Play();
}

void Animation::OnDisable() { Stop(); }

void Animation::AddClip(AnimationClipPtr c, const std::string& newName) {
  if (!c) return;
  for (auto& n : added_)
    if (n.name == newName) {
      n.clip = std::move(c);
      return;
    }
  added_.push_back({newName, std::move(c)});
}

void Animation::RemoveClip(const std::string& name) {
  std::erase_if(added_, [&](const Named& n) { return n.name == name; });
  std::erase_if(clips, [&](const AnimationClipPtr& c) { return c && c->name() == name; });
  if (clip && clip->name() == name) clip = nullptr;
  if (playingName_ == name) Stop();
}

AnimationClipPtr Animation::GetClip(const std::string& name) const {
  for (auto& n : added_)
    if (n.name == name) return n.clip;
  for (auto& c : clips)
    if (c && c->name() == name) return c;
  if (clip && clip->name() == name) return clip;
  return nullptr;
}

// Counts names, not clips: "Show" and "Hide" in the list with "Show" as default collect three
// names and return 2.
int Animation::GetClipCount() const {
  std::vector<std::string> names;
  for (auto& n : added_) names.push_back(n.name);
  for (auto& c : clips)
    if (c) names.push_back(c->name());
  if (clip) names.push_back(clip->name());
  std::sort(names.begin(), names.end());
  return int(std::unique(names.begin(), names.end()) - names.begin());
}

float Animation::GetClipLength(const std::string& name) const {
  AnimationClipPtr c = GetClip(name);
  return c ? c->length() : 0.0f;
}

bool Animation::Play() {
  if (!clip) {
    Log::Warning("Animation on '" + gameObject().name() + "' has no default clip");
    return false;
  }
  // Goes by name, so a clip added under the default's name plays in its place.
  return Play(clip->name());
}

bool Animation::Play(const std::string& name) {
  AnimationClipPtr c = GetClip(name);
  if (!c) {
    Log::Warning("Animation on '" + gameObject().name() + "': no clip named '" + name + "'");
    return false;
  }
  // Both must match: if AddClip has put another clip under the playing name, the new one starts
  // from 0.
  if (playing_ == c && playingName_ == name) return true;
  playing_ = c;
  playingName_ = name;
  time_ = 0;
  fresh_ = true;
  Bind();
  Sample(0);
  return true;
}

bool Animation::IsPlaying(const std::string& name) const {
  return playing_ != nullptr && playingName_ == name;
}

void Animation::Stop() {
  playing_ = nullptr;
  playingName_.clear();
  time_ = 0;
  targets_.clear();
  targetTrack_.clear();
}

void Animation::Stop(const std::string& name) {
  if (IsPlaying(name)) Stop();
}

void Animation::Rewind() {
  if (!playing_) return;
  time_ = 0;
  fresh_ = true;
  Sample(0);
}

void Animation::Bind() {
  targets_.clear();
  targetTrack_.clear();
  for (size_t t = 0; t < playing_->tracks().size(); ++t) {
    const ClipTrack& tr = playing_->tracks()[t];
    PropertyTarget target;
    std::string error;
    if (!BindTrack(gameObject(), tr, target, error)) {
      std::string text = "Animation on '" + gameObject().name() + "': clip '" + playing_->name() +
                         "', track '" + TargetKey(tr) + "': " + error;
      if (std::find(warned_.begin(), warned_.end(), text) == warned_.end()) {
        warned_.push_back(text);
        Log::Warning(text);
      }
      continue;
    }
    // The two lists stay parallel and skip tracks that did not bind: with the second of three
    // failing, targetTrack_ is {0, 2}.
    targets_.push_back(target);
    targetTrack_.push_back(int(t));
  }
}

void Animation::Sample(double time) {
  float t = playing_->LocalTime(time);
  float v[4];
  for (size_t i = 0; i < targets_.size(); ++i) {
    playing_->tracks()[size_t(targetTrack_[i])].Sample(t, v);
    targets_[i].Write(v);
  }
}

void Animation::FireEvents(double prev, double cur, bool fresh) {
  const AnimationClip& c = *playing_;
  if (c.events().empty()) return;
  struct Pending {
    double time;
    size_t index;
  };
  std::vector<Pending> due;
  TimeWindow w{prev, cur, fresh};
  double period = c.loop() ? double(c.length()) : 0.0;
  for (size_t e = 0; e < c.events().size(); ++e)
    ForEachPass(double(c.events()[e].time), period, w, [&](double at) { due.push_back({at, e}); });
  if (due.empty()) return;
  // Passes were collected event by event: in a looping 1 s clip with events at 0.2 and 0.8, a step
  // from 0.7 to 1.3 finds 1.2 before 0.8. The sort is stable, so events at one time keep the
  // clip's order.
  std::stable_sort(due.begin(), due.end(),
                   [](const Pending& a, const Pending& b) { return a.time < b.time; });
  AnimationClipPtr keep = playing_;  // a handler may stop or switch clips
  Ref<GameObject> self(&gameObject());
  for (auto& d : due) {
    GameObject* go = self.get();
    // An earlier handler may have destroyed the object.
    if (!go) break;
    const ClipEvent& ev = keep->events()[d.index];
    ObjectLife::Guard([&] { EventBinding::InvokeMethod(*go, ev.function, ev.arg); });
  }
}

void Animation::Step(float deltaTime) {
  if (!playing_) return;
  double prev = time_;
  bool fresh = fresh_;
  // Cleared before any handler runs, so a true value afterwards means one of them restarted
  // playback.
  fresh_ = false;
  time_ += double(deltaTime);
  // Only the pose is held at the end: with length 1, a step of 0.3 from 0.9 samples 1.0 while the
  // event window runs to 1.2.
  const bool ended = !playing_->loop() && time_ >= double(playing_->length());
  AnimationClipPtr stepping = playing_;
  Sample(ended ? double(playing_->length()) : time_);
  if (ended) {
    // Events up to the end still fire; then the clip is over.
    double end = time_;
    FireEvents(prev, end, fresh);
    // A handler that switched clips or rewound this one keeps playback going; one that merely
    // called Play on the same clip changed nothing, so it still stops.
    if (playing_ == stepping && !fresh_) Stop();
    return;
  }
  FireEvents(prev, time_, fresh);
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::Animation) {
  using engine::Animation;
  t.Field("clip", &Animation::clip);
  t.Field("clips", &Animation::clips);
  t.Field("playAutomatically", &Animation::playAutomatically);
  t.Field("useUnscaledTime", &Animation::useUnscaledTime);
  // PlayNamed and StopAll are registered because Play and Stop are overloaded, which leaves their
  // address ambiguous.
  t.Method("Play", &Animation::PlayNamed);
  t.Method("Stop", &Animation::StopAll);
}
