/*
 * Turns clip text into an AnimationClip and samples it by time. The text is first read into plain
 * records; ClipParser then drops tracks and events it cannot use and settles the length, the loop
 * flag, the event order and the root track, in that order. Problems go to the caller's error list,
 * so a clip can come back together with errors. At playback LocalTime folds a running time into
 * the clip, and a track's Sample blends the keys around it, relying on ascending key times and
 * values packed at one width per track.
 */
#include "engine/anim/animation_clip.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/anim/animation_world.h"
#include "engine/anim/internal/asset_files.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/json/record_json.h"

namespace engine {

using nlohmann::json;

namespace {

// Index of the last key at or before t (keys ascending, at least one).
size_t KeyAt(const std::vector<float>& times, float t) {
  // Among keys at the same time the last one wins: for times {0, 1, 1, 2} and t = 1 this finds
  // index 3 and returns 2. A t before the first key returns 0.
  auto it = std::upper_bound(times.begin(), times.end(), t);
  return it == times.begin() ? 0 : size_t(it - times.begin()) - 1;
}

// Needs room for four floats in out. On false, width is untouched but out may already hold the
// leading numbers of a bad array.
bool ReadNumbers(const json& v, float* out, int& width) {
  if (v.is_number()) {
    out[0] = v.get<float>();
    width = 1;
    return true;
  }
  if (v.is_string()) {  // a colour
    Color c;
    if (!Color::FromHex(v.get<std::string>(), c)) return false;
    out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
    width = 4;
    return true;
  }
  if (!v.is_array() || v.empty() || v.size() > 4) return false;
  for (size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_number()) return false;
    out[i] = v[i].get<float>();
  }
  width = int(v.size());
  return true;
}

// Fills the other numeric forms too, so 2.75 also gives i = 2 and b = true. The integer test must
// precede is_number, which is true for integers as well. Text leaves the numeric forms at their
// defaults.
MethodArg ReadArg(const json& a) {
  MethodArg arg;
  if (a.is_boolean()) {
    arg.kind = ArgKind::Bool;
    arg.b = a.get<bool>();
    arg.i = arg.b ? 1 : 0;
    arg.f = float(arg.i);
  } else if (a.is_number_integer()) {
    arg.kind = ArgKind::Int;
    // Clamped instead of wrapped: 3000000000 becomes 2147483647.
    arg.i = int32_t(std::clamp<int64_t>(a.get<int64_t>(), INT32_MIN, INT32_MAX));
    arg.f = float(arg.i);
    arg.b = arg.i != 0;
  } else if (a.is_number()) {
    arg.kind = ArgKind::Float;
    arg.f = a.get<float>();
    arg.i = int32_t(arg.f);
    arg.b = arg.f != 0;
  } else if (a.is_string()) {
    arg.kind = ArgKind::String;
    arg.s = a.get<std::string>();
  }
  return arg;
}

}  // namespace

void ClipTrack::Sample(float t, float out[4]) const {
  const size_t n = times.size();
  if (n == 0) {
    // With no keys the result is (0, 0, 0, 1), which read as a quaternion is no rotation.
    out[0] = out[1] = out[2] = 0;
    out[3] = 1;
    return;
  }
  const int w = width;
  size_t i = KeyAt(times, t);
  // Values are packed key after key: at width 3, key 2 starts at values[6].
  const float* a = &values[i * size_t(w)];
  float v[4] = {0, 0, 0, 0};
  // Holds the key's value for step tracks, from the last key on, and at or before the first key.
  if (interpolation == TrackInterpolation::Step || i + 1 >= n || t <= times[i]) {
    for (int k = 0; k < w; ++k) v[k] = a[k];
  } else {
    const float* b = &values[(i + 1) * size_t(w)];
    float span = times[i + 1] - times[i];
    // Keys (1, 10) and (3, 20) sampled at 1.5 give u = 0.25 and so 12.5.
    float u = span > 0 ? (t - times[i]) / span : 1.0f;
    // Only quaternion keys take the slerp. Euler keys are blended angle by angle below, so keys of
    // 0 and 360 degrees make a full turn, which as quaternions would be no movement.
    if (property == TrackProperty::Rotation && !eulerKeys) {
      Quaternion q = Quaternion::Slerp({a[0], a[1], a[2], a[3]}, {b[0], b[1], b[2], b[3]}, u);
      out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
      return;
    }
    for (int k = 0; k < w; ++k) v[k] = a[k] + (b[k] - a[k]) * u;
  }
  // Rotations leave as a quaternion in all four slots, whichever form the keys have; held
  // quaternion keys are normalized here.
  if (property == TrackProperty::Rotation) {
    Quaternion q = eulerKeys ? Quaternion::Euler(v[0], v[1], v[2])
                             : Quaternion(v[0], v[1], v[2], v[3]).normalized();
    out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
    return;
  }
  for (int k = 0; k < 4; ++k) out[k] = v[k];
}

