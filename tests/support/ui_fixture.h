#pragma once
// Shared by the UI tests: a fresh quiet runtime on the 1080 x 1920 reference screen,
// builders for canvases and rects, pointer gestures that go through the real frame
// (queued input, then the frame's input phase), and a component that records every
// pointer event it receives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/test_runtime.h"

namespace engine::uitest {

// Records "name:event" into a shared log for every pointer event.
class PointerRecorder : public Behaviour,
                        public IPointerDownHandler,
                        public IPointerUpHandler,
                        public IPointerClickHandler,
                        public IPointerEnterHandler,
                        public IPointerExitHandler,
                        public IBeginDragHandler,
                        public IDragHandler,
                        public IEndDragHandler {
 public:
  std::vector<std::string>* log = nullptr;
  std::string tag;
  PointerEventData last;

  void OnPointerDown(PointerEventData& e) override { Note("down", e); }
  void OnPointerUp(PointerEventData& e) override { Note("up", e); }
  void OnPointerClick(PointerEventData& e) override { Note("click", e); }
  void OnPointerEnter(PointerEventData& e) override { Note("enter", e); }
  void OnPointerExit(PointerEventData& e) override { Note("exit", e); }
  void OnBeginDrag(PointerEventData& e) override { Note("begin", e); }
  void OnDrag(PointerEventData& e) override { Note("drag", e); }
  void OnEndDrag(PointerEventData& e) override { Note("end", e); }

 private:
  void Note(const char* what, PointerEventData& e) {
    last = e;
    if (log) log->push_back(tag + ":" + what);
  }
};

class UIFixture : public ::testing::Test {
 protected:
  UIFixture() { Screen::SetSize(1080, 1920); }

  // A root overlay canvas scaled for the 1080 x 1920 reference.
  Canvas* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
    GameObject* go = GameObject::Create(name);
    Canvas* c = go->AddComponent<Canvas>();
    go->AddComponent<CanvasScaler>();
    c->sortingOrder = sortingOrder;
    return c;
  }

  RectTransform* MakeRect(const std::string& name, GameObject* parent, Vector2 anchorMin,
                          Vector2 anchorMax, Vector2 pivot, Vector2 sizeDelta,
                          Vector2 anchoredPosition) {
    GameObject* go = GameObject::Create(name, parent ? &parent->transform() : nullptr);
    RectTransform* rt = go->AddComponent<RectTransform>();
    rt->SetAnchorMin(anchorMin);
    rt->SetAnchorMax(anchorMax);
    rt->SetPivot(pivot);
    rt->SetSizeDelta(sizeDelta);
    rt->SetAnchoredPosition(anchoredPosition);
    return rt;
  }

  // A rect at (x, y, w, h) from the parent's lower-left corner.
  RectTransform* MakeBox(const std::string& name, GameObject* parent, Rect r) {
    return MakeRect(name, parent, {0, 0}, {0, 0}, {0, 0}, r.size(), r.position());
  }

  Image* MakeImage(const std::string& name, GameObject* parent, Rect r,
                   Color color = Color::white()) {
    Image* img = MakeBox(name, parent, r)->gameObject().AddComponent<Image>();
    img->color = color;
    return img;
  }

  PointerRecorder* Record(GameObject& go, const std::string& tag) {
    auto* r = go.AddComponent<PointerRecorder>();
    r->log = &events;
    r->tag = tag;
    return r;
  }

  void Send(InputEvent::Type type, Vector2 p) {
    InputEvent e;
    e.type = type;
    e.position = p;
    Input::State().Queue(e);
  }
  void Down(Vector2 p) {
    Send(InputEvent::Type::PointerDown, p);
    rt.Frame();
  }
  void Move(Vector2 p) {
    Send(InputEvent::Type::PointerMove, p);
    rt.Frame();
  }
  void Up(Vector2 p) {
    Send(InputEvent::Type::PointerUp, p);
    rt.Frame();
  }
  void Tap(Vector2 p) {
    Down(p);
    Up(p);
  }

  Runtime rt{testing_support::QuietOptions()};
  std::vector<std::string> events;
};

}  // namespace engine::uitest
