/*
 * Places a root screen-space canvas over the screen or in front of its camera, and answers which
 * canvas in a nested tree decides the mode, scale, camera and sorting order. Enabling registers
 * the canvas with the UISystem and refreshes it, which sets the pose first and then updates the
 * rects. Most queries walk up the parents on each call and cache nothing, so reparenting or
 * toggling a canvas counts at once. The driving_ flag and the saved pose let a canvas that stops
 * being screen-space return to where it was.
 */
#include "engine/ui/canvas.h"

#include <cmath>

#include "engine/content/type_registry.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/render/render_components.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/internal/ui_lookup.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine {

std::vector<std::pair<std::string, int32_t>> EnumNames<RenderMode>::Get() {
  return {{"ScreenSpaceOverlay", 0}, {"ScreenSpaceCamera", 1}, {"WorldSpace", 2}};
}

namespace {
// Looks at the component's own enabled flag, not at whether its object is active in the hierarchy.
Canvas* EnabledCanvasOn(const GameObject* go) {
  for (auto& c : go->components())
    if (IsExactly<Canvas>(*c) && c->enabled() && !c->IsDestroyed())
      return static_cast<Canvas*>(c.get());
  return nullptr;
}
}  // namespace

RectTransform& Canvas::rectTransform() const {
  return *UISystem::EnsureRectTransform(gameObject());
}

void Canvas::Awake() { UISystem::EnsureRectTransform(gameObject()); }

void Canvas::OnEnable() {
  UISystem::Get().RegisterCanvas(this);
  Refresh();
}

void Canvas::Refresh() {
  if (isRootCanvas()) PlaceOnScreen();
  rectTransform().ForceUpdateRectTransforms();
}

void Canvas::OnDisable() {
  UISystem::Get().UnregisterCanvas(this);
  if (auto* rt = gameObject().GetComponent<RectTransform>(); rt && rt->driver() == this)
    rt->SetDriver(nullptr);
  driving_ = false;  // the pose stays where the canvas put it
}

void Canvas::OnDestroy() {
  if (auto* rt = gameObject().GetComponent<RectTransform>(); rt && rt->driver() == this)
    rt->SetDriver(nullptr);
}

// Disabled canvases above are passed over, so a nested canvas acts as a root while all those above
// it are disabled.
bool Canvas::isRootCanvas() const {
  for (GameObject* p = gameObject().parentObject(); p; p = p->parentObject())
    if (EnabledCanvasOn(p)) return false;
  return true;
}

Canvas* Canvas::rootCanvas() const {
  Canvas* root = const_cast<Canvas*>(this);
  // The walk doesn't stop at the first match: each canvas found higher up replaces the last, which
  // leaves the outermost.
  for (GameObject* p = gameObject().parentObject(); p; p = p->parentObject())
    if (Canvas* c = EnabledCanvasOn(p)) root = c;
  return root;
}

RenderMode Canvas::EffectiveRenderMode() const { return rootCanvas()->renderMode; }

int32_t Canvas::EffectiveSortingOrder() const {
  if (overrideSorting || isRootCanvas()) return sortingOrder;
  // The nearest canvas above that overrides or is the root decides. With a root at 5, an
  // overriding child at 20 and a plain canvas inside that child, the plain one gets 20.
  for (GameObject* p = gameObject().parentObject(); p; p = p->parentObject())
    if (Canvas* c = EnabledCanvasOn(p))
      if (c->overrideSorting || c->isRootCanvas()) return c->sortingOrder;
  return sortingOrder;
}

float Canvas::scaleFactor() const {
  Canvas* root = rootCanvas();
  // Recurses one level at most, since the root's own rootCanvas() is itself.
  if (root != this) return root->scaleFactor();
  if (renderMode != RenderMode::WorldSpace) {
    if (auto* scaler = FindExact<CanvasScaler>(gameObject()); scaler && scaler->enabled())
      return scaler->ComputeScaleFactor({float(Screen::width()), float(Screen::height())});
  }
  return scaleFactor_ > 0 ? scaleFactor_ : 1.0f;
}

