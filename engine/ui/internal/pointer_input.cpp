/*
 * Turns the state of one pointer into calls on UI event handlers. Process runs the frame: it ray
 * casts, then passes the topmost hit to Press, Drag and Release, which share the one
 * PointerEventData that handlers receive and may change. pressed_ stays set from Press to Release,
 * across frames, so that a press is ended even when no release was reported. Click works apart
 * from this, on event data of its own.
 */
#include "engine/ui/internal/pointer_input.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/render_components.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/event_system.h"
#include "engine/ui/execute_events.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {
// Measured from press to press: a gap of exactly this length already starts a new count.
constexpr float kDoubleClickSeconds = 0.3f;

// Nearest ancestor shared by both, where an object counts as its own ancestor; nullptr when they
// are in separate trees.
GameObject* CommonRoot(GameObject* a, GameObject* b) {
  for (GameObject* x = a; x; x = x->parentObject())
    for (GameObject* y = b; y; y = y->parentObject())
      if (x == y) return x;
  return nullptr;
}
}  // namespace

// Only the branches below the common ancestor change. Going from Panel/A to Panel/B exits A and
// enters B, while Panel, still hovered, gets neither call.
void PointerInput::EnterExit(GameObject* newEnter) {
  GameObject* old = data.pointerEnter.get();
  if (!newEnter || !old) {
    // Everything hovered is left.
    auto hovered = data.hovered;
    // The loop runs over a copy and the member is emptied first, so a handler that changes
    // data.hovered cannot disturb the iteration.
    data.hovered.clear();
    for (auto& h : hovered)
      ExecuteEvents::Execute<IPointerExitHandler>(
          h.get(), [&](IPointerExitHandler& x) { x.OnPointerExit(data); });
    data.pointerEnter = nullptr;
    if (!newEnter) return;
    // With no old object there is no common ancestor, so the enter loop below climbs to the root.
    old = nullptr;
  }
  if (old == newEnter) return;
  GameObject* common = CommonRoot(old, newEnter);
  for (GameObject* t = old; t && t != common; t = t->parentObject()) {
    ExecuteEvents::Execute<IPointerExitHandler>(
        t, [&](IPointerExitHandler& x) { x.OnPointerExit(data); });
    // Empty references are dropped along with the object just left.
    std::erase_if(data.hovered, [t](const Ref<GameObject>& r) { return !r || r.get() == t; });
  }
  data.pointerEnter = newEnter;
  for (GameObject* t = newEnter; t && t != common; t = t->parentObject()) {
    ExecuteEvents::Execute<IPointerEnterHandler>(
        t, [&](IPointerEnterHandler& x) { x.OnPointerEnter(data); });
    // Parents are recorded whether or not they have an enter handler, so a full exit later reaches
    // the entire chain.
    data.hovered.emplace_back(t);
  }
}

