#pragma once
// UITexture: an RGBA8 image kept on the CPU for the UI (sprites, font atlases). Rows are
// stored bottom row first, so texture coordinate (0, 0) is the lower-left pixel, matching
// the UI's y-up space and OpenGL. The UI renderer uploads it on first use and again after
// MarkChanged; ray casts read it for alpha hit tests, so it stays on the CPU.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class UITexture {
 public:
  UITexture(int width, int height)
      : width_(width), height_(height), pixels_(size_t(width) * size_t(height) * 4, 0) {}

  int width() const { return width_; }
  int height() const { return height_; }
  std::vector<uint8_t>& pixels() { return pixels_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  uint8_t* PixelAt(int x, int y) { return &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4]; }
  const uint8_t* PixelAt(int x, int y) const {
    return &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
  }
  // Alpha (0..1) of the pixel under texture coordinate `uv`, clamped to the edges.
  float AlphaAt(Vector2 uv) const {
    if (width_ <= 0 || height_ <= 0) return 0;
    int x = Mathf::Clamp(int(uv.x * float(width_)), 0, width_ - 1);
    int y = Mathf::Clamp(int(uv.y * float(height_)), 0, height_ - 1);
    return float(PixelAt(x, y)[3]) / 255.0f;
  }
  // Bumped by MarkChanged: the renderer re-uploads when it differs from what it has.
  uint32_t version() const { return version_; }
  void MarkChanged() { ++version_; }

 private:
  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
  uint32_t version_ = 1;
};

using UITexturePtr = std::shared_ptr<UITexture>;

}  // namespace engine
