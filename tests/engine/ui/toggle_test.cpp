// Toggles and toggle groups.

#include <gtest/gtest.h>

#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "tests/support/ui_fixture.h"

namespace engine::uitest {
namespace {

// Checks toggles alone and in a group, by taps and by setters. MakeToggle builds a background with
// a check mark on it and adds a listener that appends name and state to changes, so one list shows
// both which toggles reported and in what order.
class ToggleTest : public UIFixture {
 protected:
  Toggle* MakeToggle(const std::string& name, Rect r, bool on) {
    Image* bg = MakeImage(name, &canvas->gameObject(), r);
    Image* check = MakeImage(name + "Check", &bg->gameObject(), {10, 10, 20, 20});
    Toggle* t = bg->gameObject().AddComponent<Toggle>();
    t->graphic = check;
    // Without a transition the check mark's alpha can be read right after a tap, with no frames
    // run.
    t->toggleTransition = ToggleTransition::None;
    // Set silently, and before the listener is added, so that changes starts empty.
    t->SetIsOnWithoutNotify(on);
    t->onValueChanged.AddListener(
        [this, name](bool v) { changes.push_back(name + (v ? ":on" : ":off")); });
    return t;
  }
  Canvas* canvas = MakeCanvas();
  std::vector<std::string> changes;
};

TEST_F(ToggleTest, Tap_FlipsTheStateAndShowsTheCheckMark) {
  Toggle* t = MakeToggle("Sound", {100, 100, 200, 100}, true);
  Graphic* check = t->graphic.get();
  EXPECT_FLOAT_EQ(check->tint().a, 1);
  Tap({150, 150});
  EXPECT_FALSE(t->isOn());
  EXPECT_FLOAT_EQ(check->tint().a, 0);
  Tap({150, 150});
  EXPECT_TRUE(t->isOn());
  EXPECT_EQ(changes, (std::vector<std::string>{"Sound:off", "Sound:on"}));
}

TEST_F(ToggleTest, SetIsOn_NotifiesOnlyOnChange) {
  Toggle* t = MakeToggle("Vibrate", {100, 100, 200, 100}, false);
  t->SetIsOn(false);
  t->SetIsOn(true);
  t->SetIsOn(true);
  t->SetIsOnWithoutNotify(false);
  // Of the four calls only the second both changes the state and notifies.
  EXPECT_EQ(changes, (std::vector<std::string>{"Vibrate:on"}));
}

TEST_F(ToggleTest, Group_KeepsOneOnAndMayForbidSwitchingOff) {
  ToggleGroup* group = canvas->gameObject().AddComponent<ToggleGroup>();
  Toggle* a = MakeToggle("A", {0, 0, 100, 100}, true);
  Toggle* b = MakeToggle("B", {200, 0, 100, 100}, false);
  a->SetGroup(group);
  b->SetGroup(group);
  Tap({250, 50});
  EXPECT_TRUE(b->isOn());
  EXPECT_FALSE(a->isOn());
  // The toggle being switched off reports before the one that was tapped.
  EXPECT_EQ(changes, (std::vector<std::string>{"A:off", "B:on"}));
  Tap({250, 50});  // the one that is on stays on
  EXPECT_TRUE(b->isOn());
  group->allowSwitchOff = true;
  Tap({250, 50});
  EXPECT_FALSE(b->isOn());
  EXPECT_FALSE(group->AnyTogglesOn());
}

}  // namespace
}  // namespace engine::uitest
