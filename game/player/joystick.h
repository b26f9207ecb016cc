#pragma once
// The on-screen stick. A Joystick turns a finger on its base into `input`: the finger's
// offset from the base's centre divided by the base's radius, clamped to length 1, with a
// dead zone and an optional axis restriction; the handle follows the finger within
// `handleRange` of the radius. FloatingJoystick (the one the game plays with) hides its
// base until the finger goes down and then shows it under the finger; its first touch in a
// level is also the tap that starts the level ("CLICK_TO_PLAY"). FixedJoystick keeps its
// base where the scene placed it.
//
// Under the player's "LeftHanded" option, what sits on one side by default moves to the
// other when the stick starts: the drag hint always, and the fixed base (the floating
// base simply follows the finger, wherever it lands).
//
// The joystick's own rectangle is the touch area (the Main scene stretches it over the
// screen); `background` is the base and `handle` the knob inside it, both centre-anchored.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/type_registry.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/rect_transform.h"

namespace engine {
class Camera;
}

enum class AxisOptions : int32_t { Both = 0, Horizontal = 1, Vertical = 2 };

template <>
struct engine::EnumNames<AxisOptions> {
  static std::vector<std::pair<std::string, int32_t>> Get() {
    return {{"Both", 0}, {"Horizontal", 1}, {"Vertical", 2}};
  }
};

class Joystick : public engine::Behaviour,
                 public engine::IPointerDownHandler,
                 public engine::IDragHandler,
                 public engine::IPointerUpHandler {
 public:
  float handleRange = 1;
  float deadZone = 0;
  AxisOptions axisOptions = AxisOptions::Both;
  bool snapX = false;
  bool snapY = false;
  engine::Ref<engine::RectTransform> background;
  engine::Ref<engine::RectTransform> background1;
  engine::Ref<engine::RectTransform> handle;
  // The drag-to-play hint; the first touch hides it.
  engine::Ref<engine::GameObject> drag;

  // Found on the first frame.
  engine::Ref<engine::RectTransform> baseRect;
  engine::Ref<engine::Canvas> canvas;
  engine::Camera* cam = nullptr;
  engine::Vector2 input;

  float Horizontal() const;
  float Vertical() const;
  engine::Vector2 Direction() const { return {Horizontal(), Vertical()}; }

  // One axis value snapped to -1, 0 or 1 (x: `vertical` false); see the .cpp.
  static float SnapFloat(engine::Vector2 input, float value, AxisOptions options, bool vertical);

  // Hides the base.
  virtual void ResetJoystick();
  // Mirrors a rectangle across its parent's vertical centre line (anchors, pivot and
  // offset), so a left-handed layout is the right-handed one seen in a mirror.
  static void MirrorHorizontally(engine::RectTransform& rect);

  void Start() override;
  void OnPointerDown(engine::PointerEventData& eventData) override;
  void OnDrag(engine::PointerEventData& eventData) override;
  void OnPointerUp(engine::PointerEventData& eventData) override;

 protected:
  // The screen point in the base rectangle's anchored coordinates (zero when the point
  // misses its plane).
  engine::Vector2 ScreenPointToAnchoredPosition(engine::Vector2 screenPosition) const;
  // Finds the canvas and centres the handle; under "LeftHanded" mirrors the hint and, when
  // `mirrorBase`, the base.
  void SetUpBase(bool mirrorBase);
};

class FloatingJoystick : public Joystick {
 public:
  bool firstClick = false;

  void Start() override;
  // Without a touch screen: the first arrow, WASD or stick push also starts the level.
  void Update() override;
  void OnPointerDown(engine::PointerEventData& eventData) override;
  void OnPointerUp(engine::PointerEventData& eventData) override;

 private:
  void FirstClick();
};

class FixedJoystick : public Joystick {};
