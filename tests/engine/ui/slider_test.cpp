// Slider values, visuals and dragging.

#include <gtest/gtest.h>

#include "engine/ui/slider.h"
#include "tests/support/ui_fixture.h"

namespace engine::uitest {
namespace {

// Checks a slider through its setters and through the pointer. The constructor builds an 800-unit
// bar whose fill and handle areas span it whole, hands the fill and handle rects to the slider,
// and has a listener append each reported value to changes. Tests then set values or send Down,
// Move and Up, and read back the value, the anchors and that list.
class SliderTest : public UIFixture {
 protected:
  SliderTest() {
    Canvas* c = MakeCanvas();
    // A 800 x 40 bar at (140, 900): background, fill area with fill, handle area with handle.
    RectTransform* bar = MakeBox("Bar", &c->gameObject(), {140, 900, 800, 40});
    bar->gameObject().AddComponent<Image>();
    RectTransform* fillArea =
        MakeRect("FillArea", &bar->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    fill = MakeRect("Fill", &fillArea->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    fill->gameObject().AddComponent<Image>();
    RectTransform* handleArea =
        MakeRect("HandleArea", &bar->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // Both x anchors are equal and the pivot is central, so the handle's centre sits where the
    // slider puts the anchors: 0.25 gives 140 + 0.25 * 800 = 340.
    handle = MakeRect("Handle", &handleArea->gameObject(), {0, 0}, {0, 1}, {0.5f, 0.5f}, {40, 0},
                      {0, 0});
    handle->gameObject().AddComponent<Image>();
    slider = bar->gameObject().AddComponent<Slider>();
    slider->fillRect = fill;
    slider->handleRect = handle;
    slider->onValueChanged.AddListener([this](float v) { changes.push_back(v); });
  }
  Slider* slider;
  RectTransform* fill;
  RectTransform* handle;
  std::vector<float> changes;
};

TEST_F(SliderTest, Value_IsClampedRoundedAndReported) {
  struct Case {
    float min, max;
    bool whole;
    float set, expected;
  };
  const Case cases[] = {{0, 1, false, 0.25f, 0.25f}, {0, 1, false, 2, 1},
                        {0, 1, false, -1, 0},        {0, 100, true, 42.6f, 43},
                        {10, 20, false, 5, 10},      {0, 10, true, 9.4f, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    slider->minValue = c.min;
    slider->maxValue = c.max;
    slider->wholeNumbers = c.whole;
    // Starting silently from the minimum makes a case that clamps back to it, such as 5 in the
    // range 10 to 20, no change at all, so it must report nothing.
    slider->SetValueWithoutNotify(c.min);
    changes.clear();
    slider->SetValue(c.set);
    EXPECT_FLOAT_EQ(slider->value(), c.expected);
    if (c.expected != c.min) {
      ASSERT_EQ(changes.size(), 1u);
      EXPECT_FLOAT_EQ(changes[0], c.expected);
    } else {
      EXPECT_TRUE(changes.empty());
    }
  }
}

TEST_F(SliderTest, SameValueOrWithoutNotify_RunsNoListener) {
  slider->SetValue(0.5f);
  changes.clear();
  slider->SetValue(0.5f);
  slider->SetValueWithoutNotify(0.7f);
  EXPECT_TRUE(changes.empty());
  EXPECT_FLOAT_EQ(slider->value(), 0.7f);
}

TEST_F(SliderTest, Visuals_FillAndHandleFollowTheValue) {
  slider->SetValue(0.25f);
  EXPECT_EQ(fill->anchorMax(), (Vector2{0.25f, 1}));
  EXPECT_FLOAT_EQ(handle->anchorMin().x, 0.25f);
  // The fill has no size of its own beyond its anchors: 0.25 * 800 = 200.
  EXPECT_FLOAT_EQ(fill->rect().width, 200);
  slider->direction = SliderDirection::RightToLeft;
  slider->SetValue(0.75f);
  // The fill now grows from the right end, from 1 - 0.75 = 0.25 up to 1, and the handle stands at
  // its moving edge.
  EXPECT_EQ(fill->anchorMin(), (Vector2{0.25f, 0}));
  EXPECT_FLOAT_EQ(handle->anchorMax().x, 0.25f);
}

TEST_F(SliderTest, PressAndDrag_SetTheValueUnderTheFinger) {
  Down({140 + 600, 920});  // 75% along the bar
  EXPECT_NEAR(slider->value(), 0.75f, 1e-4f);
  Move({140 + 200, 925});  // sliders drag from the first pixel
  EXPECT_NEAR(slider->value(), 0.25f, 1e-4f);
  Move({0, 925});  // past the end
  EXPECT_FLOAT_EQ(slider->value(), 0);
  Up({0, 925});
  // One report each for 0.75, 0.25 and 0; releasing at the same spot adds none.
  EXPECT_EQ(changes.size(), 3u);
}

TEST_F(SliderTest, GrabbingTheHandleOffCentre_KeepsTheGrip) {
  slider->SetValue(0.5f);  // handle centre at x = 540
  Down({550, 920});        // 10 px right of the handle's centre
  EXPECT_NEAR(slider->value(), 0.5f, 1e-4f);
  // The 10 px grip is kept, so the centre goes to 640 and the value to (640 - 140) / 800 = 0.625.
  Move({650, 920});
  EXPECT_NEAR(slider->value(), 0.5f + 100.0f / 800.0f, 1e-4f);
}

TEST_F(SliderTest, NotInteractable_IgnoresThePointer) {
  slider->interactable = false;
  Down({740, 920});
  Move({300, 920});
  Up({300, 920});
  EXPECT_FLOAT_EQ(slider->value(), 0);
  EXPECT_TRUE(changes.empty());
}

}  // namespace
}  // namespace engine::uitest