// A looping clip wraps: with length 2, time 5 gives 1 and -0.5 gives 1.5. Time 2 gives 0, the
// first pose, while a clip that plays once clamps there and gives its last pose. Folding happens
// in double before narrowing, so long playback keeps its precision.
float AnimationClip::LocalTime(double time) const {
  if (length_ <= 0) return 0;
  if (loop_) {
    double t = std::fmod(time, double(length_));
    if (t < 0) t += length_;
    return float(t);
  }
  return float(std::clamp(time, 0.0, double(length_)));
}

// Lets root motion add up across loops instead of jumping back. With length 2 and x going linearly
// from 0 to 3, time 5 samples 1.5 at local time 1 and adds two whole loops of 3, giving 7.5.
// Without a root track the result is zero.
Vector3 AnimationClip::RootPositionAt(double time) const {
  if (rootTrack_ < 0) return {};
  const ClipTrack& tr = tracks_[size_t(rootTrack_)];
  float v[4];
  tr.Sample(LocalTime(time), v);
  Vector3 p{v[0], v[1], v[2]};
  if (loop_ && length_ > 0) {
    double loops = std::floor(time / double(length_));
    if (loops != 0) {
      float a[4], b[4];
      tr.Sample(0, a);
      // Samples the track at the length directly, since LocalTime would fold that time to 0 and
      // the travel per loop would come out as nothing.
      tr.Sample(length_, b);
      p += Vector3{b[0] - a[0], b[1] - a[1], b[2] - a[2]} * float(loops);
    }
  }
  return p;
}

// A clip file as written: the record loader checks its fields' names and types; the
// parser below checks what they mean together. Keys and event arguments take several
// shapes and are read as they were written.
struct ClipTrackFile {
  std::string path;
  std::string property;
  std::string component;
  std::string field;
  std::string interpolation;  // "linear" (also when empty) or "step"
  json keys;                  // [[time, value], ...] or [{"time", "value"}, ...]
};
struct ClipEventFile {
  // ParseEvent's finite check turns a missing time into an error and drops the event.
  float time = std::numeric_limits<float>::quiet_NaN();  // NaN: not given
  std::string function;
  json arg;  // a bool, number or text; null: none
};
struct AnimationClipFile {
  std::string name;
  float length = std::numeric_limits<float>::quiet_NaN();  // NaN: from the last key or event
  bool loop = false;
  std::string root;
  std::vector<ClipTrackFile> tracks;
  std::vector<ClipEventFile> events;
};

// These strings are the keys of the clip file's JSON, so renaming one changes the file format.
ENGINE_REGISTER_RECORD(ClipTrackFile) {
  t.Field("path", &ClipTrackFile::path);
  t.Field("property", &ClipTrackFile::property);
  t.Field("component", &ClipTrackFile::component);
  t.Field("field", &ClipTrackFile::field);
  t.Field("interpolation", &ClipTrackFile::interpolation);
  t.Field("keys", &ClipTrackFile::keys);
}
ENGINE_REGISTER_RECORD(ClipEventFile) {
  t.Field("time", &ClipEventFile::time);
  t.Field("function", &ClipEventFile::function);
  t.Field("arg", &ClipEventFile::arg);
}
ENGINE_REGISTER_RECORD(AnimationClipFile) {
  t.Field("name", &AnimationClipFile::name);
  t.Field("length", &AnimationClipFile::length);
  t.Field("loop", &AnimationClipFile::loop);
  t.Field("root", &AnimationClipFile::root);
  t.Field("tracks", &AnimationClipFile::tracks);
  t.Field("events", &AnimationClipFile::events);
}

// Turns a clip file's record into an AnimationClip, collecting every problem.
struct ClipParser {
  // All three refer to the caller's objects, so a parser must not outlive the FromFile call that
  // makes it.
  AnimationClip& clip;
  const std::string& source;
  std::vector<std::string>& errors;

  static std::shared_ptr<AnimationClip> FromFile(const AnimationClipFile& file,
                                                 const std::string& name, const std::string& path,
                                                 const std::string& sourceName,
                                                 std::vector<std::string>& errors);

  // Only records the problem. Callers that return with it drop the track or event at hand, while
  // those that go on keep it with a default or corrected value.
  void Error(const std::string& where, const std::string& what) {
    errors.push_back(source + ": " + where + ": " + what);
  }

