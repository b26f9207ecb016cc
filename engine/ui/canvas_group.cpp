/*
 * Combines the CanvasGroup settings that apply to an object by walking from it up through its
 * parents. The three queries share one walk and differ only in how they fold the values: alphas
 * multiply and flags AND. With no group on the way, the result is alpha 1 and both flags true.
 */
#include "engine/ui/canvas_group.h"

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/ui/internal/ui_lookup.h"

namespace engine {

namespace {
template <class Fn>
void ForEachGroup(const GameObject& go, Fn&& fn) {
  for (const GameObject* g = &go; g; g = g->parentObject()) {
    for (auto& c : g->components()) {
      if (!IsExactly<CanvasGroup>(*c)) continue;
      auto* group = static_cast<CanvasGroup*>(c.get());
      if (!group->enabled() || group->IsDestroyed()) continue;
      fn(*group);
      // Tested after fn, so the ignoring group itself still counts. Alpha 0.5 under an ignoring
      // group of 0.8 gives 0.4, whatever lies above.
      if (group->ignoreParentGroups) return;
    }
  }
}
}  // namespace

float CanvasGroup::CombinedAlpha(const GameObject& go) {
  float a = 1;
  ForEachGroup(go, [&](CanvasGroup& g) { a *= Mathf::Clamp01(g.alpha); });
  return a;
}

bool CanvasGroup::AllowsInteraction(const GameObject& go) {
  bool ok = true;
  ForEachGroup(go, [&](CanvasGroup& g) { ok = ok && g.interactable; });
  return ok;
}

bool CanvasGroup::AllowsRaycasts(const GameObject& go) {
  bool ok = true;
  ForEachGroup(go, [&](CanvasGroup& g) { ok = ok && g.blocksRaycasts; });
  return ok;
}

ENGINE_REGISTER_COMPONENT(CanvasGroup) {
  t.Field("alpha", &CanvasGroup::alpha);
  t.Field("interactable", &CanvasGroup::interactable);
  t.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
  t.Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

}  // namespace engine