void PointerInput::Press(UISystem& ui, GameObject* current) {
  data.eligibleForClick = true;
  // Process calls Drag in this same frame; a zero delta keeps it from starting a drag.
  data.delta = {};
  data.dragging = false;
  // Must be set before the down handler runs, or it would undo a handler's choice to skip the
  // threshold.
  data.useDragThreshold = true;
  data.pressPosition = data.position;
  data.pointerPressRaycast = data.pointerCurrentRaycast;

  // A press outside the field being edited ends the edit.
  if (InputField* field = ui.focusedInput())
    if (!current || !current->transform().IsChildOf(field->transform()))
      field->DeactivateInputField();

  EnterExit(current);
  GameObject* pressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(
      current, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
  // Nobody took the down, so the object that would take the click counts as pressed, and Release
  // can match against it.
  if (!pressed) pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(current);

  const float now = Time::unscaledTime();
  // Compares with the previous press, so lastPress and clickTime may only be updated afterwards.
  // Presses on one object at 1.0, 1.2 and 1.6 s count 1, 2, 1.
  if (pressed && pressed == data.lastPress.get() && now - data.clickTime < kDoubleClickSeconds)
    ++data.clickCount;
  else
    data.clickCount = 1;
  data.clickTime = now;
  data.pointerPress = pressed;
  data.rawPointerPress = current;
  data.lastPress = pressed;
  // Looked up separately from the press, so the press and the drag can belong to different
  // objects.
  data.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(current);
  if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(pressed);
  pressed_ = true;
}

void PointerInput::Drag(UISystem& ui) {
  GameObject* drag = data.pointerDrag.get();
  if (!drag || !data.IsPointerMoving()) return;
  if (!data.dragging) {
    const float threshold = float(ui.dragThreshold());
    // Distance from the press point, not this frame's step, compared squared to avoid a root. With
    // a threshold of 10, an offset of (6, 8) gives 36 + 64 = 100 and starts the drag.
    bool start = !data.useDragThreshold ||
                 (data.position - data.pressPosition).sqrMagnitude() >= threshold * threshold;
    if (!start) return;
    ExecuteEvents::Execute<IBeginDragHandler>(drag,
                                              [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
    // Set after the call, so OnBeginDrag still sees dragging as false.
    data.dragging = true;
  }
  // The drag takes the press from another object: it gets its up, and will not click.
  if (GameObject* press = data.pointerPress.get(); press && press != drag) {
    ExecuteEvents::Execute<IPointerUpHandler>(press,
                                              [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    data.eligibleForClick = false;
    // Clearing the press makes this block run once per drag and leaves Release no object to click.
    data.pointerPress = nullptr;
    data.rawPointerPress = nullptr;
  }
  // Read again instead of reusing `drag`: the handlers called above get data and may have changed
  // pointerDrag.
  if (GameObject* d = data.pointerDrag.get())
    ExecuteEvents::Execute<IDragHandler>(d, [&](IDragHandler& h) { h.OnDrag(data); });
}

void PointerInput::Release(GameObject* current) {
  if (pressed_) {
    GameObject* press = data.pointerPress.get();
    ExecuteEvents::Execute<IPointerUpHandler>(press,
                                              [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    // Resolved from the object now under the pointer, so lifting over another child of the same
    // button still clicks it.
    GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(current);
    if (press && press == clickHandler && data.eligibleForClick)
      ExecuteEvents::Execute<IPointerClickHandler>(
          press, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    // A press that never became a drag gets no end-drag call.
    if (GameObject* drag = data.pointerDrag.get(); drag && data.dragging)
      ExecuteEvents::Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
  }
  // Reset only after the handlers have seen the final state. lastPress and clickTime are kept for
  // counting the next click.
  data.eligibleForClick = false;
  data.pointerPress = nullptr;
  data.rawPointerPress = nullptr;
  data.pointerDrag = nullptr;
  data.dragging = false;
  pressed_ = false;
  // The finger is lifted: nothing is under it any more.
  EnterExit(nullptr);
}

void PointerInput::Process(UISystem& ui) {
  const InputState& in = Input::State();
  // An idle pointer costs no ray cast. An open press still goes on, so the last line can end it.
  if (!in.pointerDown && !in.pointerUp && !in.pointerHeld && !pressed_) return;
  data.position = in.pointerPosition;
  data.delta = in.pointerDelta;
  ui.RaycastAll(data.position, hits_, false);  // the UI step laid out just before
  data.pointerCurrentRaycast = hits_.empty() ? RaycastResult{} : hits_.front();
  GameObject* current = data.pointerCurrentRaycast.gameObject.get();

  if (in.pointerDown) {
    // A release we never saw (the routing was paused) ends the old press first.
    if (pressed_) Release(current);
    Press(ui, current);
  }
  if (pressed_) {
    EnterExit(current);
    Drag(ui);
  }
  // The second condition covers a pointer that is no longer held without an up being reported. A
  // down and an up in one frame run Press and Release in the same call.
  if (in.pointerUp || (!in.pointerHeld && pressed_)) Release(current);
}

// Sends down, up and click only: no enter, exit, drag or selection, and `data` with its click
// count is left alone.
void PointerInput::Click(GameObject& go) {
  if (!go.activeInHierarchy()) {
    Log::Warning("UI: click on '" + go.HierarchyPath() + "' ignored: the object is inactive");
    return;
  }
  PointerEventData ev;
  if (auto* rt = go.GetComponent<RectTransform>()) {
    Vector3 corners[4];
    rt->GetWorldCorners(corners);
    // Corners 0 and 2 are opposite each other, so their midpoint is the centre even for a rotated
    // rect.
    Vector3 centre = (corners[0] + corners[2]) * 0.5f;
    const Camera* cam = nullptr;
    for (GameObject* g = &go; g; g = g->parentObject())
      if (auto* c = g->GetComponent<Canvas>()) {
        // The nearest canvas wins, starting at the object itself; without one the camera stays
        // null.
        cam = c->EventCamera();
        break;
      }
    ev.position = RectTransformUtility::WorldToScreenPoint(cam, centre);
  }
  ev.pressPosition = ev.position;
  ev.eligibleForClick = true;
  ev.clickCount = 1;
  ev.clickTime = Time::unscaledTime();
  ev.rawPointerPress = &go;
  GameObject* pressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(
      &go, [&](IPointerDownHandler& h) { h.OnPointerDown(ev); });
  if (!pressed) pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(&go);
  ev.pointerPress = pressed;
  if (!pressed) {
    Log::Warning("UI: click on '" + go.HierarchyPath() + "' reached no click handler");
    return;
  }
  ExecuteEvents::Execute<IPointerUpHandler>(pressed,
                                            [&](IPointerUpHandler& h) { h.OnPointerUp(ev); });
  // Same rule as in Release: if a child took the down but its parent handles clicks, the two
  // differ and no click is sent.
  if (ExecuteEvents::GetEventHandler<IPointerClickHandler>(&go) == pressed)
    ExecuteEvents::Execute<IPointerClickHandler>(
        pressed, [&](IPointerClickHandler& h) { h.OnPointerClick(ev); });
}

}  // namespace engine
