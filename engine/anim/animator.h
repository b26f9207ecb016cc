#pragma once
// Animator: plays a controller's state machine on its object and the parts below it.
//
// Each animation phase (after navigation, before LateUpdate) every enabled animator, in
// creation order: advances each layer's state (and the state it fades into), fires the
// animation events passed on the way, completes crossfades, takes the first transition
// whose conditions hold (any-state transitions first, then the state's own, in authored
// order; a trigger is consumed by the transition that uses it and otherwise stays set),
// then writes the pose and moves the object by the root motion.
//
// Pose: every property that some clip of the controller animates is written every step.
// A layer replaces the value below it by its weight (layer 0 always weighs 1); a property
// that the playing states do not animate falls back to the value it had when the animator
// first bound (its rest value), except the animator object's own transform, which is left
// to game code while no playing state animates it. A crossfade blends the two states by
// elapsed time.
// A crossfade in progress is not interrupted by other transitions (Play and CrossFade
// from code do interrupt it).
//
// Events: an event fires once per pass of its clip time (once per loop, also when one
// step passes several loops), for states of layer 0 and of layers whose weight is above
// zero, on the fading-out and the fading-in state alike. It calls the declared method of
// that name on the animator's object (EventBinding::InvokeMethod), after the pose of the
// step is written.
//
// Root motion: with applyRootMotion on, the position track of each layer-0 clip's root
// part (the clip's "root", the animator's own object by default) is not written; its
// movement over the step, blended like the pose, moves this object instead (read in the
// root part's parent space, or in this object's own space, i.e. along its facing, when
// the root part is the object itself).
//
// Changing runtimeAnimatorController is picked up at the next call or step. A controller
// with the same state machine (an override set around the same controller, or an edited
// override set) keeps the states, times and parameters and only swaps clips; another state
// machine restores the rest pose and starts over at the default states.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/anim/internal/property_binding.h"
#include "engine/core/component.h"

namespace engine {

enum class AnimatorUpdateMode : int32_t { Normal, UnscaledTime };

template <class T>
struct EnumNames;
template <>
struct EnumNames<AnimatorUpdateMode> {
  static std::vector<std::pair<std::string, int32_t>> Get();
};

struct AnimatorStateInfo {
  std::string name;  // the state's short name ("" when no state plays)
  int32_t shortNameHash = 0;
  int32_t fullPathHash = 0;  // of "Layer.State"
  int32_t tagHash = 0;
  // Time in the state divided by its length: the integer part counts the loops played.
  float normalizedTime = 0;
  float length = 0;  // seconds: the clip's length (one second for a state without a clip)
  float speed = 1;
  bool loop = false;
  bool IsName(std::string_view nameOrPath) const;
  bool IsTag(std::string_view tag) const;
};

class Animator : public Component {
 public:
  Animator();
  ~Animator() override;

  // Declared fields.
  RuntimeAnimatorControllerPtr runtimeAnimatorController;
  bool applyRootMotion = false;
  float speed = 1;
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
  // Off: re-enabling the animator (or activating its object again) starts over at the
  // default states with default parameters.
  bool keepAnimatorStateOnDisable = false;
  std::string avatar;  // the model's rig name; informational

  static int32_t StringToHash(std::string_view name) { return AnimatorStringToHash(name); }

  // Parameters, by name or hash. Unknown names and wrong types log a warning (once per
  // animator and name) and change nothing.
  void SetTrigger(const std::string& name);
  void SetTrigger(int32_t id);
  void ResetTrigger(const std::string& name);
  void ResetTrigger(int32_t id);
  void SetBool(const std::string& name, bool value);
  void SetBool(int32_t id, bool value);
  bool GetBool(const std::string& name);
  bool GetBool(int32_t id);
  void SetFloat(const std::string& name, float value);
  void SetFloat(int32_t id, float value);
  float GetFloat(const std::string& name);
  float GetFloat(int32_t id);
  void SetInteger(const std::string& name, int32_t value);
  void SetInteger(int32_t id, int32_t value);
  int32_t GetInteger(const std::string& name);
  int32_t GetInteger(int32_t id);
  int parameterCount();
  std::vector<AnimatorControllerParameter> parameters();

  int layerCount();
  std::string GetLayerName(int layer);
  int GetLayerIndex(const std::string& layerName);
  // Layer 0 always weighs 1; other weights are clamped to [0, 1].
  void SetLayerWeight(int layer, float weight);
  float GetLayerWeight(int layer);

