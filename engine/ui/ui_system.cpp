/*
 * Turns the registered canvases into one ordered draw list and answers pointer queries from that
 * same list, so what is drawn on top is also hit first. Root canvases are collected in hierarchy
 * order and laid out, then a builder walks each tree and appends elements to a shared array, with
 * each layer owning a contiguous range of it. Layers are sorted afterwards, while the elements
 * stay where they were written. The frame step runs layout, pointer routing and text entry in that
 * order, because routing needs current rects and text entry needs the current focus.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/input/text_input.h"
#include "engine/render/render_components.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/internal/pointer_input.h"
#include "engine/ui/internal/ui_frame.h"
#include "engine/ui/internal/ui_lookup.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/sprite_mask.h"
#include "engine/ui/text.h"

namespace engine {

UISystem::UISystem()
    : frame_(std::make_unique<UIFrame>()), input_(std::make_unique<PointerInput>()) {}
// Globals are destroyed while their runtime is still the current one.
UISystem::~UISystem() {
  // The installed step captured a reference to this object, so it has to be released before the
  // object is gone.
  if (installed_)
    if (Runtime* rt = Runtime::CurrentOrNull()) rt->ReleaseFrameStep(FrameStep::UI);
}

UISystem& UISystem::Get() {
  Runtime& rt = Runtime::Current();
  UISystem& ui = rt.Global<UISystem>();
  if (!ui.installed_) {
    // The flag keeps later calls from taking the step a second time.
    ui.installed_ = true;
    rt.TakeFrameStep(FrameStep::UI, "UISystem", [&ui] { ui.Tick(); });
  }
  return ui;
}

UISystem* UISystem::Find() { return Runtime::Current().FindGlobal<UISystem>(); }

RectTransform* UISystem::EnsureRectTransform(GameObject& go) {
  if (auto* rt = FindExact<RectTransform>(go)) return rt;
  return go.AddComponent<RectTransform>();
}

PointerEventData& UISystem::pointer() { return input_->data; }

// A negative threshold counts as 0; with no current EventSystem the threshold is 10 pixels.
int UISystem::dragThreshold() const {
  if (EventSystem* es = EventSystem::current()) return std::max(0, es->pixelDragThreshold);
  return 10;
}

void UISystem::SetFocusedInput(InputField* field) { focused_ = field; }

// Duplicates are ignored, since a canvas listed twice would be collected and drawn twice.
void UISystem::RegisterCanvas(Canvas* canvas) {
  for (auto& c : canvases_)
    if (c.get() == canvas) return;
  canvases_.emplace_back(canvas);
}

// Also drops references whose canvas has already been destroyed.
void UISystem::UnregisterCanvas(Canvas* canvas) {
  std::erase_if(canvases_, [canvas](const Ref<Canvas>& c) { return !c || c.get() == canvas; });
}

void UISystem::RegisterEventSystem(EventSystem* es) {
  for (auto& e : eventSystems_)
    if (e.get() == es) return;
  eventSystems_.emplace_back(es);
}

void UISystem::UnregisterEventSystem(EventSystem* es) {
  std::erase_if(eventSystems_, [es](const Ref<EventSystem>& e) { return !e || e.get() == es; });
}

// An empty list, or one holding just dead or dying systems, leaves routing on. Two live but
// disabled systems turn it off, and enabling either one turns it on again.
bool UISystem::routingEnabled() const {
  bool any = false;
  for (auto& e : eventSystems_) {
    EventSystem* es = e.get();
    if (!es || es->IsDestroyPending()) continue;
    any = true;
    if (es->isActiveAndEnabled()) return true;
  }
  return !any;
}

void UISystem::Tick() {
  LayoutAll();
  if (routingEnabled()) input_->Process(*this);
  TextInput::State().BeginFrame();
  // Focus is read after routing, so a change made by this frame's pointer events takes effect in
  // the same tick. A focused field that has been disabled is deactivated instead of being fed
  // text.
  if (InputField* field = focused_.get()) {
    if (field->isActiveAndEnabled())
      field->ProcessTextInput();
    else
      field->DeactivateInputField();
  }
}

namespace {

// Hierarchy order of an object: scene, then sibling indices from the root down.
std::vector<int> HierarchyKey(const GameObject& go) {
  // An object with sibling index 2 under a root with index 1 in scene 0 pushes 2, 1, 0, which is
  // reversed to {0, 1, 2}. Vectors compare lexicographically, so its parent {0, 1} sorts before
  // it. An object whose scene is not among the loaded ones gets scene index 0.
  std::vector<int> key;
  for (const GameObject* g = &go; g; g = g->parentObject())
    key.push_back(g->transform().GetSiblingIndex());
  int sceneIndex = 0;
  if (Scene* s = go.scene()) {
    auto scenes = Runtime::Current().scenes().LoadedScenes();
    for (size_t i = 0; i < scenes.size(); ++i)
      if (scenes[i] == s) sceneIndex = int(i);
  }
  key.push_back(sceneIndex);
  std::reverse(key.begin(), key.end());
  return key;
}

}  // namespace

void UISystem::CollectRoots(std::vector<Canvas*>& roots) {
  // Dead references go first, because the loop below dereferences each entry without a check.
  std::erase_if(canvases_, [](const Ref<Canvas>& c) { return !c; });
  std::vector<std::pair<std::vector<int>, Canvas*>> keyed;
  for (auto& ref : canvases_) {
    Canvas* c = ref.get();
    if (!c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
    keyed.emplace_back(HierarchyKey(c->gameObject()), c);
  }
  // Keys are computed once per canvas, not in the comparator; canvases with equal keys keep their
  // registration order.
  std::stable_sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) { return a.first < b.first; });
  roots.clear();
  for (auto& k : keyed) roots.push_back(k.second);
}

void UISystem::LayoutAll() {
  std::vector<Canvas*> roots;
  CollectRoots(roots);
  for (Canvas* c : roots) {
    // The root gets its screen rect first, since the rects below it are resolved from it.
    c->PlaceOnScreen();
    c->rectTransform().ForceUpdateRectTransforms();
  }
}

namespace {

// What an object inherits from its ancestors. It is passed by value, so a change made for one
// subtree never reaches a sibling. `maskNode` indexes the innermost enclosing mask in the frame's
// mask list, or is -1 outside any mask, and `level` counts the masks around the object.
struct WalkState {
  float alpha = 1;
  bool blocks = true;
  int maskNode = -1;
  uint8_t level = 0;
};

// A nested canvas waiting for its own layer, with the state at its place in the tree, so that it
// still fades and clips with its ancestors.
struct Pending {
  Canvas* canvas;
  WalkState state;
};

constexpr uint8_t kMaxMaskLevel = 127;  // seven stencil bits; the eighth is for sprite masks

// Flattens canvas trees into the frame's layers, elements and masks. Elements of a layer must stay
// contiguous, so a nested canvas that needs its own layer is queued during the walk and handled
// once the current range is closed.
class FrameBuilder {
 public:
  explicit FrameBuilder(UIFrame& f) : frame_(f) {}

  void AddLayer(Canvas* canvas, const WalkState& st) {
    UILayer layer;
    layer.canvas = canvas;
    // Mode and camera come from the root canvas, while the sorting order is the canvas's own.
    Canvas* root = canvas->rootCanvas();
    layer.mode = root->renderMode;
    layer.camera = root->EventCamera();
    // Without a camera there is nothing to project with, so the canvas is treated as an overlay.
    if (layer.mode == RenderMode::ScreenSpaceCamera && !layer.camera)
      layer.mode = RenderMode::ScreenSpaceOverlay;
    if (layer.mode == RenderMode::ScreenSpaceOverlay) layer.camera = nullptr;
    layer.sortingOrder = canvas->sortingOrder;
    layer.sequence = int(frame_.layers.size());
    if (layer.camera) {
      const Transform& ct = layer.camera->transform();
      // Depth along the camera's forward axis, not straight-line distance: a canvas 10 ahead and 5
      // to the side gets 10.
      layer.distance = Vector3::Dot(canvas->transform().position() - ct.position(), ct.forward());
    }
    layer.pixelsPerUnit = PixelsPerUnit(layer, *root);
    layer.begin = frame_.elements.size();
    // Walk adds sprite masks through this pointer to a local, so it is cleared before the layer is
    // moved into the frame.
    current_ = &layer;
    Walk(canvas->gameObject(), st, true);
    layer.end = frame_.elements.size();
    current_ = nullptr;
    frame_.layers.push_back(std::move(layer));
    // Nested canvases with their own sorting become layers of their own.
    while (!pending_.empty()) {
      // Copied and removed before recursing, because the nested call pushes to and drains this
      // same queue.
      Pending p = pending_.front();
      pending_.erase(pending_.begin());
      AddLayer(p.canvas, p.state);
    }
  }

 private:
  static float PixelsPerUnit(const UILayer& layer, const Canvas& root) {
    if (layer.mode != RenderMode::WorldSpace) return root.scaleFactor();
    // World space: how many pixels one canvas unit covers where the canvas stands.
    const Transform& t = root.transform();
    // Projects two points one local unit apart along x: if they land 2.5 pixels apart, the result
    // is 2.5. A zero or non-finite length falls back to 1.
    Vector3 a = t.position(), b = t.TransformPoint({1, 0, 0});
    Vector2 sa = RectTransformUtility::WorldToScreenPoint(layer.camera, a);
    Vector2 sb = RectTransformUtility::WorldToScreenPoint(layer.camera, b);
    float ppu = (sb - sa).magnitude();
    return std::isfinite(ppu) && ppu > 0 ? ppu : 1.0f;
  }

  // Visits a parent before its children and siblings in order, so later elements are drawn over
  // earlier ones. An inactive object cuts off its whole subtree. `layerRoot` keeps a canvas that
  // overrides sorting from queueing itself again when its own layer is walked.
  void Walk(GameObject& go, WalkState st, bool layerRoot) {
    if (!go.activeInHierarchy()) return;
    Canvas* nested = nullptr;
    CanvasGroup* group = nullptr;
    Graphic* graphic = nullptr;
    Mask* mask = nullptr;
    RectTransform* rect = nullptr;
    // One pass over the components replaces a lookup per type. The first enabled one of each kind
    // counts, except sprite masks, which are all collected for the layer.
    for (auto& c : go.components()) {
      Component* comp = c.get();
      // Exact type tests first: most components here are the engine's own final types.
      const std::type_info* type = &typeid(*comp);
      if (type == &typeid(Transform)) continue;
      if (type == &typeid(RectTransform)) {
        rect = static_cast<RectTransform*>(comp);
        continue;
      }
      if (!comp->isActiveAndEnabled()) continue;
      if (type == &typeid(Canvas)) {
        if (!nested) nested = static_cast<Canvas*>(comp);
      } else if (type == &typeid(CanvasGroup)) {
        if (!group) group = static_cast<CanvasGroup*>(comp);
      } else if (type == &typeid(Mask)) {
        if (!mask) mask = static_cast<Mask*>(comp);
      } else if (type == &typeid(SpriteMask)) {
        current_->spriteMasks.push_back(static_cast<SpriteMask*>(comp));
      } else if (!graphic) {
        if (type == &typeid(Image))
          graphic = static_cast<Image*>(comp);
        else if (type == &typeid(Text))
          graphic = static_cast<Text*>(comp);
        else
          graphic = dynamic_cast<Graphic*>(comp);
      }
    }
    if (graphic && !rect) graphic = nullptr;  // only until its Awake adds the rect
    if (!layerRoot && nested && nested->overrideSorting) {
      // Queued with the state from before this object's own CanvasGroup. The group is applied when
      // the canvas is walked as a layer root, so its alpha is not multiplied in twice.
      pending_.push_back({nested, st});
      return;
    }
    if (group) {
      // Nested groups multiply: 0.5 inside 0.5 gives 0.25. A group that ignores its parents starts
      // again from its own values.
      if (group->ignoreParentGroups) {
        st.alpha = Mathf::Clamp01(group->alpha);
        st.blocks = group->blocksRaycasts;
      } else {
        st.alpha *= Mathf::Clamp01(group->alpha);
        st.blocks = st.blocks && group->blocksRaycasts;
      }
    }
    // A mask needs a graphic to supply its shape. At the level limit a further mask is ignored,
    // and its graphic and children are added as ordinary content.
    if (mask && graphic && st.level < kMaxMaskLevel) {
      int node = int(frame_.masks.size());
      // Links to the enclosing mask, forming a chain that ray casts follow outwards. For a mask
      // inside a mask, node 0 has parent -1 and node 1 has parent 0; their begin elements have
      // levels 0 and 1, and the inner content has level 2.
      frame_.masks.push_back({graphic, st.maskNode});
      UIElement begin{UIElement::Kind::MaskBegin, graphic,  rect, st.alpha, st.blocks,
                      mask->showMaskGraphic,      st.level, node};
      frame_.elements.push_back(begin);
      WalkState inner = st;
      inner.maskNode = node;
      inner.level = uint8_t(st.level + 1);
      for (auto& ch : go.children()) Walk(*ch, inner, false);
      // The end element copies the begin element, so both carry the same graphic, level and node
      // around the children.
      UIElement end = begin;
      end.kind = UIElement::Kind::MaskEnd;
      frame_.elements.push_back(end);
      return;
    }
    if (graphic)
      frame_.elements.push_back({UIElement::Kind::Graphic, graphic, rect, st.alpha, st.blocks, true,
                                 st.level, st.maskNode});
    for (auto& ch : go.children()) Walk(*ch, st, false);
  }

  UIFrame& frame_;
  UILayer* current_ = nullptr;
  std::vector<Pending> pending_;
};

}  // namespace

// Returns a reference to the one frame this object keeps, so the next build, including one made by
// RaycastAll, overwrites it.
const UIFrame& UISystem::BuildFrame(bool layoutFirst) {
  std::vector<Canvas*> roots;
  CollectRoots(roots);
  if (layoutFirst)
    for (Canvas* c : roots) {
      c->PlaceOnScreen();
      c->rectTransform().ForceUpdateRectTransforms();
    }
  UIFrame& f = *frame_;
  f.Clear();
  FrameBuilder builder(f);
  for (Canvas* c : roots) {
    WalkState st;
    // The walk starts at the canvas, so groups on objects above it are folded into the starting
    // state here.
    if (GameObject* parent = c->gameObject().parentObject()) {
      st.alpha = CanvasGroup::CombinedAlpha(*parent);
      st.blocks = CanvasGroup::AllowsRaycasts(*parent);
    }
    builder.AddLayer(c, st);
  }
  // Camera and world canvases first (by order, then far to near), overlays on top.
  std::stable_sort(f.layers.begin(), f.layers.end(), [](const UILayer& a, const UILayer& b) {
    bool ao = a.mode == RenderMode::ScreenSpaceOverlay,
         bo = b.mode == RenderMode::ScreenSpaceOverlay;
    if (ao != bo) return !ao;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    // At equal order, a canvas at distance 20 is drawn before one at 5, so the nearer covers it.
    // Remaining ties fall back to the order in which layers were built.
    if (!ao && a.distance != b.distance) return a.distance > b.distance;
    return a.sequence < b.sequence;
  });
  return f;
}

// Goes through layers and elements in reverse draw order, so results come out topmost first
// without sorting.
void UISystem::RaycastAll(Vector2 screen, std::vector<RaycastResult>& results, bool layoutFirst) {
  results.clear();
  const UIFrame& f = BuildFrame(layoutFirst);
  // Draw index of each element, counting every layer in order.
  std::vector<size_t> layerBase(f.layers.size());
  // Sorting moved the layers but not their elements, so an element's array index is not its draw
  // index. Layers of 4 and 3 elements get bases 0 and 4, and the third element of the second layer
  // gets depth 6.
  size_t base = 0;
  for (size_t i = 0; i < f.layers.size(); ++i) {
    layerBase[i] = base;
    base += f.layers[i].end - f.layers[i].begin;
  }
  for (size_t li = f.layers.size(); li-- > 0;) {
    const UILayer& layer = f.layers[li];
    const Camera* cam = layer.camera;
    Vector3 camPos, camFwd;
    if (cam) {
      camPos = cam->transform().position();
      camFwd = cam->transform().forward();
    }
    // Sprite masks of the layer, tested lazily.
    int spriteInside = -1;
    auto insideSpriteMask = [&]() {
      // -1 means not tested yet; the answer is then kept for the rest of the layer, since the
      // point does not change.
      if (spriteInside < 0) {
        spriteInside = 0;
        for (SpriteMask* sm : layer.spriteMasks) {
          Vector2 lp;
          if (RectTransformUtility::ScreenPointToLocalPointInRectangle(sm->rectTransform(), screen,
                                                                       cam, lp) &&
              sm->Contains(lp)) {
            spriteInside = 1;
            break;
          }
        }
      }
      return spriteInside == 1;
    };
    for (size_t ei = layer.end; ei-- > layer.begin;) {
      const UIElement& e = f.elements[ei];
      // The end element repeats the mask's graphic, which would otherwise be reported twice.
      if (e.kind == UIElement::Kind::MaskEnd) continue;
      Graphic* g = e.graphic;
      if (!g->raycastTarget || !e.blocksRaycasts) continue;
      RectTransform& rt = *e.rect;
      const Rect& r = rt.layoutRect();
      if (!cam) {
        // Overlays: a cheap look at the screen box of the corners before any inverse.
        const Matrix4x4& m = rt.transform().localToWorldMatrix();
        Vector3 c0 = m.MultiplyPoint({r.xMin(), r.yMin(), 0}),
                c1 = m.MultiplyPoint({r.xMin(), r.yMax(), 0});
        Vector3 c2 = m.MultiplyPoint({r.xMax(), r.yMax(), 0}),
                c3 = m.MultiplyPoint({r.xMax(), r.yMin(), 0});
        // The margin absorbs rounding at the edges; the exact test further down decides.
        const float eps = 1e-3f;
        if (screen.x < std::fmin(std::fmin(c0.x, c1.x), std::fmin(c2.x, c3.x)) - eps ||
            screen.x > std::fmax(std::fmax(c0.x, c1.x), std::fmax(c2.x, c3.x)) + eps ||
            screen.y < std::fmin(std::fmin(c0.y, c1.y), std::fmin(c2.y, c3.y)) - eps ||
            screen.y > std::fmax(std::fmax(c0.y, c1.y), std::fmax(c2.y, c3.y)) + eps)
          continue;
      }
      Vector3 world;
      if (!RectTransformUtility::ScreenPointToWorldPointInRectangle(rt, screen, cam, world))
        continue;
      Vector3 local3 = rt.transform().InverseTransformPoint(world);
      Vector2 local{local3.x, local3.y};
      if (!r.Contains(local) || !g->IsRaycastLocationValid(local)) continue;
      float distance = 0;
      if (cam) {
        distance = Vector3::Dot(world - camPos, camFwd);
        // Points at or behind the camera plane do not count as hits.
        if (distance <= 0) continue;
      }
      bool clipped = false;
      // A mask's own graphic is not clipped by itself, so its chain starts at the parent. Each
      // enclosing mask's shape must contain the point; the first that does not ends the loop.
      int node =
          e.kind == UIElement::Kind::MaskBegin ? f.masks[size_t(e.maskNode)].parent : e.maskNode;
      for (; node >= 0 && !clipped; node = f.masks[size_t(node)].parent) {
        Graphic* mg = f.masks[size_t(node)].graphic;
        Vector2 ml;
        clipped = !RectTransformUtility::ScreenPointToLocalPointInRectangle(mg->rectTransform(),
                                                                            screen, cam, ml) ||
                  !mg->ShapeContains(ml);
      }
      if (clipped) continue;
      if (g->maskInteraction == MaskInteraction::VisibleInsideMask && !insideSpriteMask()) continue;
      if (g->maskInteraction == MaskInteraction::VisibleOutsideMask && insideSpriteMask()) continue;
      RaycastResult hit;
      hit.gameObject = &g->gameObject();
      hit.canvas = layer.canvas;
      hit.camera = const_cast<Camera*>(cam);
      hit.screenPosition = screen;
      hit.worldPosition = world;
      hit.distance = distance;
      hit.sortingOrder = layer.sortingOrder;
      hit.depth = int(layerBase[li] + (ei - layer.begin));
      hit.index = int(results.size());
      results.push_back(std::move(hit));
    }
  }
}

void UISystem::Click(GameObject& go) { input_->Click(go); }

}  // namespace engine