  // The track joins the clip only on the last line, so an early return leaves nothing half read
  // behind and the other tracks still load.
  void ParseTrack(const ClipTrackFile& file, size_t index) {
    std::string where = "tracks[" + std::to_string(index) + "]";
    ClipTrack tr;
    tr.path = file.path;
    tr.component = file.component;
    tr.field = file.field;
    const std::string& property = file.property;
    if (file.interpolation == "step") {
      tr.interpolation = TrackInterpolation::Step;
    } else if (!file.interpolation.empty() && file.interpolation != "linear") {
      Error(where, "unknown interpolation '" + file.interpolation + "' (linear or step)");
    }
    // Naming either one makes this a field track, which then needs both; 'property' may be left
    // out or say "field".
    if (!tr.field.empty() || !tr.component.empty()) {
      if (tr.field.empty() || tr.component.empty())
        return Error(where, "a field track needs both 'component' and 'field'");
      if (!property.empty() && property != "field")
        return Error(where, "a track has either 'property' or 'component' and 'field'");
      tr.property = TrackProperty::Field;
    } else if (property == "position") {
      tr.property = TrackProperty::Position;
    } else if (property == "rotation") {
      tr.property = TrackProperty::Rotation;
    } else if (property == "scale") {
      tr.property = TrackProperty::Scale;
    } else {
      return Error(where,
                   property.empty()
                       ? "missing 'property' (position, rotation, scale) or 'component'/'field'"
                       : "unknown property '" + property + "' (position, rotation, scale)");
    }
    const json* keys = &file.keys;
    if (!keys->is_array() || keys->empty())
      return Error(where, "'keys' must be a non-empty array of [time, value]");
    int width = -1;
    // Starts below zero so that a first key at 0 passes. Equal times pass too and make a jump: at
    // the shared time KeyAt picks the later key.
    float lastTime = -1;
    for (size_t i = 0; i < keys->size(); ++i) {
      const json& key = (*keys)[i];
      std::string kw = where + ", keys[" + std::to_string(i) + "]";
      const json* tv = nullptr;
      const json* vv = nullptr;
      if (key.is_array() && key.size() == 2) {
        tv = &key[0];
        vv = &key[1];
      } else if (key.is_object() && key.contains("time") && key.contains("value")) {
        tv = &key["time"];
        vv = &key["value"];
      }
      if (!tv || !tv->is_number())
        return Error(kw, "expected [time, value] or {\"time\": t, \"value\": v}");
      float t = tv->get<float>();
      if (!std::isfinite(t) || t < 0) return Error(kw, "key time must be a number >= 0");
      if (t < lastTime) return Error(kw, "key times must ascend");
      float nums[4] = {0, 0, 0, 0};
      int w = 0;
      if (!ReadNumbers(*vv, nums, w))
        return Error(kw, "value must be a number, an array of 1 to 4 numbers or a colour");
      // The first key sets the width for the whole track, which lets Sample index the packed
      // values.
      if (width < 0) width = w;
      if (w != width) return Error(kw, "every key of a track has the same number of values");
      lastTime = t;
      tr.times.push_back(t);
      tr.values.insert(tr.values.end(), nums, nums + w);
    }
    tr.width = width;
    // Field tracks pass here with any width from 1 to 4.
    if (tr.property == TrackProperty::Position || tr.property == TrackProperty::Scale) {
      if (width != 3) return Error(where, "position and scale keys are [x, y, z]");
    } else if (tr.property == TrackProperty::Rotation) {
      if (width == 3) {
        tr.eulerKeys = true;
      } else if (width == 4) {
        for (size_t i = 0; i < tr.times.size(); ++i) {
          float* q = &tr.values[i * 4];
          Quaternion n = Quaternion(q[0], q[1], q[2], q[3]).normalized();
          // Keep neighbours in one hemisphere so interpolation takes the short way.
          if (i > 0) {
            // The previous key has already been flipped if needed, so the choice carries along: w
            // values of 1, -1, -1 become 1, 1, 1.
            const float* p = &tr.values[(i - 1) * 4];
            if (n.x * p[0] + n.y * p[1] + n.z * p[2] + n.w * p[3] < 0) n = {-n.x, -n.y, -n.z, -n.w};
          }
          q[0] = n.x, q[1] = n.y, q[2] = n.z, q[3] = n.w;
        }
      } else {
        return Error(where,
                     "rotation keys are Euler angles [x, y, z] or a quaternion [x, y, z, w]");
      }
    }
    clip.tracks_.push_back(std::move(tr));
  }

