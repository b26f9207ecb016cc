// Frames drawn through a real GL context (SDL_VIDEODRIVER=offscreen), checked by pixel.

#include "engine/render/renderer.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/runner.h"
#include "engine/content/settings.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/platform/window.h"
#include "engine/render/render_components.h"
#include "tests/support/test_runtime.h"

namespace {

// Every pixel check runs at each quality level: below full resolution the 3D view goes
// through its own target and the upscale, and must show the same picture.
class RenderTest : public ::testing::TestWithParam<engine::RenderQuality> {
 protected:
  void SetUp() override {
    std::string err;
    engine::WindowOptions wo;
    wo.width = 120;
    wo.height = 200;
    window_ = engine::Window::Create(wo, err);
    // A skip here also skips the test body, and TearDown then resets a pointer that is still null.
    if (!window_) GTEST_SKIP() << "no GL window here: " << err;
    rt_ = std::make_unique<engine::Runtime>(testing_support::QuietOptions());
    ASSERT_TRUE(renderer_.Init(err)) << err;
    // Comes after Init, which takes a level from the settings, so that the test's own level holds.
    renderer_.SetQuality(GetParam());
    engine::Screen::SetSize(window_->width(), window_->height());
    auto* cam = engine::GameObject::Create("Camera");
    cam->SetTag("MainCamera");
    camera_ = cam->AddComponent<engine::Camera>();
    // Blue is the sign of an empty view: the tests look for it where nothing may be drawn.
    camera_->backgroundColor = {0, 0, 1, 1};
    // The camera looks along +z, so a box at the origin is in front of it and one at z = -20 is
    // behind.
    cam->transform().SetPosition({0, 0, -5});
  }
  // Ends the scene while the renderer and the window still exist. Left to the members' own order,
  // the renderer would go before the runtime.
  void TearDown() override { rt_.reset(); }

  // Draws one frame and returns the pixel at the centre (RGBA).
  std::array<uint8_t, 4> CentrePixel() {
    renderer_.Render(*rt_, window_->width(), window_->height());
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    // Read before the swap, because the back buffer's contents are undefined after it.
    EXPECT_TRUE(window_->ReadPixels(px, w, h));
    window_->SwapBuffers();
    // Four bytes a pixel, row by row: at 120 x 200 this is row 100, column 60, so pixel 12060 and
    // byte 48240.
    size_t i = (size_t(h / 2) * size_t(w) + size_t(w / 2)) * 4;
    return {px[i], px[i + 1], px[i + 2], px[i + 3]};
  }

  // Unlit, so the pixel shows the material's colour without any light in the scene. The box spans
  // -1 to 1 on each axis around the origin and covers the centre of the view.
  engine::GameObject* UnlitBox(engine::Color c) {
    auto* go = engine::GameObject::Create("Box");
    go->AddComponent<engine::MeshFilter>()->mesh = engine::MeshBuilder::Box({2, 2, 2});
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->material().color = c;
    r->material().unlit = true;
    return go;
  }

  // Members are destroyed from the last to the first, so the renderer goes while the window's GL
  // context still exists.
  std::unique_ptr<engine::Window> window_;
  std::unique_ptr<engine::Runtime> rt_;
  engine::Renderer renderer_;
  engine::Camera* camera_ = nullptr;
};

TEST_P(RenderTest, MeshInFrontOfTheCameraIsDrawn) {
  UnlitBox({1, 0, 0, 1});
  auto p = CentrePixel();
  // The limits leave some room for rounding, and for the upscale at the lower levels.
  EXPECT_GT(p[0], 240);
  EXPECT_LT(p[2], 15);
}

TEST_P(RenderTest, HiddenThingsDrawNothing) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because none of the lambdas below captures anything; each
    // gets the box and the camera it may change.
    void (*hide)(engine::GameObject&, engine::Camera&);
  };
  const Case cases[] = {
      {"renderer disabled",
       [](engine::GameObject& go, engine::Camera&) {
         go.GetComponent<engine::MeshRenderer>()->SetEnabled(false);
       }},
      {"object inactive", [](engine::GameObject& go, engine::Camera&) { go.SetActive(false); }},
      {"layer culled",
       [](engine::GameObject& go, engine::Camera& cam) {
         go.SetLayer(8);
         // Clears bit 8 alone, so the camera still sees the other layers.
         cam.cullingMask = ~(1 << 8);
       }},
      {"behind the camera",
       [](engine::GameObject& go, engine::Camera&) {
         go.transform().SetPosition({0, 0, -20});
       }},
  };
  for (auto& c : cases) {
    auto* box = UnlitBox({1, 0, 0, 1});
    // The camera is shared by all the cases, and the one for culled layers leaves a bit cleared in
    // its mask.
    camera_->cullingMask = engine::LayerMask::Everything;
    c.hide(*box, *camera_);
    auto p = CentrePixel();
    EXPECT_LT(p[0], 15) << c.what;
    EXPECT_GT(p[2], 240) << c.what;
    engine::Destroy(box);
    // Carries out the pending destruction, so the box is gone before the next case adds its own.
    rt_->Flush();
  }
}

