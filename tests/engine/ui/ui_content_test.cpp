// The UI content shipped with the game: every sprite loads, and the example layout builds
// into working widgets.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/content/resources.h"
#include "engine/core/log.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/sprite.h"
#include "engine/ui/toggle.h"
#include "tests/support/ui_fixture.h"

namespace engine::uitest {
namespace {

// Checks real content instead of fixtures: each sprite file must load, and the gallery layout must
// build without logging anything. The layout test then looks up widgets by their path under the
// root, checks the references between their parts, and ends with a raycast and a press, so it
// covers drawing order and input as well as loading.
class UIContentTest : public UIFixture {};

TEST_F(UIContentTest, EverySprite_LoadsWithoutErrors) {
  LogCapture cap;
  int count = 0;
  for (auto& entry :
       std::filesystem::directory_iterator(testing_support::ContentDir() + "/Sprites")) {
    if (entry.path().extension() != ".json" && entry.path().extension() != ".png") continue;
    // Sprites are loaded by path without extension, so the stem is what names one.
    std::string path = "Sprites/" + entry.path().stem().string();
    SCOPED_TRACE(path);
    SpritePtr s = Sprites::Load(path);
    ASSERT_TRUE(s);
    EXPECT_GT(s->texture->width(), 0);
    ++count;
  }
  // An empty folder would otherwise pass without checking a thing.
  EXPECT_GT(count, 0);
  EXPECT_EQ(cap.Count(LogLevel::Error), 0u);
}

TEST_F(UIContentTest, GalleryLayout_BuildsIntoWorkingWidgets) {
  LogCapture cap;
  TemplatePtr t = Resources::Load("UI/Examples/UIGallery");
  ASSERT_TRUE(t);
  GameObject* root = Instantiate(*t);
  // Running one frame before reading the log also catches messages that appear only once the
  // widgets update.
  rt.Frame();
  // Entries of every captured level fail the test, not just errors.
  for (auto& e : cap.Entries()) ADD_FAILURE() << e.text;

  auto* slider = root->transform().Find("Panel/Volume")->gameObject().GetComponent<Slider>();
  ASSERT_TRUE(slider);
  EXPECT_FLOAT_EQ(slider->value(), 0.8f);
  EXPECT_TRUE(slider->fillRect);
  auto* toggle = root->transform().Find("Panel/Sound")->gameObject().GetComponent<Toggle>();
  ASSERT_TRUE(toggle);
  EXPECT_TRUE(toggle->graphic);
  auto* field = root->transform().Find("Panel/Name")->gameObject().GetComponent<InputField>();
  ASSERT_TRUE(field);
  EXPECT_TRUE(field->textComponent);
  auto* scroll = root->transform().Find("Panel/List")->gameObject().GetComponent<ScrollRect>();
  ASSERT_TRUE(scroll);
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);

  // The panel is centred on the screen and the play button sits at its bottom.
  PointerEventData data;
  data.position = {540, 960 - 700 + 48 + 70};
  std::vector<RaycastResult> hits;
  GameObject::Create("EventSystem")->AddComponent<EventSystem>()->RaycastAll(data, hits);
  // The hits are indexed below, front to back: the button, the panel behind it, then the backdrop.
  ASSERT_GE(hits.size(), 3u);
  EXPECT_EQ(hits[0].gameObject->name(), "Play");
  EXPECT_EQ(hits[1].gameObject->name(), "Panel");
  EXPECT_EQ(hits[2].gameObject->name(), "Dim");

  // A drag on the slider moves it.
  Down({540 + 350 - 70, 960 + 360});
  Up({540 + 350 - 70, 960 + 360});
  // The slider began at 0.8, so 0.9 shows that the press at x = 820 reached it, even without a
  // move.
  EXPECT_NEAR(slider->value(), 0.9f, 1e-3f);
}

}  // namespace
}  // namespace engine::uitest
