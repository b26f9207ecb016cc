/*
 * Turns a JSON input script into a list of events sorted by frame. Text and files enter by
 * separate functions, but both hand the parsed JSON to EventsFromJson, which checks the type and
 * range of the fields it uses before converting them and stops at the first bad entry. Times in
 * seconds become frame numbers here, so a player needs to compare frames only. The name table also
 * works in reverse, which is how the recorder writes entries this reader accepts.
 */
#include "app/input_script.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/core/time.h"
#include "engine/json/bounded_json.h"

namespace app {

namespace {
// Serves reading and writing alike. A new type also needs a case in EventsFromJson and a place in
// its unknown-type message, which lists the names by hand.
constexpr std::pair<const char*, ScriptEvent::Type> kTypeNames[] = {
    {"down", ScriptEvent::Type::Down},     {"drag", ScriptEvent::Type::Drag},
    {"up", ScriptEvent::Type::Up},         {"key_down", ScriptEvent::Type::KeyDown},
    {"key_up", ScriptEvent::Type::KeyUp},  {"click", ScriptEvent::Type::Click},
    {"quit", ScriptEvent::Type::Quit},     {"axis", ScriptEvent::Type::Axis},
    {"screen", ScriptEvent::Type::Screen}, {"step", ScriptEvent::Type::Step}};

// Leaves t untouched when no name matches.
bool TypeFromName(const std::string& name, ScriptEvent::Type& t) {
  for (auto& [n, v] : kTypeNames)
    if (name == n) {
      t = v;
      return true;
    }
  return false;
}

// A number field within [lo, hi] (so that it converts to the event's type without loss of range).
bool NumberIn(const nlohmann::json& e, const char* key, double lo, double hi, double& out) {
  // The key must be looked up first, since operator[] on a const object requires it to exist. A
  // number out of range is still stored in out, so callers have to go by the return value.
  if (!e.contains(key) || !e[key].is_number()) return false;
  out = e[key].get<double>();
  return out >= lo && out <= hi;
}

// On failure after the array check, out holds the entries before the bad one, still unsorted, so
// it is usable only when the result is true.
bool EventsFromJson(const nlohmann::json& j, const std::string& sourceName,
                    std::vector<ScriptEvent>& out, std::string& error) {
  if (!j.is_array()) {
    error = sourceName + ": an input script is a JSON array of events";
    return false;
  }
  out.clear();
  for (size_t i = 0; i < j.size(); ++i) {
    const auto& e = j[i];
    std::string where = sourceName + ": event " + std::to_string(i);
    if (!e.is_object() || !e.contains("type") || !e["type"].is_string()) {
      error = where + ": expected an object with a \"type\"";
      return false;
    }
    ScriptEvent ev{};
    if (!TypeFromName(e["type"].get<std::string>(), ev.type)) {
      error = where + ": unknown type '" + e["type"].get<std::string>() +
              "' (down, drag, up, key_down, key_up, click, quit, axis, screen, step)";
      return false;
    }
    // "frame" wins when an entry has both. It must be written as an integer, so 2.0 is refused. An
    // unsigned value above the int64_t range turns negative in the conversion and fails the lower
    // bound.
    if (e.contains("frame")) {
      if (!e["frame"].is_number_integer() || e["frame"].get<int64_t>() < 1 ||
          e["frame"].get<int64_t>() > kMaxRunFrames) {
        error =
            where + ": \"frame\" must be a whole number from 1 to " + std::to_string(kMaxRunFrames);
        return false;
      }
      ev.frame = e["frame"].get<int64_t>();
    } else if (e.contains("t")) {
      // The last moment a run reaches, so the frame number below cannot overflow.
      const double longest = double(kMaxRunFrames) / 60.0;
      double t = 0;
      if (!NumberIn(e, "t", 0, longest, t)) {
        error = where + ": \"t\" must be a number of seconds from 0 to " +
                std::to_string(int64_t(longest));
        return false;
      }
      // Frame k ends at k/60 s: the event lands before the first frame that reaches t.
      double ticks = t * double(engine::kTicksPerSecond);
      // At t = 1.2 the quotient is 72, so the frame is 72; t = 1.21 gives 72.6 and frame 73; t = 0
      // is raised to frame 1. Subtracting 1e-9 keeps a quotient that rounding left just above a
      // whole number from slipping to the next frame.
      ev.frame = std::max<int64_t>(
          1, int64_t(std::ceil(ticks / double(engine::kTicksPerHeadlessFrame) - 1e-9)));
    } else {
      error = where + ": needs \"t\" (seconds) or \"frame\"";
      return false;
    }
    double x = 0, y = 0;
    switch (ev.type) {
      case ScriptEvent::Type::Down:
      case ScriptEvent::Type::Drag:
      case ScriptEvent::Type::Up:
        // The bounds are those of float, so the narrowing below stays in range; points outside the
        // reference screen are accepted.
        if (!NumberIn(e, "x", -FLT_MAX, FLT_MAX, x) || !NumberIn(e, "y", -FLT_MAX, FLT_MAX, y)) {
          error = where + ": pointer events need numbers \"x\" and \"y\"";
          return false;
        }
        ev.x = float(x);
        ev.y = float(y);
        break;
      case ScriptEvent::Type::Axis:
        if (!NumberIn(e, "x", -1, 1, x) || !NumberIn(e, "y", -1, 1, y)) {
          error = where + ": axis events need numbers \"x\" and \"y\" from -1 to 1";
          return false;
        }
        ev.x = float(x);
        ev.y = float(y);
        break;
      case ScriptEvent::Type::KeyDown:
      case ScriptEvent::Type::KeyUp:
        // Only the presence of a string is checked; a name that matches no key still passes here.
        if (!e.contains("key") || !e["key"].is_string()) {
          error = where + ": key events need a \"key\" name";
          return false;
        }
        ev.key = e["key"].get<std::string>();
        break;
      case ScriptEvent::Type::Click:
        if (!e.contains("path") || !e["path"].is_string()) {
          error = where + ": click events need a \"path\" to a UI object";
          return false;
        }
        ev.path = e["path"].get<std::string>();
        break;
      case ScriptEvent::Type::Screen:
        // The integer test precedes each conversion, and the range is checked in 64 bits, before
        // the narrowing to int.
        if (!e.contains("width") || !e.contains("height") || !e["width"].is_number_integer() ||
            !e["height"].is_number_integer() || e["width"].get<int64_t>() < 1 ||
            e["width"].get<int64_t>() > 16384 || e["height"].get<int64_t>() < 1 ||
            e["height"].get<int64_t>() > 16384) {
          error =
              where + ": screen events need whole numbers \"width\" and \"height\" from 1 to 16384";
          return false;
        }
        ev.width = int(e["width"].get<int64_t>());
        ev.height = int(e["height"].get<int64_t>());
        break;
      case ScriptEvent::Type::Step: {
        double dt = 0;
        // Zero is allowed and gives a step of no ticks. The script holds seconds, the event engine
        // ticks.
        if (!NumberIn(e, "dt", 0, 3600, dt)) {
          error = where + ": step events need \"dt\", seconds from 0 to 3600";
          return false;
        }
        ev.stepTicks = engine::SecondsToTicks(dt);
        break;
      }
      case ScriptEvent::Type::Quit:
        break;
    }
    out.push_back(ev);
  }
  // The sort must be stable: a down and an up on the same frame have to stay in script order, or a
  // tap could be released before it starts.
  std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.frame < b.frame; });
  return true;
}

}  // namespace

// The result points to a string literal and stays valid for the whole program. "?" is returned for
// a value the table lacks, and the reader would refuse it.
const char* ScriptTypeName(ScriptEvent::Type type) {
  for (auto& [n, v] : kTypeNames)
    if (v == type) return n;
  return "?";
}

bool ParseInputScript(const std::string& text, const std::string& sourceName,
                      std::vector<ScriptEvent>& out, std::string& error) {
  nlohmann::json j;
  if (!engine::ParseJsonBounded(text, j, error, engine::JsonLimits{}, sourceName)) return false;
  return EventsFromJson(j, sourceName, out, error);
}

bool LoadInputScript(const std::string& file, std::vector<ScriptEvent>& out, std::string& error) {
  nlohmann::json j;
  // The path doubles as the source name in the messages about bad entries.
  if (!engine::ParseJsonFile(file, j, error)) return false;
  return EventsFromJson(j, file, out, error);
}

}  // namespace app