TEST_P(RenderTest, TextureMultipliesTheMaterialColour) {
  auto* box = UnlitBox({1, 1, 0, 1});  // yellow tint
  // A single texel covers the whole box, so the result does not depend on texture coordinates.
  auto tex = std::make_shared<engine::UITexture>(1, 1);
  uint8_t* p = tex->PixelAt(0, 0);
  p[0] = 0, p[1] = 255, p[2] = 255, p[3] = 255;  // cyan
  box->GetComponent<engine::MeshRenderer>()->material().texture = engine::Sprites::Create(tex);
  auto px = CentrePixel();
  // yellow x cyan = green
  EXPECT_LT(px[0], 15);
  EXPECT_GT(px[1], 240);
  EXPECT_LT(px[2], 15);
}

TEST_P(RenderTest, TransparentMeshBlendsOverWhatIsBehind) {
  UnlitBox({1, 0, 0, 1});
  auto* glass = UnlitBox({0, 1, 0, 0.5f});
  // Two units nearer to the camera than the red box, so the glass lies in front of it.
  glass->transform().SetPosition({0, 0, -2});
  glass->GetComponent<engine::MeshRenderer>()->material().transparent = true;
  auto p = CentrePixel();
  // Half of the red shows through and half of the green is added: 0.5 x 255 is about 128 in each
  // channel. Drawn as opaque, the glass would give 0 and 255.
  EXPECT_NEAR(p[0], 128, 12);
  EXPECT_NEAR(p[1], 128, 12);
}

// The shadow map is kept while its casters stand still: a caster that moves must take its
// shadow along, exactly as a renderer drawing the map afresh shows it.
TEST_P(RenderTest, AMovedCasterTakesItsShadowAlong) {
  auto* wall = engine::GameObject::Create("Wall");
  wall->AddComponent<engine::MeshFilter>()->mesh = engine::MeshBuilder::Box({20, 20, 0.2f});
  wall->AddComponent<engine::MeshRenderer>()->material().color = {0.8f, 0.8f, 0.8f, 1};
  wall->transform().SetPosition({0, 0, 3});
  auto* caster = engine::GameObject::Create("Caster");
  caster->AddComponent<engine::MeshFilter>()->mesh = engine::MeshBuilder::Box({0.6f, 0.6f, 0.6f});
  caster->AddComponent<engine::MeshRenderer>()->material().color = {0.8f, 0.2f, 0.2f, 1};
  caster->transform().SetPosition({-1, 0.5f, 0});
  auto* sun = engine::GameObject::Create("Sun")->AddComponent<engine::Light>();
  sun->transform().SetEulerAngles({15, 25, 0});
  sun->shadowDistance = 12;
  // Takes the renderer as a parameter, so the same scene can be drawn by the one that keeps its
  // map and by a new one, and returns the whole picture for comparison.
  auto frame = [&](engine::Renderer& r) {
    r.Render(*rt_, window_->width(), window_->height());
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(window_->ReadPixels(px, w, h));
    window_->SwapBuffers();
    return px;
  };
  frame(renderer_);
  frame(renderer_);  // the second frame keeps the map
  // Only the transform changes, so the renderer has to notice the move by itself and draw its kept
  // map again.
  caster->transform().SetPosition({0.8f, -0.6f, 0});
  std::vector<uint8_t> moved = frame(renderer_);

  // This renderer has no map from an earlier frame, so its picture shows where the shadow belongs.
  // Both use the same quality level, without which the pictures could not match byte for byte.
  engine::Renderer fresh;
  std::string err;
  ASSERT_TRUE(fresh.Init(err)) << err;
  fresh.SetQuality(GetParam());
  EXPECT_EQ(moved, frame(fresh));
  // Guards the comparison above, which would also hold if no shadow were in view: without shadows
  // the picture must differ.
  sun->shadows = false;
  EXPECT_NE(moved, frame(fresh)) << "the scene shows no shadow to move";
}

