#pragma once
// AnimationClip: keyframed tracks for the named parts of a model, plus animation events
// at clip times. Clips are content (content/Animations/NAME.json, format in
// docs/animation.md), loaded once per runtime and shared read-only by every animator and
// clip player that plays them.
//
// A track animates one property of one part: the part is a child object reached by a path
// from the animated object ("" is the object itself, "Body/ArmL" a grandchild), and the
// property is its local position, local rotation, local scale, or a declared field of one
// of its components (an alpha, a colour, a fill amount). Values between keys are linear
// (rotations: spherical) or held (step).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/type_registry.h"
#include "engine/core/math.h"

namespace engine {

enum class TrackProperty : int32_t {
  Position,  // local position (x, y, z)
  Rotation,  // local rotation, keyed as Euler angles (x, y, z) or a quaternion (x, y, z, w)
  Scale,     // local scale (x, y, z)
  Field,     // a declared field of a component of the part (1 to 4 numbers)
};

enum class TrackInterpolation : int32_t { Linear, Step };

struct ClipTrack {
  std::string path;  // part, relative to the animated object; "" is the object itself
  TrackProperty property = TrackProperty::Position;
  std::string component;  // Field tracks: registered component type name ("CanvasGroup")
  std::string field;      // Field tracks: declared field name ("alpha")
  TrackInterpolation interpolation = TrackInterpolation::Linear;
  bool eulerKeys = false;     // Rotation tracks keyed by Euler angles (interpolated per angle)
  int width = 3;              // numbers per key
  std::vector<float> times;   // ascending
  std::vector<float> values;  // times.size() * width

  // Value at clip time t (clamped to the first and last key); writes `width` numbers, or
  // four (a quaternion) for rotation tracks.
  void Sample(float t, float out[4]) const;
};

struct ClipEvent {
  float time = 0;
  std::string function;  // declared method called on the animated object's components
  MethodArg arg;         // argument as authored (numbers fill both i and f)
};

class AnimationClip {
 public:
  AnimationClip() = default;

  // Name used by override sets and clip players ("Armature_idle2").
  const std::string& name() const { return name_; }
  // Resource path it was loaded from ("Animations/Armature_idle2"); "" for a clip made in code.
  const std::string& path() const { return path_; }
  float length() const { return length_; }
  bool loop() const { return loop_; }
  // The part whose position track is the root motion ("" is the animated object).
  const std::string& rootPath() const { return rootPath_; }
  const std::vector<ClipTrack>& tracks() const { return tracks_; }
  // Sorted by time.
  const std::vector<ClipEvent>& events() const { return events_; }
  // Index of the position track of the root part, or -1.
  int rootTrack() const { return rootTrack_; }

  // Position of the root part at an unwrapped clip time: for a looping clip each whole
  // loop adds the clip's net root movement, so time differences give root motion.
  Vector3 RootPositionAt(double time) const;
  // Clip time that a state-local time maps to (wrapped for loops, clamped otherwise).
  float LocalTime(double time) const;

  // Parses clip JSON text. Errors name `sourceName`, the track or event and the key; the
  // clip keeps what was valid. nullptr only when the text is not a JSON object.
  static std::shared_ptr<AnimationClip> Parse(std::string_view text, const std::string& name,
                                              const std::string& sourceName,
                                              std::vector<std::string>& errors);
  // Loads "Animations/NAME" (or a bare "NAME") from the current runtime's content, cached
  // for the run. nullptr with a logged error when missing or unreadable.
  static std::shared_ptr<const AnimationClip> Load(const std::string& path);

 private:
  friend struct ClipParser;
  std::string name_;
  std::string path_;
  float length_ = 0;
  bool loop_ = false;
  std::string rootPath_;
  int rootTrack_ = -1;
  std::vector<ClipTrack> tracks_;
  std::vector<ClipEvent> events_;
};

using AnimationClipPtr = std::shared_ptr<const AnimationClip>;

// Content fields of clip type name a clip by its path.
template <>
struct AssetTraits<AnimationClipPtr> {
  static bool Load(const std::string& path, AnimationClipPtr& out, std::string& error);
  static std::string Path(const AnimationClipPtr& c) { return c ? c->path() : std::string(); }
};

}  // namespace engine
