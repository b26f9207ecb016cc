#pragma once
// AnimationWorld: the animation state of one runtime (Runtime::Global<AnimationWorld>()).
// It caches the clips and controllers loaded from content, knows every Animator and
// clip player (Animation) by instance id, and steps them once per frame from the
// runtime's animation hook, which it installs when it is first created:
//
//   1. animators, in instance-id (creation) order;
//   2. clip players (Animation), in instance-id order;
//   3. the particle step, when particle systems exist (engine/particles registers it).
//
// Animation events are delivered inside the animator's or player's step, each call in its
// own guard, so a failing handler is logged and the frame goes on.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/object.h"

namespace engine {

class Animator;
class Animation;

class AnimationWorld {
 public:
  AnimationWorld();
  ~AnimationWorld();
  AnimationWorld(const AnimationWorld&) = delete;
  AnimationWorld& operator=(const AnimationWorld&) = delete;

  // "Animations/NAME" or a bare "NAME". Cached; a failed load is retried next time.
  // With `error`, a failure is reported there instead of the log.
  AnimationClipPtr LoadClip(const std::string& path, std::string* error = nullptr);
  // "Animators/NAME" or a bare "NAME"; also resolves run-time override-set paths.
  RuntimeAnimatorControllerPtr LoadController(const std::string& path,
                                              std::string* error = nullptr);
  // Gives an override set made in code its run-time path.
  std::string RegisterRuntimeController(const std::shared_ptr<RuntimeAnimatorController>& c);

  // The frame's animation step (animators, then clip players).
  void Step();

  // Registration (components call these from Awake).
  void Add(Animator* animator);
  void Add(Animation* player);

  size_t animatorCount() const { return animators_.size(); }

 private:
  template <class T>
  struct Entry {
    InstanceId id;
    Ref<T> ref;
  };
  template <class T>
  static void Insert(std::vector<Entry<T>>& list, T* c);

  std::map<std::string, AnimationClipPtr> clips_;
  std::map<std::string, RuntimeAnimatorControllerPtr> controllers_;
  std::map<std::string, std::weak_ptr<RuntimeAnimatorController>> runtimeControllers_;
  int64_t nextRuntimeId_ = 1;
  std::vector<std::string> loading_;
  std::vector<Entry<Animator>> animators_;
  std::vector<Entry<Animation>> players_;
  std::vector<Animator*> animatorBatch_;
  std::vector<Animation*> playerBatch_;
};

}  // namespace engine
