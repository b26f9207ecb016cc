// Buttons: clicks, content bindings and the colour tint of each state.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/content/resources.h"
#include "engine/content/type_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/ui_system.h"
#include "tests/support/ui_fixture.h"

namespace engine::uitest {

// A content target for bound clicks.
class ClickTarget : public Behaviour {
 public:
  int plays = 0;
  std::string said;
  void Play() { ++plays; }
  void Say(std::string s) { said = s; }
};
// These strings are the names by which content binds a click to a method, so renaming one breaks
// the content that uses it.
ENGINE_REGISTER_COMPONENT(ClickTarget) {
  t.Method("Play", &ClickTarget::Play);
  t.Method("Say", &ClickTarget::Say);
}

namespace {

class ButtonTest : public UIFixture {
 protected:
  ButtonTest() {
    Canvas* c = MakeCanvas();
    // Covers x 100 to 400 and y 100 to 220, so a press at (200, 150) lands on the button.
    image = MakeImage("Play", &c->gameObject(), {100, 100, 300, 120});
    button = image->gameObject().AddComponent<Button>();
    button->colors.fadeDuration = 0.1f;
    button->onClick.AddListener([this] { ++clicks; });
  }
  // Must run long enough for the 0.1 s fade to finish, as the tests compare final colours.
  void Settle() {
    for (int i = 0; i < 10; ++i) rt.Frame();
  }
  Image* image;
  Button* button;
  int clicks = 0;
};

TEST_F(ButtonTest, StateTints_FadeToTheStatesColour) {
  struct Step {
    const char* name;
    std::function<void()> act;
    Color expected;
  };
  const ColorBlock& cb = button->colors;
  // The steps share one button and run in order: the release needs the press before it. The last
  // step makes the button interactable again, so its disabled colour can come only from the group.
  Step steps[] = {
      {"normal", [] {}, cb.normalColor},
      {"pressed",
       [this] {
         Down({200, 150});
       },
       cb.pressedColor},
      {"released (the finger is gone)",
       [this] {
         Up({200, 150});
       },
       cb.normalColor},
      {"disabled", [this] { button->interactable = false; }, cb.disabledColor},
      {"group forbids",
       [this] {
         button->interactable = true;
         image->gameObject().AddComponent<CanvasGroup>()->interactable = false;
       },
       cb.disabledColor},
  };
  for (Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    Settle();
    Color t = image->tint();
    EXPECT_NEAR(t.r, s.expected.r, 1e-3f);
    EXPECT_NEAR(t.a, s.expected.a, 1e-3f);
  }
  // The graphic's own colour is left to game code.
  EXPECT_EQ(image->color, Color::white());
}

TEST_F(ButtonTest, PressingAndSlidingOff_ShowsNormalAndDoesNotClick) {
  Down({200, 150});
  Move({900, 1500});
  Settle();
  // Checked while the finger is still down: leaving the rect is enough to drop the pressed tint.
  EXPECT_NEAR(image->tint().r, button->colors.normalColor.r, 1e-3f);
  Up({900, 1500});
  EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, Press_FromCodeRespectsInteractable) {
  button->Press();
  button->interactable = false;
  button->Press();
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, ContentBoundClick_CallsTheNamedMethods) {
  // A second runtime, rooted at the test's own content folder, serves the loading and
  // instantiation below.
  Runtime local(testing_support::QuietOptions(std::string(PARASITE_SOURCE_DIR) +
                                              "/tests/engine/ui/fixtures"));
  Screen::SetSize(1080, 1920);
  TemplatePtr t = Resources::Load("UI/ClickBox");
  ASSERT_TRUE(t);
  GameObject* box = Instantiate(*t);
  auto* target = box->GetComponent<ClickTarget>();
  ASSERT_TRUE(target);
  local.Frame();
  ASSERT_NE(UISystem::Find(), nullptr);
  UISystem::Find()->Click(box->transform().Find("Panel/Play")->gameObject());
  EXPECT_EQ(target->plays, 1);
  // The text is not passed by the test, so it has to come from the binding in the content.
  EXPECT_EQ(target->said, "hello");
}

}  // namespace
}  // namespace engine::uitest
