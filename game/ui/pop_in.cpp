/*
 * Tweens a panel's scale from zero to full size, or goes straight to the callback, and runs
 * one-shot close actions.
 */
#include "game/ui/pop_in.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/tween/shortcuts.h"
#include "game/screens/player_options.h"

void PopIn(bool animate, const engine::Ref<engine::RectTransform>& panel,
           const std::function<void()>& done) {
  if (!animate) {
    if (done) done();
    return;
  }
  if (!panel) return;
  engine::Transform& t = panel->transform();
  t.SetLocalScale(engine::Vector3::zero());
  engine::DOScale(t, 1.0f, PlayerOptions::TweenSeconds(0.5f))
      .SetEase(engine::Ease::OutBack)
      .SetUpdate(true)
      .SetLink(panel->gameObject())
      .OnComplete([&done] {
        if (done) done();
      });
}

void RunOnce(std::function<void()>& action) {
  if (!action) return;
  // The caller's slot is emptied before the call, so an action that re-enters finds nothing to
  // run.
  std::function<void()> once = std::move(action);
  action = nullptr;
  once();
}
