/*
 * Swaps clips by the original clip's name on top of a wrapped controller, which may itself be an
 * override set. Set edits the table of names, ResolveClip consults it after asking the wrapped
 * controller, and each edit that has an effect raises the revision so that animators rebind.
 */
#include "engine/anim/animator_override_controller.h"

#include <algorithm>

#include "engine/core/log.h"

namespace engine {

namespace {
// The graph's own clips (before any swap), without repeats, in state order.
std::vector<AnimationClipPtr> OriginalClips(const AnimatorController* g) {
  std::vector<AnimationClipPtr> out;
  if (!g) return out;
  // Clips are compared by pointer, so two different clips that share a name are both listed.
  for (auto& layer : g->layers())
    for (auto& st : layer.states)
      if (st.clip && std::find(out.begin(), out.end(), st.clip) == out.end())
        out.push_back(st.clip);
  return out;
}
}  // namespace

AnimatorOverrideController::AnimatorOverrideController() = default;

AnimatorOverrideController::AnimatorOverrideController(RuntimeAnimatorControllerPtr controller) {
  SetRuntimeAnimatorController(std::move(controller));
}

bool AnimatorOverrideController::SetRuntimeAnimatorController(
    RuntimeAnimatorControllerPtr controller) {
  // Walk the chain without recursion: it may be as long as a mistake makes it.
  int depth = 1;
  // Depth starts at 1 for this set: 31 wrapped sets give 32 and pass, a 32nd gives 33 and is
  // refused.
  for (auto* c = dynamic_cast<const AnimatorOverrideController*>(controller.get()); c;
       c = dynamic_cast<const AnimatorOverrideController*>(c->base_.get())) {
    if (c == this) {
      Log::Error("AnimatorOverrideController '" + name_ + "': cannot wrap '" + controller->name() +
                 "', which contains this set");
      return false;
    }
    if (++depth > kMaxNesting) {
      Log::Error("AnimatorOverrideController '" + name_ + "': wrapping '" + controller->name() +
                 "' would nest override sets more than " + std::to_string(kMaxNesting) +
                 " deep; keeping the controller it had");
      return false;
    }
  }
  base_ = std::move(controller);
  // Derived only while the name is empty, so wrapping another controller later keeps the earlier
  // name.
  if (base_ && name_.empty()) name_ = base_->name() + " (override)";
  ++revision_;
  return true;
}

void AnimatorOverrideController::Set(const std::string& originalClipName,
                                     AnimationClipPtr replacement) {
  auto it = overrides_.find(originalClipName);
  // An empty replacement removes the entry. Edits that change nothing return before the revision
  // is raised, which spares a rebind.
  if (!replacement) {
    if (it == overrides_.end()) return;
    overrides_.erase(it);
  } else {
    if (it != overrides_.end() && it->second == replacement) return;
    overrides_[originalClipName] = std::move(replacement);
  }
  ++revision_;
}

AnimationClipPtr AnimatorOverrideController::Get(const std::string& originalClipName) const {
  auto it = overrides_.find(originalClipName);
  return it == overrides_.end() ? nullptr : it->second;
}

AnimationClipPtr AnimatorOverrideController::ResolveClip(const AnimationClipPtr& original) const {
  // This set wins over the inner one, and both look up the original's name. If the inner set maps
  // idle to A and this one maps idle to B, B plays; an entry here under A's name does not catch
  // idle.
  AnimationClipPtr inner = base_ ? base_->ResolveClip(original) : original;
  if (!original) return inner;
  auto it = overrides_.find(original->name());
  return it == overrides_.end() ? inner : it->second;
}

uint64_t AnimatorOverrideController::revision() const {
  // Adding the wrapped revision lets an edit to an inner set show through this one.
  return revision_ + (base_ ? base_->revision() : 0);
}

std::vector<std::pair<AnimationClipPtr, AnimationClipPtr>>
AnimatorOverrideController::GetOverrides() const {
  std::vector<std::pair<AnimationClipPtr, AnimationClipPtr>> out;
  // Get reads this set's own table, so a swap made by an inner set appears here as empty.
  for (auto& clip : OriginalClips(graph())) out.emplace_back(clip, Get(clip->name()));
  return out;
}

void AnimatorOverrideController::ApplyOverrides(
    const std::vector<std::pair<AnimationClipPtr, AnimationClipPtr>>& overrides) {
  for (auto& [original, replacement] : overrides)
    if (original) Set(original->name(), replacement);
}

int AnimatorOverrideController::overridesCount() const {
  return int(OriginalClips(graph()).size());
}

}  // namespace engine
