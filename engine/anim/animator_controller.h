#pragma once
// Animator controllers: the state machines an Animator runs. A controller is content
// (content/Animators/NAME.json, format in docs/animation.md): parameters, layers, states
// that play clips, and transitions on conditions. RuntimeAnimatorController is what an
// Animator holds: either a controller asset or an override set wrapped around one
// (AnimatorOverrideController), which plays other clips in place of some of the
// controller's clips, chosen by clip name.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/content/type_registry.h"

namespace engine {

// Stable 32-bit hash of a state, tag or parameter name (FNV-1a), as Animator::StringToHash.
int32_t AnimatorStringToHash(std::string_view name);

enum class AnimatorControllerParameterType : int32_t { Float, Int, Bool, Trigger };

struct AnimatorControllerParameter {
  std::string name;
  int32_t nameHash = 0;
  AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
  float defaultFloat = 0;
  int32_t defaultInt = 0;
  bool defaultBool = false;
};

enum class AnimatorConditionMode : int32_t { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
  int parameter = -1;  // index into the controller's parameters
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  float threshold = 0;
};

struct AnimatorStateTransition {
  int destination = -1;                       // state index in the same layer
  std::vector<AnimatorCondition> conditions;  // all must hold
  bool hasExitTime = false;
  float exitTime = 1;                // normalized time of the source state
  float duration = 0.25f;            // crossfade, seconds
  float offset = 0;                  // normalized start time of the destination
  bool canTransitionToSelf = false;  // any-state transitions only
};

struct AnimatorState {
  std::string name;
  int32_t nameHash = 0;      // of the name
  int32_t fullPathHash = 0;  // of "LayerName.StateName"
  std::string tag;
  int32_t tagHash = 0;
  AnimationClipPtr clip;  // may be empty: the state then holds the pose for one second
  float speed = 1;
  int speedParameter = -1;  // float parameter multiplying the speed, or -1
  std::vector<AnimatorStateTransition> transitions;
};

struct AnimatorControllerLayer {
  std::string name;
  float defaultWeight = 1;  // layer 0 always plays at weight 1
  int defaultState = 0;
  std::vector<AnimatorState> states;
  std::vector<AnimatorStateTransition> anyStateTransitions;  // checked before the state's own
};

class AnimatorController;

class RuntimeAnimatorController {
 public:
  virtual ~RuntimeAnimatorController();

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // Resource path of an asset, or a run-time name for sets made in code.
  const std::string& path() const { return path_; }

  // The state machine this plays (an override set's base controller), or nullptr.
  virtual const AnimatorController* graph() const = 0;
  // The clip to play for one of the graph's clips.
  virtual AnimationClipPtr ResolveClip(const AnimationClipPtr& original) const { return original; }
  // Changes whenever ResolveClip's answers may have changed, so animators rebind.
  virtual uint64_t revision() const { return 0; }

  // Every clip the graph's states play, after overrides, without repeats, in state order.
  std::vector<AnimationClipPtr> animationClips() const;

 protected:
  friend class AnimationWorld;
  std::string name_;
  std::string path_;
};

using RuntimeAnimatorControllerPtr = std::shared_ptr<RuntimeAnimatorController>;

class AnimatorController final : public RuntimeAnimatorController {
 public:
  const AnimatorController* graph() const override { return this; }

  const std::vector<AnimatorControllerParameter>& parameters() const { return parameters_; }
  const std::vector<AnimatorControllerLayer>& layers() const { return layers_; }
  // Index of a parameter by name or hash, or -1.
  int FindParameter(std::string_view name) const;
  int FindParameter(int32_t hash) const;
  // Index of a state of the layer by name, "Layer.State" path or either hash, or -1.
  int FindState(int layer, std::string_view name) const;
  int FindState(int layer, int32_t hash) const;

  // Parses controller JSON. Errors name `sourceName`, the layer, the state, the
  // transition and the key; what was valid is kept. Clips are loaded through the current
  // runtime. nullptr only when the text is not a JSON object.
  static std::shared_ptr<AnimatorController> Parse(std::string_view text,
                                                   const std::string& sourceName,
                                                   std::vector<std::string>& errors);
  // Loads "Animators/NAME" (or a bare "NAME") from the current runtime's content, cached
  // for the run; an override-set file gives an AnimatorOverrideController. nullptr with a
  // logged error when missing.
  static RuntimeAnimatorControllerPtr Load(const std::string& path);

 private:
  friend struct ControllerParser;
  std::vector<AnimatorControllerParameter> parameters_;
  std::vector<AnimatorControllerLayer> layers_;
};

// Content fields of controller type ("runtimeAnimatorController") name it by path.
template <>
struct AssetTraits<RuntimeAnimatorControllerPtr> {
  static bool Load(const std::string& path, RuntimeAnimatorControllerPtr& out, std::string& error);
  // A set made in code gets its run-time path here, on first need.
  static std::string Path(const RuntimeAnimatorControllerPtr& c);
};

}  // namespace engine
