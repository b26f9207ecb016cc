// Drawn pixels, with a real GL context (SDL's offscreen driver, Mesa): faults that only
// show on screen. Skipped where no window can be made.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>

#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/font.h"
#include "engine/ui/mask.h"
#include "engine/ui/sprite_mask.h"
#include "engine/ui/sprite_raster.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_renderer.h"
#include "tests/support/ui_fixture.h"

namespace engine::uitest {
namespace {

struct Pixel {
  int r, g, b;
};

// The pixels of one drawn frame, top row first.
struct Shot {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;

  // x, y in reference units from the lower-left corner.
  Pixel At(float x, float y) const {
    int px = Mathf::Clamp(int(x / 1080.0f * float(w)), 0, w - 1);
    int py = Mathf::Clamp(int(y / 1920.0f * float(h)), 0, h - 1);
    const uint8_t* p = &rgba[(size_t(h - 1 - py) * size_t(w) + size_t(px)) * 4];
    return {p[0], p[1], p[2]};
  }
};

bool Near(Pixel a, Pixel b, int tol = 8) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

const Pixel kWhite{255, 255, 255};
const Pixel kRed{255, 0, 0};

// Drawing happens in a child process: llvmpipe keeps process-lifetime allocations in its
// generated code, which the leak checker of this process would report. The child inherits
// the test's runtime and scene (fork), draws, sends the pixels back and leaves without
// running exit handlers; this process only checks the pixels.
class UIPixelTest : public UIFixture {
 protected:
  UIPixelTest() { canvas = MakeCanvas(); }

  // Runs `script` in the child; each Draw() there becomes one Shot here. Skips the test
  // when the child cannot make a window.
  std::vector<Shot> Run(const std::function<void(const std::function<void()>& draw)>& script) {
    int fds[2];
    if (pipe(fds) != 0) {
      ADD_FAILURE() << "pipe failed";
      return {};
    }
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      ChildDraw(fds[1], script);
      _exit(0);
    }
    close(fds[1]);
    std::string data;
    char buf[65536];
    for (ssize_t n; (n = read(fds[0], buf, sizeof(buf))) > 0;) data.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ADD_FAILURE() << "the drawing process failed (status " << status << ")";
      return {};
    }
    if (data.rfind("skip:", 0) == 0) {
      skipReason = data.substr(5);
      return {};
    }
    if (data.rfind("fail:", 0) == 0) {
      ADD_FAILURE() << data.substr(5);
      return {};
    }
    std::vector<Shot> shots;
    size_t at = 0;
    while (at + 8 <= data.size()) {
      Shot s;
      std::memcpy(&s.w, data.data() + at, 4);
      std::memcpy(&s.h, data.data() + at + 4, 4);
      at += 8;
      size_t bytes = size_t(s.w) * size_t(s.h) * 4;
      if (at + bytes > data.size()) break;
      s.rgba.assign(data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + bytes));
      at += bytes;
      shots.push_back(std::move(s));
    }
    return shots;
  }

  Canvas* canvas = nullptr;
  std::string skipReason;

 private:
  void ChildDraw(int fd, const std::function<void(const std::function<void()>&)>& script) {
    auto send = [fd](const std::string& s) {
      size_t off = 0;
      while (off < s.size()) {
        ssize_t n = write(fd, s.data() + off, s.size() - off);
        if (n <= 0) return;
        off += size_t(n);
      }
    };
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
    setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
    WindowOptions o;
    o.width = 216;  // a fifth of the reference screen
    o.height = 384;
    o.vsync = false;
    o.resizable = false;
    std::string error;
    std::unique_ptr<Window> window = Window::Create(o, error);
    if (!window) return send("skip:no window: " + error);
    Renderer renderer;
    UIRenderer ui;
    if (!renderer.Init(error) || !ui.Init(error)) return send("fail:" + error);
    Screen::SetSize(window->width(), window->height());
    renderer.overlay = [&](int w, int h) { ui.Draw(rt, w, h); };
    std::string out;
    script([&] {
      rt.Frame();
      renderer.Render(rt, window->width(), window->height());
      std::vector<uint8_t> px;
      int w = 0, h = 0;
      if (!window->ReadPixels(px, w, h)) return;
      window->SwapBuffers();
      out.append(reinterpret_cast<const char*>(&w), 4);
      out.append(reinterpret_cast<const char*>(&h), 4);
      out.append(reinterpret_cast<const char*>(px.data()), px.size());
    });
    send(out);
  }
};

#define DRAW_OR_SKIP(shots, count)                     \
  if (!skipReason.empty()) GTEST_SKIP() << skipReason; \
  ASSERT_EQ(shots.size(), size_t(count))

