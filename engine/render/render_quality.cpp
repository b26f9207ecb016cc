#include "engine/render/render_quality.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Every level keeps shadows (they tell the player where the guards stand); the lower ones
// use a quarter of the texels and one fetch, and draw the view smaller, upscaled with
// linear filtering under the full-resolution UI.
constexpr RenderQualityLevel kLevels[] = {
    {0.5f, 512, 1, true},    // low
    {0.75f, 512, 1, false},  // medium
    {1.0f, 1024, 4, false},  // high
};
constexpr const char* kNames[] = {"low", "medium", "high"};

}  // namespace

const RenderQualityLevel& QualityLevel(RenderQuality q) { return kLevels[int(q)]; }
const char* RenderQualityName(RenderQuality q) { return kNames[int(q)]; }

bool ParseRenderQuality(std::string_view text, RenderQualitySetting& out, std::string& error) {
  if (text == "auto") {
    out = {true, RenderQuality::High};
    return true;
  }
  for (int i = 0; i < 3; ++i)
    if (text == kNames[i]) {
      out = {false, RenderQuality(i)};
      return true;
    }
  error = "render.quality: '" + std::string(text) + "' is not one of auto, low, medium, high";
  return false;
}

TargetSize ScaledTargetSize(int width, int height, float scale) {
  scale = std::clamp(scale, 0.0f, 1.0f);
  auto side = [scale](int n) {
    return std::clamp(int(std::lround(float(n) * scale)), 1, std::max(n, 1));
  };
  return {side(width), side(height)};
}

QualityGovernor::QualityGovernor(RenderQuality start, double budgetSeconds)
    : level_(start), budget_(budgetSeconds) {}

bool QualityGovernor::AddFrame(double seconds) {
  if (settled_) return false;
  int i = seen_++ - kWarmupFrames;
  if (i < 0) return false;
  times_[i] = seconds;
  if (i + 1 < kMeasuredFrames) return false;
  std::nth_element(times_, times_ + kMeasuredFrames / 2, times_ + kMeasuredFrames);
  lastMedian_ = times_[kMeasuredFrames / 2];
  seen_ = 0;
  // A paced frame that fits measures about the budget itself; allow for the pacing's
  // jitter before calling a level too slow.
  if (lastMedian_ <= budget_ * 1.15 || level_ == RenderQuality::Low) {
    settled_ = true;
    return false;
  }
  level_ = RenderQuality(int(level_) - 1);
  return true;
}

}  // namespace engine
