#pragma once
// CanvasGroup: fades and gates a whole UI subtree.
//   alpha           multiplies the alpha of every graphic below (0 draws nothing)
//   interactable    false: selectables below (buttons, sliders, toggles, input fields) do
//                   not react, though they still catch the pointer
//   blocksRaycasts  false: graphics below are invisible to UI ray casts, so the pointer
//                   goes through to whatever lies beneath
//   ignoreParentGroups  start afresh instead of combining with the groups above
// Values combine down the hierarchy (alphas multiply, flags AND).

#include "engine/core/component.h"

namespace engine {

class CanvasGroup final : public Behaviour {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  // The combined values for an object: every enabled group from it up to the first one
  // that ignores its parents.
  static float CombinedAlpha(const GameObject& go);
  static bool AllowsInteraction(const GameObject& go);
  static bool AllowsRaycasts(const GameObject& go);
};

}  // namespace engine
