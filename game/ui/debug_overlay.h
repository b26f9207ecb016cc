#pragma once
// DebugOverlay: what designers and testers need to see of the stealth rules, drawn over
// the level as lines: each enemy's vision cone (its near and far reach as arcs), the reach
// of noise, the guards' patrol paths, the navigation mesh's polygon edges and the paths the
// agents follow now; and each enemy's state as a label above it. F3 shows and hides it;
// the app's --debug-draw shows it from the first frame.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class GameObject;
}

class DebugOverlay : public engine::Behaviour {
 public:
  enum class Kind : int32_t { Mesh, ConeNear, ConeFar, Noise, Patrol, AgentPath };
  struct Segment {
    engine::Vector3 a, b;
    Kind kind;
  };
  static engine::Color ColorOf(Kind k);
  struct Label {
    engine::Vector3 position;  // world space, above the enemy
    std::string text;
  };

  bool shown = false;
  float lineWidth = 0.06f;
  int arcSteps = 16;

  // A lasting overlay object (kept across scene loads). The app adds it at start with
  // --debug-draw, else at the first F3 (so runs without it carry no extra object).
  static DebugOverlay* Install(bool shownAtStart);
  // The installed overlay, or nullptr.
  static DebugOverlay* Instance();

  // What the last frame drew (empty while hidden).
  const std::vector<Segment>& segments() const { return segments_; }
  const std::vector<Label>& labels() const { return labels_; }
  // Gathers the lines and labels of the scene as it is now (no drawing).
  void Collect();

  void Awake() override;
  void OnDestroy() override;
  void Update() override;
  void LateUpdate() override;

 private:
  void Add(engine::Vector3 a, engine::Vector3 b, Kind k);
  void Arc(engine::Vector3 centre, engine::Vector3 forward, float angle, float radius, Kind k);
  void Circle(engine::Vector3 centre, float radius, Kind k);
  void Draw();

  int64_t installedFrame_ = -1;  // the F3 that installed it does not hide it again
  std::vector<Segment> segments_;
  std::vector<Label> labels_;
  std::vector<engine::GameObject*> lines_;  // pooled: one line renderer per segment
  engine::GameObject* canvas_ = nullptr;  // the labels' overlay canvas
  std::vector<engine::GameObject*> texts_;  // pooled: one screen-space label per enemy
};
