#pragma once
// Animation: the designers' clip player. It holds named clips ("Show", "Hide") and plays
// one at a time on its object and the parts below it, without a state machine: a clip's
// tracks may move parts or animate any declared field of their components (a canvas
// group's alpha, a scale, a colour), and its events call declared methods on this
// object's components.
//
// Play(name) starts a clip from its beginning and writes its first pose at once; playing
// the clip that is already playing goes on without rewinding. A clip that does not loop
// ends on its exact last pose and then stops. Stop leaves the pose as it is. Clips play on
// the game clock unless useUnscaledTime is set. With playAutomatically the default clip
// plays whenever the component is enabled; disabling stops playback.

#include <string>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/internal/property_binding.h"
#include "engine/core/component.h"

namespace engine {

class Animation : public Component {
 public:
  Animation();
  ~Animation() override;

  // Declared fields.
  AnimationClipPtr clip;                // the default clip
  std::vector<AnimationClipPtr> clips;  // more clips, each under its own name
  bool playAutomatically = true;
  bool useUnscaledTime = false;

  // Registers a clip under a name (replacing one of that name).
  void AddClip(AnimationClipPtr clip, const std::string& newName);
  void RemoveClip(const std::string& name);
  // The clip registered under `name` (AddClip names first, then the clips' own names).
  AnimationClipPtr GetClip(const std::string& name) const;
  int GetClipCount() const;
  // Length in seconds of the named clip; 0 when there is no such clip.
  float GetClipLength(const std::string& name) const;

  // Plays the default clip / the named one. False (with a warning) when there is none.
  bool Play();
  bool Play(const std::string& name);
  bool IsPlaying(const std::string& name) const;
  bool isPlaying() const { return playing_ != nullptr; }
  // Name of the playing clip, or "".
  const std::string& playingName() const { return playingName_; }
  // Seconds into the playing clip.
  double time() const { return time_; }
  void Stop();
  void Stop(const std::string& name);
  // Back to the start of the playing clip (its first pose is written at once).
  void Rewind();

  // One step of `deltaTime` seconds; the animation phase calls it.
  void Step(float deltaTime);

  // For content events (methods declared by name).
  void PlayNamed(const std::string& name) { Play(name); }
  void StopAll() { Stop(); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Bind();
  void Sample(double time);
  void FireEvents(double prev, double cur, bool fresh);

  struct Named {
    std::string name;
    AnimationClipPtr clip;
  };
  std::vector<Named> added_;
  AnimationClipPtr playing_;
  std::string playingName_;
  double time_ = 0;
  bool fresh_ = false;
  std::vector<PropertyTarget> targets_;
  std::vector<int> targetTrack_;
  std::vector<std::string> warned_;
};

}  // namespace engine
