#pragma once
// Tween shortcuts for UI components, on top of the engine's value tweens. Each tween
// targets its component: destroying the component (or its object) kills the tween, and
// Tweens::Kill(component) finds it. Usual tween defaults (OutQuad, game clock).
//
//   DOFade(*group, 0, 0.5f).OnComplete([this] { popup->SetActive(false); });
//   DOFillAmount(*bar, hp / maxHp, 0.3f).SetEase(Ease::Linear);

#include "engine/core/math.h"
#include "engine/tween/tween_handle.h"

namespace engine {

class CanvasGroup;
class Graphic;
class Image;
class RectTransform;

// CanvasGroup alpha to `endAlpha` (0..1).
TweenHandle DOFade(CanvasGroup& group, float endAlpha, float duration);
// A graphic's colour alpha.
TweenHandle DOFade(Graphic& graphic, float endAlpha, float duration);
TweenHandle DOColor(Graphic& graphic, Color end, float duration);
// An image's fill amount to `endFill` (clamped to 0..1).
TweenHandle DOFillAmount(Image& image, float endFill, float duration);
TweenHandle DOAnchorPos(RectTransform& rect, Vector2 end, float duration);
TweenHandle DOSizeDelta(RectTransform& rect, Vector2 end, float duration);

}  // namespace engine