  // Jumps to a state at once (layer -1: the first layer that has it), cancelling any
  // crossfade; the pose follows in the next step.
  void Play(const std::string& stateName, int layer = -1, float normalizedTime = 0);
  void Play(int32_t stateNameHash, int layer = -1, float normalizedTime = 0);
  // Fades into a state over a share of the current state's length / a number of seconds.
  void CrossFade(const std::string& stateName, float normalizedTransitionDuration, int layer = -1,
                 float normalizedTimeOffset = 0);
  void CrossFadeInFixedTime(const std::string& stateName, float transitionSeconds, int layer = -1,
                            float normalizedTimeOffset = 0);

  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer);
  // The state being faded into; an empty info outside a crossfade.
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer);
  bool IsInTransition(int layer);
  bool HasState(int layer, int32_t stateId);
  // True when a layer-0 clip has a root part position track.
  bool hasRootMotion();
  bool isInitialized() const { return graph_ != nullptr; }

  // Finds the animated parts again (after the model's hierarchy changed).
  void Rebind();
  // One step of `deltaTime` seconds (before speed). The animation phase calls it with the
  // frame's game (or unscaled) time; tools and tests may call it directly.
  void Step(float deltaTime);

  // For content events.
  void PlayState(const std::string& stateName) { Play(stateName); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct StatePlay {
    int state = -1;
    double time = 0;      // seconds in the state (unwrapped)
    double prevTime = 0;  // before the last step
    bool fresh = true;    // not stepped since it started
  };
  struct LayerPlay {
    StatePlay cur, next;
    bool fading = false;
    float fadeElapsed = 0, fadeDuration = 0;
    float weight = 1;
  };
  struct ParamValue {
    float f = 0;
    int32_t i = 0;
    bool b = false;
  };
  struct ClipBind {
    AnimationClipPtr clip;
    std::vector<std::pair<int, int>> tracks;  // (track index, property index)
    int rootProp = -1;
  };
  struct PendingEvent {
    double time;
    AnimationClipPtr clip;
    size_t index;
  };

  bool EnsureBound();
  void BindClips();
  void RestoreRestPose();
  void ResetStates();
  int Param(const std::string& name, AnimatorControllerParameterType type);
  int Param(int32_t id, AnimatorControllerParameterType type);
  int CheckParam(int index, const std::string& label, AnimatorControllerParameterType type);
  void WarnOnce(const std::string& text);
  int FindStateLayer(int32_t hash, int layer, int& state);
  const ClipBind* BindOf(int layer, int state) const;
  float StateLength(int layer, int state) const;
  float StateSpeed(int layer, int state) const;
  void Advance(int layer, StatePlay& s, double dt, bool events);
  void UpdateLayer(int layer, double dt);
  bool Holds(const AnimatorStateTransition& tr, int layer, const StatePlay& from) const;
  void StartTransition(int layer, int destination, float duration, float offset);
  void EvaluatePose();
  void AccumulateRootMotion(int layer);
  void FireEvents();
  AnimatorStateInfo InfoOf(int layer, const StatePlay& s) const;

  // Bound controller.
  RuntimeAnimatorControllerPtr bound_;
  const AnimatorController* graph_ = nullptr;
  uint64_t boundRevision_ = 0;
  bool warnedNoController_ = false;
  bool wasDisabled_ = false;
  std::vector<ParamValue> params_;
  std::vector<LayerPlay> layers_;
  // Properties and clips.
  std::vector<PropertyTarget> props_;
  std::vector<std::string> propKeys_;
  std::vector<uint8_t> isRootProp_;
  std::vector<uint8_t> isSelfProp_;  // the animator object's own position/rotation/scale
  std::vector<uint8_t> touchedAny_;  // animated by a playing state this step
  std::vector<float> rest_, acc_, tmpA_, tmpB_;
  std::vector<uint32_t> markA_, markB_, markT_;
  uint32_t stamp_ = 0;
  std::vector<int> touched_;
  std::vector<ClipBind> clipBinds_;
  std::vector<std::vector<int>> stateBind_;  // [layer][state] -> clipBinds_ index or -1
  std::vector<PendingEvent> pending_;
  Vector3 rootMotion_{};
  std::vector<std::string> warned_;
};

}  // namespace engine
