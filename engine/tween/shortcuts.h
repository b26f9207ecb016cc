#pragma once
// Tween shortcuts for transforms and for generic values (fades, fill amounts, colours).
// Transform shortcuts target the transform and are linked to its game object: destroying
// the object kills the tween (it never writes to a destroyed transform), and
// Tweens::Kill(transform) or Tweens::Kill(gameObject) finds it. Every shortcut returns a
// TweenHandle with the usual defaults (OutQuad, one loop, auto-kill) unless noted.

#include <functional>

#include "engine/core/math.h"
#include "engine/tween/tween_handle.h"

namespace engine {

class Transform;

// Position (world or local) to `end`.
TweenHandle DOMove(Transform& t, Vector3 end, float duration);
TweenHandle DOLocalMove(Transform& t, Vector3 end, float duration);
// One coordinate; the others are left to whoever else moves the object.
TweenHandle DOMoveX(Transform& t, float end, float duration);
TweenHandle DOMoveY(Transform& t, float end, float duration);
TweenHandle DOMoveZ(Transform& t, float end, float duration);
TweenHandle DOLocalMoveX(Transform& t, float end, float duration);
TweenHandle DOLocalMoveY(Transform& t, float end, float duration);
TweenHandle DOLocalMoveZ(Transform& t, float end, float duration);

// Rotation to the given Euler angles (degrees) or quaternion, the shortest way round.
TweenHandle DORotate(Transform& t, Vector3 endEuler, float duration);
TweenHandle DORotateQuaternion(Transform& t, Quaternion end, float duration);
TweenHandle DOLocalRotate(Transform& t, Vector3 endEuler, float duration);
TweenHandle DOLocalRotateQuaternion(Transform& t, Quaternion end, float duration);
// Turns to face `worldPoint` (the direction is taken when the tween is made).
TweenHandle DOLookAt(Transform& t, Vector3 worldPoint, float duration, Vector3 up = Vector3::up());

// Local scale to `end` (a float scales all three axes alike).
TweenHandle DOScale(Transform& t, Vector3 end, float duration);
TweenHandle DOScale(Transform& t, float end, float duration);
// Shakes the local scale by `punch` and back: `vibrato` swings, each one `elasticity`
// times as far on the way back (0..1). Ends exactly on the scale it started from.
// Linear ease (the swing shape is built in).
TweenHandle DOPunchScale(Transform& t, Vector3 punch, float duration, int vibrato = 10,
                         float elasticity = 1);

// Generic helpers for alpha, fill amount and colour: the UI layer wraps them for its own
// components (link them with SetLink / SetTarget).
TweenHandle DOFade(std::function<float()> get, std::function<void(float)> set, float endAlpha,
                   float duration);
TweenHandle DOFillAmount(std::function<float()> get, std::function<void(float)> set, float endFill,
                         float duration);
TweenHandle DOColor(std::function<Color()> get, std::function<void(Color)> set, Color end,
                    float duration);

}  // namespace engine
