// The UI ray cast: every graphic under a screen point, topmost first.

#include <gtest/gtest.h>

#include "engine/render/render_components.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/sprite_mask.h"
#include "engine/ui/ui_system.h"
#include "tests/support/ui_fixture.h"

namespace engine::uitest {
namespace {

// Each test builds a small scene of overlapping canvases and images, casts at a screen point and
// compares the names that come back, in order. HitsAt() does the cast through the shared event
// system and turns the results into names, so one list comparison checks both which graphics were
// hit and which lies on top. Most images cover the whole 1080 x 1920 screen, so that order and
// filters decide the outcome rather than position.
class UIRaycastTest : public UIFixture {
 protected:
  // The index stored in each result must equal its place in the list, which is checked here for
  // every test that uses this helper.
  std::vector<std::string> HitsAt(Vector2 p) {
    PointerEventData data;
    data.position = p;
    std::vector<RaycastResult> results;
    es->RaycastAll(data, results);
    std::vector<std::string> names;
    for (size_t i = 0; i < results.size(); ++i) {
      EXPECT_EQ(results[i].index, int(i));
      names.push_back(results[i].gameObject->name());
    }
    return names;
  }
  // This initializer runs after the UIFixture base has been constructed, and gtest builds a new
  // fixture for each test, so every test has its own event system.
  EventSystem* es = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
};

// Three rules apply in turn. The canvas with order 3 comes before those with order 0; of two
// canvases with equal order, the one made later wins; within a canvas, later siblings and children
// come before what they are drawn over.
TEST_F(UIRaycastTest, Hits_AreOrderedByCanvasOrderThenHierarchy) {
  Canvas* low = MakeCanvas("Low", 0);
  Canvas* high = MakeCanvas("High", 3);
  Canvas* lowLater = MakeCanvas("LowLater", 0);
  const Rect all{0, 0, 1080, 1920};
  MakeImage("HighBack", &high->gameObject(), all);
  MakeImage("HighFront", &high->gameObject(), all);
  Image* parent = MakeImage("LowParent", &low->gameObject(), all);
  MakeImage("LowChild", &parent->gameObject(), all);  // children draw over their parent
  MakeImage("LowLaterOnly", &lowLater->gameObject(), all);
  EXPECT_EQ(HitsAt({500, 500}), (std::vector<std::string>{"HighFront", "HighBack", "LowLaterOnly",
                                                          "LowChild", "LowParent"}));
}

TEST_F(UIRaycastTest, NestedCanvasWithOwnSorting_RisesAboveItsParentsLaterSiblings) {
  Canvas* root = MakeCanvas("Root", 0);
  const Rect all{0, 0, 1080, 1920};
  RectTransform* popup = MakeBox("Popup", &root->gameObject(), all);
  Canvas* nested = popup->gameObject().AddComponent<Canvas>();
  MakeImage("PopupImage", &popup->gameObject(), all);
  MakeImage("LaterSibling", &root->gameObject(), all);
  // Without overrideSorting the nested canvas keeps its place in the parent's hierarchy, so the
  // later sibling covers it. With the override, its order of 1 beats the root's 0.
  EXPECT_EQ(HitsAt({10, 10}), (std::vector<std::string>{"LaterSibling", "PopupImage"}));
  nested->overrideSorting = true;
  nested->sortingOrder = 1;
  EXPECT_EQ(HitsAt({10, 10}), (std::vector<std::string>{"PopupImage", "LaterSibling"}));
}

TEST_F(UIRaycastTest, OverlayCanvases_AreAboveCameraCanvasesWhateverTheirOrder) {
  GameObject* camGo = GameObject::Create("Camera");
  camGo->transform().SetPosition({0, 0, -10});
  Camera* cam = camGo->AddComponent<Camera>();
  GameObject* cg = GameObject::Create("CamCanvas");
  Canvas* camCanvas = cg->AddComponent<Canvas>();
  cg->AddComponent<CanvasScaler>();
  camCanvas->renderMode = RenderMode::ScreenSpaceCamera;
  camCanvas->worldCamera = cam;
  camCanvas->planeDistance = 5;
  // The orders are set against the expected result, 100 for the camera canvas and -5 for the
  // overlay, so sorting by order alone would fail here.
  camCanvas->sortingOrder = 100;
  MakeImage("InCamera", cg, {0, 0, 1080, 1920});
  Canvas* overlay = MakeCanvas("Overlay", -5);
  MakeImage("InOverlay", &overlay->gameObject(), {0, 0, 1080, 1920});
  PointerEventData data;
  data.position = {540, 960};
  std::vector<RaycastResult> results;
  es->RaycastAll(data, results);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].gameObject->name(), "InOverlay");
  // A null camera marks a hit on an overlay canvas, where no camera is involved.
  EXPECT_EQ(results[0].camera.get(), nullptr);
  EXPECT_EQ(results[1].gameObject->name(), "InCamera");
  EXPECT_EQ(results[1].camera.get(), cam);
  // The pointer is at the screen centre, so the ray runs straight ahead and its length equals the
  // plane distance of 5.
  EXPECT_NEAR(results[1].distance, 5, 1e-3f);
  // A larger depth means nearer to the user, the opposite sense to distance.
  EXPECT_GT(results[0].depth, results[1].depth);
}