// Below full scale the upscale lays the overlay's texture on top in its own pass (and the
// overlay is not called); at full scale, or when it gives no texture, the overlay draws.
TEST_P(RenderTest, UpscaleLaysTheOverlaysTextureOnTop) {
  UnlitBox({1, 0, 0, 1});
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  const uint8_t halfGreen[4] = {0, 128, 0, 128};  // premultiplied: green at half cover
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, halfGreen);
  // The texture has one level only, and the default minifying filter expects mipmaps, without
  // which the texture would count as incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  const bool scaled = engine::QualityLevel(GetParam()).renderScale < 1;
  // The second round gives no texture, so even a scaled level must fall back to calling the
  // overlay.
  for (GLuint given : {tex, GLuint(0)}) {
    int overlayCalls = 0;
    renderer_.overlayLayer = [&](int, int) { return given; };
    renderer_.overlay = [&](int, int) { ++overlayCalls; };
    auto p = CentrePixel();
    if (scaled && given) {
      EXPECT_EQ(overlayCalls, 0);
      // With premultiplied colour the red keeps 1 - 128/255 of its 255, which is 127, and the
      // green adds its 128 unchanged.
      EXPECT_NEAR(p[0], 127, 3);
      EXPECT_NEAR(p[1], 128, 3);
    } else {
      EXPECT_EQ(overlayCalls, 1);
      // The overlay here only counts its calls and draws nothing, so the box stays pure red.
      EXPECT_GT(p[0], 240);
      EXPECT_LT(p[1], 15);
    }
  }
  glDeleteTextures(1, &tex);
}

TEST_P(RenderTest, OverlayDrawsAtTheWindowsFullSize) {
  UnlitBox({1, 0, 0, 1});
  int ow = 0, oh = 0;
  // Starts from 0 x 0, so the sizes below also show that the overlay was called at all. They must
  // be the window's even when the 3D view is drawn smaller.
  renderer_.overlay = [&](int w, int h) { ow = w, oh = h; };
  auto p = CentrePixel();
  EXPECT_GT(p[0], 240);
  EXPECT_EQ(ow, window_->width());
  EXPECT_EQ(oh, window_->height());
}

// A camera with a target texture draws its view into the texture (transparent where its
// background has alpha 0) and leaves the window to the other cameras.
TEST_P(RenderTest, ACameraWithATargetTextureDrawsIntoItNotTheWindow) {
  UnlitBox({1, 0, 0, 1});  // in front of the window's camera
  auto* stage = engine::GameObject::Create("Stage");
  // Far below the window's camera, so that neither camera has the other's box in view.
  stage->transform().SetPosition({0, -500, 0});
  auto* model = UnlitBox({0, 1, 0, 1});
  // false keeps the local position, so the box lands at the stage's own place; with the world
  // position kept, it would stay in front of the window's camera.
  model->transform().SetParent(&stage->transform(), false);
  auto* eye = engine::GameObject::Create("PreviewCamera");
  eye->transform().SetParent(&stage->transform(), false);
  eye->transform().SetLocalPosition({0, 0, -5});
  auto* preview = eye->AddComponent<engine::Camera>();
  preview->backgroundColor = {0, 0, 0, 0};
  preview->depth = 5;
  auto tex = std::make_shared<engine::UITexture>(32, 32);
  preview->targetTexture = tex;
  // The version tells users of the texture that its pixels have changed, so drawing into it must
  // move the number on.
  const uint32_t before = tex->version();

  auto p = CentrePixel();
  EXPECT_GT(p[0], 240) << "the window shows its own camera's view";
  EXPECT_LT(p[1], 15);
  EXPECT_NE(tex->version(), before) << "the texture was refreshed";
  // The middle of the 32 x 32 texture, where the green box is. The corner read below lies outside
  // the box and shows only the background.
  const uint8_t* centre = tex->PixelAt(16, 16);
  EXPECT_LT(centre[0], 15);
  EXPECT_GT(centre[1], 240);
  EXPECT_EQ(centre[3], 255);
  EXPECT_EQ(tex->PixelAt(0, 0)[3], 0) << "the background stays transparent";
}

