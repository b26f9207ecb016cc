/*
 * Builds tweens for UI components by passing a getter, a setter, an end value and a duration to
 * the engine's value tweens. The lambdas hold a raw pointer to the component, so each handle must
 * be tied to it with SetTarget; a tween that outlived its component would write through a dangling
 * pointer.
 */
#include "engine/ui/ui_shortcuts.h"

#include "engine/core/game_object.h"
#include "engine/tween/shortcuts.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace engine {

TweenHandle DOFade(CanvasGroup& group, float endAlpha, float duration) {
  CanvasGroup* g = &group;
  // The lambda arguments select the getter and setter overload, so this does not call itself.
  return DOFade([g] { return g->alpha; }, [g](float a) { g->alpha = a; }, Mathf::Clamp01(endAlpha),
                duration)
      .SetTarget(group);
}

TweenHandle DOFade(Graphic& graphic, float endAlpha, float duration) {
  Graphic* g = &graphic;
  // Writes alpha alone, leaving red, green and blue to other code.
  return DOFade([g] { return g->color.a; }, [g](float a) { g->color.a = a; },
                Mathf::Clamp01(endAlpha), duration)
      .SetTarget(graphic);
}

// Writes all four channels, so it competes with a DOFade running on the same graphic.
TweenHandle DOColor(Graphic& graphic, Color end, float duration) {
  Graphic* g = &graphic;
  return DOColor([g] { return g->color; }, [g](Color c) { g->color = c; }, end, duration)
      .SetTarget(graphic);
}

TweenHandle DOFillAmount(Image& image, float endFill, float duration) {
  Image* img = &image;
  return DOFillAmount([img] { return img->fillAmount; }, [img](float f) { img->fillAmount = f; },
                      Mathf::Clamp01(endFill), duration)
      .SetTarget(image);
}

TweenHandle DOAnchorPos(RectTransform& rect, Vector2 end, float duration) {
  RectTransform* r = &rect;
  return Tweens::To([r] { return r->anchoredPosition(); },
                    [r](Vector2 p) { r->SetAnchoredPosition(p); }, end, duration)
      .SetTarget(rect);
}

TweenHandle DOSizeDelta(RectTransform& rect, Vector2 end, float duration) {
  RectTransform* r = &rect;
  return Tweens::To([r] { return r->sizeDelta(); }, [r](Vector2 s) { r->SetSizeDelta(s); }, end,
                    duration)
      .SetTarget(rect);
}

}  // namespace engine