TEST_F(UIRaycastTest, Filters_RaycastTargetGroupsInactiveAndDisabled) {
  Canvas* c = MakeCanvas();
  const Rect all{0, 0, 1080, 1920};
  MakeImage("Kept", &c->gameObject(), all);
  MakeImage("NoTarget", &c->gameObject(), all)->raycastTarget = false;
  MakeImage("Passing", &c->gameObject(), all)
      ->gameObject()
      .AddComponent<CanvasGroup>()
      ->blocksRaycasts = false;
  // Two different switches are covered: SetActive turns off the whole object, SetEnabled only the
  // image component.
  MakeImage("Inactive", &c->gameObject(), all)->gameObject().SetActive(false);
  MakeImage("Disabled", &c->gameObject(), all)->SetEnabled(false);
  // Alpha 0 hides the image but does not stop the ray; only blocksRaycasts does. As the later
  // sibling, Invisible even comes before Kept.
  MakeImage("Invisible", &c->gameObject(), all)->gameObject().AddComponent<CanvasGroup>()->alpha =
      0;
  MakeImage("Elsewhere", &c->gameObject(), {0, 0, 10, 10});
  EXPECT_EQ(HitsAt({500, 500}), (std::vector<std::string>{"Invisible", "Kept"}));
}

TEST_F(UIRaycastTest, ParentGroupNotBlocking_HidesTheWholeSubtreeUnlessIgnored) {
  Canvas* c = MakeCanvas();
  const Rect all{0, 0, 1080, 1920};
  Image* panel = MakeImage("Panel", &c->gameObject(), all);
  // The group covers the panel itself and everything below it, so neither Panel nor Child is hit.
  // OwnGroup escapes because its own group ignores the parents and still blocks rays by default.
  panel->gameObject().AddComponent<CanvasGroup>()->blocksRaycasts = false;
  MakeImage("Child", &panel->gameObject(), all);
  Image* own = MakeImage("OwnGroup", &panel->gameObject(), all);
  auto* g = own->gameObject().AddComponent<CanvasGroup>();
  g->ignoreParentGroups = true;
  EXPECT_EQ(HitsAt({5, 5}), (std::vector<std::string>{"OwnGroup"}));
}

TEST_F(UIRaycastTest, SpriteMaskHole_LetsThePointerThroughTheCover) {
  Canvas* c = MakeCanvas();
  MakeImage("Game", &c->gameObject(), {0, 0, 1080, 1920});
  Image* cover = MakeImage("Cover", &c->gameObject(), {0, 0, 1080, 1920}, Color::black());
  // The cover counts only outside the mask, so inside the hole the ray passes on to Game. The hole
  // is centred on (540, 960), and (100, 100) is well outside it.
  cover->maskInteraction = MaskInteraction::VisibleOutsideMask;
  RectTransform* hole = MakeRect("Hole", &c->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                                 {200, 200}, {0, 0});
  hole->gameObject().AddComponent<SpriteMask>();
  EXPECT_EQ(HitsAt({540, 960}), (std::vector<std::string>{"Game"}));
  EXPECT_EQ(HitsAt({100, 100}), (std::vector<std::string>{"Cover", "Game"}));
}

TEST_F(UIRaycastTest, WorldSpaceCanvas_IsHitThroughTheMainCamera) {
  GameObject* camGo = GameObject::Create("Camera");
  // The canvas is given no worldCamera, so the cast has to find this camera through its tag.
  camGo->SetTag("MainCamera");
  camGo->AddComponent<Camera>();
  GameObject* go = GameObject::Create("Bar");
  go->transform().SetPosition({0, 0, 10});
  go->transform().SetLocalScale({0.01f, 0.01f, 0.01f});
  Canvas* canvas = go->AddComponent<Canvas>();
  canvas->renderMode = RenderMode::WorldSpace;
  canvas->rectTransform().SetSizeDelta({200, 100});  // 2 x 1 world units
  // The image sits on the canvas object itself and so shares its rect. It covers only a small area
  // around the screen centre, which is why (10, 10) finds nothing.
  Image* img = go->AddComponent<Image>();
  (void)img;
  rt.Frame();
  EXPECT_EQ(HitsAt({540, 960}), (std::vector<std::string>{"Bar"}));
  EXPECT_TRUE(HitsAt({10, 10}).empty());
}

}  // namespace
}  // namespace engine::uitest