Camera* Canvas::EventCamera() const {
  const Canvas* root = rootCanvas();
  switch (root->renderMode) {
    case RenderMode::ScreenSpaceOverlay:
      return nullptr;
    case RenderMode::ScreenSpaceCamera:
      return root->worldCamera.get();
    case RenderMode::WorldSpace:
      return root->worldCamera ? root->worldCamera.get() : Camera::main();
  }
  return nullptr;
}

Vector2 Canvas::DrivenSize() const {
  float s = scaleFactor();
  return {float(Screen::width()) / s, float(Screen::height()) / s};
}

void Canvas::PlaceOnScreen() {
  RectTransform& rt = rectTransform();
  Transform& t = transform();
  // Gives up control of the rect, and restores the pose only if this canvas had been driving it.
  if (renderMode == RenderMode::WorldSpace || !isRootCanvas()) {
    if (rt.driver() == this) rt.SetDriver(nullptr);
    if (driving_) {
      driving_ = false;
      t.SetLocalScale(savedScale_);
      t.SetLocalRotation(savedRotation_);
      t.SetLocalPosition(savedPosition_);
    }
    return;
  }
  // The pose is saved only on the change to driving. Saving it on every call would overwrite the
  // original with the pose written below.
  if (!driving_) {
    driving_ = true;
    savedPosition_ = t.localPosition();
    savedRotation_ = t.localRotation();
    savedScale_ = t.localScale();
  }
  rt.SetDriver(this);
  const float w = float(Screen::width()), h = float(Screen::height());
  const float s = scaleFactor();
  Vector3 pos{w * 0.5f, h * 0.5f, 0};
  Quaternion rot = Quaternion::identity();
  float unit = s;  // world units per canvas unit
  if (renderMode == RenderMode::ScreenSpaceCamera && worldCamera) {
    const Camera& cam = *worldCamera;
    const Transform& ct = cam.transform();
    float worldHeight = cam.orthographic
                            ? 2 * cam.orthographicSize
                            : 2 * planeDistance * std::tan(cam.fieldOfView * 0.5f * Mathf::Deg2Rad);
    pos = ct.position() + ct.forward() * planeDistance;
    rot = ct.rotation();
    // The canvas is h / s units tall and must span worldHeight. With an orthographicSize of 5, h =
    // 1000 and s = 2, that is 500 units over 10 world units, so unit is 10 * 2 / 1000 = 0.02.
    unit = h > 0 ? worldHeight * s / h : 1.0f;
  }
  Vector3 parentScale = t.parent() ? t.parent()->lossyScale() : Vector3::one();
  // Guards the division below: a parent axis scaled to about zero counts as 1.
  auto safe = [](float v) { return std::fabs(v) > 1e-12f ? v : 1.0f; };
  Vector3 local{unit / safe(parentScale.x), unit / safe(parentScale.y), unit / safe(parentScale.z)};
  // Only real changes are written: a write marks the whole tree's matrices dirty.
  auto near = [](Vector3 a, Vector3 b) {
    // Compares squared lengths, so the tolerance is 1e-4 for targets up to length 1 and grows with
    // them, to 0.1 at length 1000.
    return (a - b).sqrMagnitude() <= 1e-8f * std::fmax(1.0f, b.sqrMagnitude());
  };
  if (!near(t.localScale(), local)) t.SetLocalScale(local);
  // The absolute value is needed because q and -q are the same rotation, with a dot product near
  // -1.
  if (std::fabs(Quaternion::Dot(t.rotation(), rot)) < 1 - 1e-7f) t.SetRotation(rot);
  if (!near(t.position(), pos)) t.SetPosition(pos);
}

ENGINE_REGISTER_COMPONENT(Canvas) {
  t.Field("renderMode", &Canvas::renderMode);
  t.Field("worldCamera", &Canvas::worldCamera);
  t.Field("planeDistance", &Canvas::planeDistance);
  t.Field("sortingOrder", &Canvas::sortingOrder);
  t.Field("overrideSorting", &Canvas::overrideSorting);
}

}  // namespace engine
