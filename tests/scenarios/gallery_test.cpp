// The gallery scene loads without a content error, and its buttons play their sounds when
// clicked through the UI event system (as an input script's "click" does).

#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"
#include "tests/support/test_runtime.h"

namespace {

TEST(GalleryScene, LoadsCleanlyAndItsButtonsPlaySounds) {
  engine::Runtime rt(testing_support::QuietOptions());
  engine::LogCapture cap;
  rt.scenes().LoadScene("Gallery");
  rt.RunFrames(3);
  for (auto& e : cap.Entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;

  for (const char* path : {"Panel/Play", "Panel/Close"}) {
    engine::GameObject* ui = engine::GameObject::Find("UI");
    ASSERT_NE(ui, nullptr);
    engine::Transform* t = ui->transform().Find(path);
    ASSERT_NE(t, nullptr) << path;
    auto* source = t->gameObject().GetComponent<engine::AudioSource>();
    ASSERT_NE(source, nullptr) << path;
    EXPECT_FALSE(source->isPlaying()) << path;
    engine::UISystem* uiSystem = engine::UISystem::Find();
    ASSERT_NE(uiSystem, nullptr) << "UI components make the UI system";
    uiSystem->Click(t->gameObject());
    rt.Frame();
    EXPECT_TRUE(source->isPlaying()) << path;
  }
}

}  // namespace
