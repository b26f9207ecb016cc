#pragma once
// AnimatorOverrideController: a controller's state machine with some of its clips swapped
// for others, chosen by the original clip's name. Made in code around an animator's
// controller, so that a skill or a victory can change what a state plays without touching
// the shared asset:
//
//   auto set = std::make_shared<AnimatorOverrideController>(animator->runtimeAnimatorController);
//   animator->runtimeAnimatorController = set;
//   (*set)["Armature_idle2"] = axeIdle;   // takes effect at once, the state keeps playing
//
// Assigning nullptr to a name plays the original clip again. An override set can wrap
// another one; the inner set's swaps apply first. Sets nest at most kMaxNesting deep and
// never wrap themselves: every lookup walks the chain, so an endless one is refused. Sets made in
// code get a run-time path
// ("(runtime)/AnimatorOverrideController/N"), so instantiating a live copy of an animator
// shares the set like the original does.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/animator_controller.h"

namespace engine {

class AnimatorOverrideController final : public RuntimeAnimatorController {
 public:
  // Override sets wrapping override sets, at most (counting this one).
  static constexpr int kMaxNesting = 32;

  AnimatorOverrideController();
  explicit AnimatorOverrideController(RuntimeAnimatorControllerPtr controller);

  // The wrapped controller (an asset or another override set).
  const RuntimeAnimatorControllerPtr& runtimeAnimatorController() const { return base_; }
  // False, with a logged error and the wrapped controller unchanged, when `controller`
  // would nest sets deeper than kMaxNesting or contains this set.
  bool SetRuntimeAnimatorController(RuntimeAnimatorControllerPtr controller);

  // overrideController["Armature_idle2"] = clip; reading gives the replacement or nullptr.
  class Slot {
   public:
    Slot& operator=(AnimationClipPtr clip) {
      owner_.Set(name_, std::move(clip));
      return *this;
    }
    operator AnimationClipPtr() const { return owner_.Get(name_); }

   private:
    friend class AnimatorOverrideController;
    Slot(AnimatorOverrideController& owner, std::string name)
        : owner_(owner), name_(std::move(name)) {}
    AnimatorOverrideController& owner_;
    std::string name_;
  };
  Slot operator[](const std::string& originalClipName) { return Slot(*this, originalClipName); }
  AnimationClipPtr operator[](const std::string& originalClipName) const {
    return Get(originalClipName);
  }

  void Set(const std::string& originalClipName, AnimationClipPtr replacement);
  AnimationClipPtr Get(const std::string& originalClipName) const;
  // (original, replacement) for every clip of the wrapped controller; replacement may be
  // empty.
  std::vector<std::pair<AnimationClipPtr, AnimationClipPtr>> GetOverrides() const;
  void ApplyOverrides(const std::vector<std::pair<AnimationClipPtr, AnimationClipPtr>>& overrides);
  int overridesCount() const;

  const AnimatorController* graph() const override { return base_ ? base_->graph() : nullptr; }
  AnimationClipPtr ResolveClip(const AnimationClipPtr& original) const override;
  uint64_t revision() const override;

 private:
  RuntimeAnimatorControllerPtr base_;
  std::map<std::string, AnimationClipPtr> overrides_;  // by original clip name
  uint64_t revision_ = 1;
};

}  // namespace engine
