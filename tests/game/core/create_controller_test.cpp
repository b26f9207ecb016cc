// The effect factory: copies placed unrotated at the given point, bars moved under the
// world-space canvas, the shared bite material taking the last bite's colour, and nothing
// made when the scene set no template.

#include "game/core/create_controller.h"

#include <gtest/gtest.h>

#include "engine/content/template.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/render/render_components.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/canvas.h"
#include "tests/support/test_runtime.h"

namespace {

// The scene is made active before the controller is created, so that new objects have a scene to
// go into. cc_ is owned by its GameObject.
class CreateControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt_.scenes().SetActiveScene(&rt_.scenes().CreateScene("Test"));
    cc_ = engine::GameObject::Create("CreateController")->AddComponent<CreateController>();
  }
  engine::Runtime rt_{testing_support::QuietOptions()};
  CreateController* cc_ = nullptr;
};

TEST_F(CreateControllerTest, BiteSplashesShareOneMaterialTintedByTheLastBite) {
  // The template carries a 45 degree turn on purpose: a copy that kept it would fail the rotation
  // check below, which an unrotated template could never show.
  cc_->biteEffect = engine::ParseTemplateText(
      R"({"name": "Bite", "rotation": [0, 45, 0],
          "components": [{"type": "MeshFilter", "primitive": "sphere"}, {"type": "MeshRenderer"}]})",
      "bite.json", false);
  engine::GameObject* first = cc_->CreateBiteEffect({1, 0, 2}, engine::Color{1, 0, 0, 1});
  engine::GameObject* second = cc_->CreateBiteEffect({3, 0, 4}, engine::Color{0, 1, 0, 1});
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->transform().position(), engine::Vector3(1, 0, 2));
  EXPECT_NEAR(
      engine::Quaternion::Angle(first->transform().rotation(), engine::Quaternion::identity()), 0,
      1e-3)
      << "placed with no rotation";
  auto* r1 = first->GetComponent<engine::MeshRenderer>();
  auto* r2 = second->GetComponent<engine::MeshRenderer>();
  // Both renderers must hold the very same material, not equal copies. That is why the second,
  // green bite also recolours the first splash.
  EXPECT_EQ(r1->sharedMaterial, r2->sharedMaterial);
  EXPECT_EQ(r1->sharedMaterial, cc_->bloodBiteMat);
  EXPECT_EQ(cc_->bloodBiteMat->color, (engine::Color{0, 1, 0, 1}));
}

TEST_F(CreateControllerTest, HealthBarsGoUnderTheWorldSpaceCanvas) {
  engine::GameObject* canvasObject = engine::GameObject::Create("CanvasWorld");
  auto* canvas = canvasObject->AddComponent<engine::Canvas>();
  canvas->renderMode = engine::RenderMode::WorldSpace;
  cc_->canvasWorldSpace = canvas;
  // A bare named object is enough, since only the parent and the position are checked.
  cc_->healthBar = engine::ParseTemplateText(R"({"name": "HealthBar"})", "bar.json", false);
  engine::GameObject* bar = cc_->CreateHealbar({2, 3, 4});
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->parentObject(), canvasObject);
  // Moving the bar under the canvas must not shift it: its world position is still the point asked
  // for.
  EXPECT_EQ(bar->transform().position(), engine::Vector3(2, 3, 4));
}

// The fixture sets no template and no canvas. Each factory method must then return null, so
// callers have to be ready for that.
TEST_F(CreateControllerTest, WithoutTemplatesNothingIsMade) {
  EXPECT_EQ(cc_->CreateCoin(5, {}, nullptr), nullptr);
  EXPECT_EQ(cc_->CreateHealbar({}), nullptr);
  EXPECT_EQ(cc_->CreateHealSytem({}), nullptr);
  EXPECT_EQ(cc_->CreateLazerBullet({}), nullptr);
  EXPECT_EQ(cc_->CreateLazerRocket({}), nullptr);
  EXPECT_EQ(cc_->CreateBiteEffect({}, engine::Color::white()), nullptr);
  EXPECT_EQ(cc_->CreateCanEffect({}), nullptr);
}

}  // namespace
