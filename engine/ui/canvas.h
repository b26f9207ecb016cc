#pragma once
// Canvas: the root of a UI tree (or a nested canvas inside one). Its render mode says
// where the tree lives:
//   ScreenSpaceOverlay  drawn over everything; its world space is screen pixels (origin
//                       bottom-left), so a UI object's world position is its screen point.
//   ScreenSpaceCamera   placed `planeDistance` in front of `worldCamera`, filling its view;
//                       drawn with that camera (without a camera it behaves as an overlay).
//   WorldSpace          an object in the level with its own Transform and rect size (health
//                       bars over characters); events use `worldCamera` or the main camera.
// A root screen-space canvas drives its own rect (the screen size divided by the scale
// factor) and pose; a CanvasScaler on the same object supplies the scale factor.
//
// Canvases draw in order of `sortingOrder` (camera and world canvases first, overlays on
// top; equal orders in hierarchy order). A nested canvas with `overrideSorting` draws as
// its own layer with its own sortingOrder; without it, it is part of its parent's tree.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Camera;
class RectTransform;

enum class RenderMode : int32_t { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

template <class T>
struct EnumNames;
template <>
struct EnumNames<RenderMode> {
  static std::vector<std::pair<std::string, int32_t>> Get();
};

class Canvas final : public Behaviour {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  Ref<Camera> worldCamera;
  float planeDistance = 100;
  int32_t sortingOrder = 0;
  bool overrideSorting = false;

  // Canvas units to screen pixels: the CanvasScaler's value on a root screen-space
  // canvas, the root's value on a nested one, the set value otherwise.
  float scaleFactor() const;
  void SetScaleFactor(float f) { scaleFactor_ = f; }
  bool isRootCanvas() const;
  // The outermost enabled canvas above (or this one).
  Canvas* rootCanvas() const;
  // The render mode that counts: the root's.
  RenderMode EffectiveRenderMode() const;
  // The camera that draws this canvas and turns screen points into its space: nullptr for
  // overlays (and camera canvases without a camera); the main camera for world-space
  // canvases without one.
  Camera* EventCamera() const;
  // The sortingOrder that orders this canvas's layer (its own when root or overriding,
  // else the layer's it belongs to).
  int32_t EffectiveSortingOrder() const;

  RectTransform& rectTransform() const;
  // For a root screen-space canvas: the size of its rect (screen / scale factor).
  Vector2 DrivenSize() const;
  // Places a root screen-space canvas over the screen (or in front of its camera). A
  // canvas that stops being one (switched to world space, or nested) gets back the local
  // pose it had before, so AddComponent<Canvas>() then renderMode = WorldSpace leaves the
  // object where it was.
  void PlaceOnScreen();
  // Places it and lays its tree out now (the UI system does it every frame).
  void Refresh();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  float scaleFactor_ = 1;
  bool driving_ = false;
  Vector3 savedPosition_;
  Quaternion savedRotation_;
  Vector3 savedScale_{1, 1, 1};
};

}  // namespace engine
