#pragma once
// Quality levels of the 3D renderer and the governor that picks one from measured frame
// times. A phone-class GPU (or Mesa's llvmpipe standing in for one) pays for fragments, so
// each level trades fill: the 3D view's resolution (upscaled under a full-resolution UI),
// the shadow map's size and how many taps soften its edge, and the light's sky term.

#include <string>
#include <string_view>

namespace engine {

enum class RenderQuality { Low = 0, Medium = 1, High = 2 };

// What one level draws.
struct RenderQualityLevel {
  float renderScale;     // the 3D view's size against the window (1: full resolution)
  int shadowMapSize;     // texels on a side
  int shadowTaps;        // 1: one filtered fetch (2x2 PCF), 4: four of them
  bool lowDetailMeshes;  // round meshes draw their coarser copy (Mesh::lowDetail)
};

const RenderQualityLevel& QualityLevel(RenderQuality q);
const char* RenderQualityName(RenderQuality q);

// The `render.quality` setting: "auto" (measure, then settle) or a fixed level.
struct RenderQualitySetting {
  bool automatic = true;
  RenderQuality level = RenderQuality::High;  // the fixed level, or where auto starts
};
// Parses "auto", "low", "medium" or "high"; false with a message naming the setting and
// the accepted values otherwise.
bool ParseRenderQuality(std::string_view text, RenderQualitySetting& out, std::string& error);

// The size of the 3D view's target for a window of w x h at `scale`: rounded to the
// nearest pixel, never below 1 x 1, never above the window.
struct TargetSize {
  int width, height;
};
TargetSize ScaledTargetSize(int width, int height, float scale);

// Picks a level for "auto": starts at the top, skips the first frames after each change
// (uploads, shader compilation), takes the median of the next ones and steps down while
// that misses the frame budget; once a level fits (or the lowest is reached) it settles
// for the run. It decides from the frame times it is given only, so the same times give
// the same choice.
class QualityGovernor {
 public:
  static constexpr int kWarmupFrames = 20;
  static constexpr int kMeasuredFrames = 30;
  explicit QualityGovernor(RenderQuality start = RenderQuality::High,
                           double budgetSeconds = 1.0 / 60.0);
  // The time a frame may take (the game's target frame rate may change it).
  void SetBudget(double seconds) { budget_ = seconds; }
  // One frame's time; true when the level changed.
  bool AddFrame(double seconds);
  RenderQuality level() const { return level_; }
  bool settled() const { return settled_; }
  // The median frame time of the last finished measurement (0 before the first).
  double lastMedian() const { return lastMedian_; }

 private:
  RenderQuality level_;
  double budget_;
  bool settled_ = false;
  int seen_ = 0;
  double times_[kMeasuredFrames] = {};
  double lastMedian_ = 0;
};

}  // namespace engine