INSTANTIATE_TEST_SUITE_P(Levels, RenderTest,
                         ::testing::Values(engine::RenderQuality::Low,
                                           engine::RenderQuality::Medium,
                                           engine::RenderQuality::High),
                         [](const auto& level) {
                           // Names each run after its level and not by its index. The test
                           // framework accepts only letters, digits and underscores here.
                           return std::string(engine::RenderQualityName(level.param));
                         });

// A fixture of its own, because RenderTest calls SetQuality after Init and would cover up the
// level that Init took from the setting.
class RenderQualitySettingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    window_ = engine::Window::Create({}, err);
    if (!window_) GTEST_SKIP() << "no GL window here: " << err;
    rt_ = std::make_unique<engine::Runtime>(testing_support::QuietOptions());
  }
  std::unique_ptr<engine::Window> window_;
  std::unique_ptr<engine::Runtime> rt_;
};

TEST_F(RenderQualitySettingTest, InitTakesTheLevelFromTheSetting) {
  struct Case {
    const char* value;
    engine::RenderQuality level;
    bool automatic;
  };
  const Case cases[] = {{"low", engine::RenderQuality::Low, false},
                        {"medium", engine::RenderQuality::Medium, false},
                        {"high", engine::RenderQuality::High, false},
                        {"auto", engine::RenderQuality::High, true}};
  for (const auto& c : cases) {
    // Set before the renderer is made, since Init reads it; each case gets a new renderer, so no
    // level carries over.
    engine::Settings::Current().Set("render.quality", c.value);
    engine::Renderer r;
    std::string err;
    ASSERT_TRUE(r.Init(err)) << c.value << ": " << err;
    EXPECT_EQ(r.quality(), c.level) << c.value;
    EXPECT_EQ(r.qualityIsAutomatic(), c.automatic) << c.value;
  }
}

TEST_F(RenderQualitySettingTest, InitRefusesAnUnknownLevel) {
  // The unknown value must make Init fail with a message that names the setting and the value, not
  // fall back to some level.
  engine::Settings::Current().Set("render.quality", "ultra");
  engine::Renderer r;
  std::string err;
  EXPECT_FALSE(r.Init(err));
  EXPECT_NE(err.find("render.quality"), std::string::npos) << err;
  EXPECT_NE(err.find("'ultra'"), std::string::npos) << err;
}

TEST(RenderQualityRun, RunRefusesAnUnknownLevel) {
  // This window only probes for GL and is gone again before Run starts. The temporary string just
  // receives an error text that is not used.
  if (!engine::Window::Create({}, *std::make_unique<std::string>()))
    GTEST_SKIP() << "no GL window here";
  std::string dir = testing_support::MakeTempDir("quality");
  app::RunOptions o;
  o.scene = "Gallery";
  // Keeps the run short even if the value were accepted, in which case the exit code below would
  // show it.
  o.frames = 2;
  o.contentDir = testing_support::ContentDir();
  // Inside the temporary folder, so the run's data is removed with it at the end.
  o.dataDir = dir + "/data";
  o.settings = {"render.quality=best"};
  o.quiet = true;
  EXPECT_EQ(app::Run(o), 1);
  std::filesystem::remove_all(dir);
}

TEST(GalleryScreenshot, RunWritesAPngOfTheGallery) {
  if (!engine::Window::Create({}, *std::make_unique<std::string>()))
    GTEST_SKIP() << "no GL window here";
  std::string dir = testing_support::MakeTempDir("gallery");
  app::RunOptions o;
  o.scene = "Gallery";
  o.frames = 5;
  o.contentDir = testing_support::ContentDir();
  o.dataDir = dir + "/data";
  o.screenshotFile = dir + "/g.png";
  o.quiet = true;
  EXPECT_EQ(app::Run(o), 0);
  EXPECT_TRUE(std::filesystem::exists(o.screenshotFile));
  // The size shows that a picture was really written, since a file that was merely created would
  // also exist.
  EXPECT_GT(std::filesystem::file_size(o.screenshotFile), 1000u);
  std::filesystem::remove_all(dir);
}

}  // namespace