  // A wrong 'arg' is reported but the event stays, with a default argument; a bad time or an empty
  // function drops it.
  void ParseEvent(const ClipEventFile& file, size_t index) {
    std::string where = "events[" + std::to_string(index) + "]";
    ClipEvent ev;
    ev.time = file.time;
    ev.function = file.function;
    // Null has to be sorted out first because is_primitive is true for it as well.
    if (!file.arg.is_null()) {
      if (file.arg.is_primitive())
        ev.arg = ReadArg(file.arg);
      else
        Error(where + ", field 'arg'", "expected a bool, a number or a text");
    }
    if (!std::isfinite(ev.time) || ev.time < 0) return Error(where, "'time' must be a number >= 0");
    if (ev.function.empty()) return Error(where, "'function' names the method to call");
    clip.events_.push_back(std::move(ev));
  }

  // The order matters: tracks and events are read before a length is derived from them, and the
  // loop check and the event clamp need the final length.
  void Parse(const AnimationClipFile& file) {
    if (!file.name.empty()) clip.name_ = file.name;
    bool hasLength = !std::isnan(file.length);
    if (hasLength && file.length < 0) {
      Error("length", "must be a number >= 0");
      hasLength = false;
    }
    // A given length holds even when keys lie beyond it; LocalTime then does not reach those keys.
    clip.length_ = hasLength ? file.length : 0;
    clip.loop_ = file.loop;
    clip.rootPath_ = file.root;
    for (size_t i = 0; i < file.tracks.size(); ++i) ParseTrack(file.tracks[i], i);
    for (size_t i = 0; i < file.events.size(); ++i) ParseEvent(file.events[i], i);
    // With a last key at 1.5 and an event at 2 the length becomes 2. Calling back() is valid
    // because ParseTrack rejects empty key lists.
    if (!hasLength) {
      for (auto& tr : clip.tracks_) clip.length_ = std::max(clip.length_, tr.times.back());
      for (auto& ev : clip.events_) clip.length_ = std::max(clip.length_, ev.time);
    }
    if (clip.loop_ && clip.length_ <= 0) {
      Error("loop", "a clip of length 0 cannot loop; playing it once");
      clip.loop_ = false;
    }
    for (auto& ev : clip.events_)
      if (ev.time > clip.length_) {
        Error("event '" + ev.function + "'",
              "time " + std::to_string(ev.time) + " is past the clip's end; moved to the end");
        ev.time = clip.length_;
      }
    // Sorted after the clamp, which can bring events to the same time; the stable sort keeps those
    // in file order.
    std::stable_sort(clip.events_.begin(), clip.events_.end(),
                     [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    // The first position track on the root path wins. The index counts kept tracks, not those in
    // the file.
    for (size_t i = 0; i < clip.tracks_.size(); ++i)
      if (clip.tracks_[i].property == TrackProperty::Position &&
          clip.tracks_[i].path == clip.rootPath_) {
        clip.rootTrack_ = int(i);
        break;
      }
  }
};

std::shared_ptr<AnimationClip> ClipParser::FromFile(const AnimationClipFile& file,
                                                    const std::string& name,
                                                    const std::string& path,
                                                    const std::string& sourceName,
                                                    std::vector<std::string>& errors) {
  auto clip = std::make_shared<AnimationClip>();
  // The caller's name is a fallback: Parse replaces it when the file gives one.
  clip->name_ = name;
  clip->path_ = path;
  ClipParser p{*clip, sourceName, errors};
  p.Parse(file);
  return clip;
}

std::shared_ptr<AnimationClip> AnimationClip::Parse(std::string_view text, const std::string& name,
                                                    const std::string& sourceName,
                                                    std::vector<std::string>& errors) {
  AnimationClipFile file;
  // Null comes back only when the record cannot be read; meaning errors still yield a clip, so
  // callers should look at errors too.
  if (!ReadRecordText(text, sourceName, file, errors)) return nullptr;
  return ClipParser::FromFile(file, name, "", sourceName, errors);
}

AnimationClipPtr AnimationClip::Load(const std::string& path) {
  return Runtime::Current().Global<AnimationWorld>().LoadClip(path);
}

std::shared_ptr<AnimationClip> LoadClipFile(const std::string& filePath,
                                            const std::string& resourcePath,
                                            const std::string& name,
                                            std::vector<std::string>& errors) {
  AnimationClipFile file;
  if (!ReadRecordFile(filePath, file, errors)) return nullptr;
  // The resource path becomes the clip's path, while the file path only labels the error messages.
  return ClipParser::FromFile(file, name, resourcePath, filePath, errors);
}

// The error names just the path, and out is null whenever this returns false.
bool AssetTraits<AnimationClipPtr>::Load(const std::string& path, AnimationClipPtr& out,
                                         std::string& error) {
  out = AnimationClip::Load(path);
  if (!out) error = "animation clip '" + path + "' could not be loaded";
  return out != nullptr;
}

}  // namespace engine