TEST_F(UIPixelTest, HiddenCanvasGroup_DrawsNothing) {
  RectTransform* panel =
      MakeRect("Panel", &canvas->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  CanvasGroup* group = panel->gameObject().AddComponent<CanvasGroup>();
  Image* cover = MakeImage("Cover", &panel->gameObject(), {0, 0, 1080, 1920});
  auto shots = Run([&](const std::function<void()>& draw) {
    cover->gameObject().SetActive(false);
    draw();  // nothing at all: the background
    cover->gameObject().SetActive(true);
    group->alpha = 0;
    draw();
    group->alpha = 1;
    draw();
  });
  DRAW_OR_SKIP(shots, 3);
  EXPECT_EQ(shots[1].rgba, shots[0].rgba);  // the hidden group left every pixel alone
  EXPECT_TRUE(Near(shots[2].At(540, 960), kWhite));
}

// The UI is kept in a cached target between frames: an unchanged frame shows the same
// pixels, and any change (a colour here) shows on the next frame.
TEST_F(UIPixelTest, CachedUI_ShowsChangesOnTheNextFrame) {
  Image* panel = MakeImage("Panel", &canvas->gameObject(), {0, 0, 1080, 1920}, {1, 0, 0, 1});
  auto shots = Run([&](const std::function<void()>& draw) {
    draw();
    draw();  // nothing changed
    panel->color = {1, 1, 1, 1};
    draw();
  });
  DRAW_OR_SKIP(shots, 3);
  EXPECT_TRUE(Near(shots[0].At(540, 960), kRed));
  EXPECT_EQ(shots[1].rgba, shots[0].rgba);
  EXPECT_TRUE(Near(shots[2].At(540, 960), kWhite));
}

TEST_F(UIPixelTest, HalfFill_FillsHalfTheBar) {
  Image* bar = MakeImage("Bar", &canvas->gameObject(), {0, 800, 1080, 200}, {1, 0, 0, 1});
  bar->type = ImageType::Filled;
  bar->fillMethod = FillMethod::Horizontal;
  bar->fillAmount = 0.5f;
  auto shots = Run([&](const std::function<void()>& draw) { draw(); });
  DRAW_OR_SKIP(shots, 1);
  const Shot& s = shots[0];
  const Pixel bg = s.At(540, 100);
  EXPECT_FALSE(Near(bg, kRed));
  EXPECT_TRUE(Near(s.At(270, 900), kRed));
  EXPECT_TRUE(Near(s.At(520, 900), kRed));
  EXPECT_TRUE(Near(s.At(560, 900), bg));
  EXPECT_TRUE(Near(s.At(810, 900), bg));
  EXPECT_TRUE(Near(s.At(270, 700), bg));  // below the bar
}

TEST_F(UIPixelTest, SortingOrder_PutsTheHigherCanvasOnTop) {
  Canvas* top = MakeCanvas("Top", 4);
  MakeImage("Red", &top->gameObject(), {0, 0, 1080, 1920}, {1, 0, 0, 1});
  MakeImage("Green", &canvas->gameObject(), {0, 0, 1080, 1920}, {0, 1, 0, 1});  // later, order 0
  auto shots = Run([&](const std::function<void()>& draw) { draw(); });
  DRAW_OR_SKIP(shots, 1);
  EXPECT_TRUE(Near(shots[0].At(540, 960), kRed));
}

TEST_F(UIPixelTest, Mask_ClipsItsChildren) {
  Image* maskImage = MakeImage("Mask", &canvas->gameObject(), {200, 400, 400, 400});
  maskImage->gameObject().AddComponent<Mask>()->showMaskGraphic = false;
  MakeImage("Content", &maskImage->gameObject(), {-200, -400, 1080, 1920}, {1, 0, 0, 1});
  auto shots = Run([&](const std::function<void()>& draw) { draw(); });
  DRAW_OR_SKIP(shots, 1);
  const Shot& s = shots[0];
  const Pixel bg = s.At(100, 100);
  EXPECT_FALSE(Near(bg, kRed));
  EXPECT_TRUE(Near(s.At(400, 600), kRed));
  EXPECT_TRUE(Near(s.At(700, 600), bg));
  EXPECT_TRUE(Near(s.At(400, 1000), bg));
}

TEST_F(UIPixelTest, CircleSpriteMask_CutsARoundHoleInTheCover) {
  Image* cover = MakeImage("Cover", &canvas->gameObject(), {0, 0, 1080, 1920});
  cover->maskInteraction = MaskInteraction::VisibleOutsideMask;
  auto tex = std::make_shared<UITexture>(128, 128);
  SpriteShape circle;
  circle.type = SpriteShape::Type::Circle;
  circle.center = {64, 64};
  circle.radius = 64;
  RasterizeShapes({circle}, *tex);
  RectTransform* hole = MakeRect("Hole", &canvas->gameObject(), {0.5f, 0.5f}, {0.5f, 0.5f},
                                 {0.5f, 0.5f}, {600, 600}, {0, 0});
  hole->gameObject().AddComponent<SpriteMask>()->sprite = Sprites::Create(tex);
  auto shots = Run([&](const std::function<void()>& draw) { draw(); });
  DRAW_OR_SKIP(shots, 1);
  const Shot& s = shots[0];
  EXPECT_FALSE(Near(s.At(540, 960), kWhite));             // the middle of the hole
  EXPECT_TRUE(Near(s.At(540 + 280, 960 + 280), kWhite));  // inside the square, outside the circle
  EXPECT_TRUE(Near(s.At(50, 50), kWhite));
}

TEST_F(UIPixelTest, Text_DrawsItsGlyphsInsideItsRect) {
  if (!Font::Get()) GTEST_SKIP() << "no font";
  RectTransform* box = MakeBox("Label", &canvas->gameObject(), {140, 560, 800, 800});
  Text* text = box->gameObject().AddComponent<Text>();
  text->text = "H";
  text->fontSize = 600;
  text->alignment = TextAnchor::MiddleCenter;
  auto shots = Run([&](const std::function<void()>& draw) { draw(); });
  DRAW_OR_SKIP(shots, 1);
  const Shot& s = shots[0];
  // Bright pixels exist, and all of them lie inside the label's rect.
  int lit = 0, outside = 0;
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) {
      const uint8_t* p = &s.rgba[(size_t(y) * size_t(s.w) + size_t(x)) * 4];
      if (p[0] < 200) continue;
      ++lit;
      float ux = (float(x) + 0.5f) / float(s.w) * 1080,
            uy = (float(s.h - 1 - y) + 0.5f) / float(s.h) * 1920;
      if (ux < 140 || ux > 940 || uy < 560 || uy > 1360) ++outside;
    }
  EXPECT_GT(lit, 200);
  EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace engine::uitest
