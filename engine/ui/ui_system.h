#pragma once
// UISystem: the UI of one runtime. It knows the enabled canvases, lays them out, routes
// pointer events, feeds typed text to the focused input field, answers UI ray casts and
// gives the renderer the frame's draw list.
//
// The first UI component made in a runtime makes it the owner of the frame's UI step, which
// runs in the input phase right after the pointer state is updated (layout, then pointer
// events, then text entry). `Click` is the input script's "click this object". Everything
// except drawing works without GL.

#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/pointer_event_data.h"

namespace engine {

class Canvas;
class EventSystem;
class GameObject;
class InputField;
class RectTransform;
struct UIFrame;
class PointerInput;

class UISystem {
 public:
  UISystem();
  ~UISystem();
  UISystem(const UISystem&) = delete;
  UISystem& operator=(const UISystem&) = delete;

  // The current runtime's UI (it takes the frame's UI step on first use).
  static UISystem& Get();
  // The current runtime's UI if a UI component made one, else nullptr.
  static UISystem* Find();
  // The object's RectTransform, added when missing.
  static RectTransform* EnsureRectTransform(GameObject& go);

  // The frame's UI step.
  void Tick();
  // Lays out every root canvas: places screen-space ones on the screen and their trees in
  // their rects.
  void LayoutAll();
  // Lays out (unless the caller just did), then flattens every canvas into layers in draw
  // order.
  const UIFrame& BuildFrame(bool layoutFirst = true);
  // Every graphic that catches the pointer at `screenPoint`, topmost first.
  void RaycastAll(Vector2 screenPoint, std::vector<RaycastResult>& results,
                  bool layoutFirst = true);
  // Down, up and click on `go` as if tapped at its centre (input scripts, tools).
  void Click(GameObject& go);

  // The pointer's event data (position, press, drag...).
  PointerEventData& pointer();
  // Pixels the pointer must move while pressed before a drag starts.
  int dragThreshold() const;

  // The input field taking typed text, if any.
  InputField* focusedInput() const { return focused_.get(); }
  void SetFocusedInput(InputField* field);

  // Registration (the components call these).
  void RegisterCanvas(Canvas* canvas);
  void UnregisterCanvas(Canvas* canvas);
  void RegisterEventSystem(EventSystem* es);
  void UnregisterEventSystem(EventSystem* es);
  // EventSystem components seen (alive) and enabled; with some alive and none enabled,
  // pointer routing pauses.
  const std::vector<Ref<EventSystem>>& eventSystems() const { return eventSystems_; }
  bool routingEnabled() const;

 private:
  void CollectRoots(std::vector<Canvas*>& roots);
  std::vector<Ref<Canvas>> canvases_;
  std::vector<Ref<EventSystem>> eventSystems_;
  std::unique_ptr<UIFrame> frame_;
  std::unique_ptr<PointerInput> input_;
  Ref<InputField> focused_;
  bool installed_ = false;
};

}  // namespace engine
