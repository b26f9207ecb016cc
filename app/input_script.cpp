#include "app/input_script.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/json/bounded_json.h"

namespace app {

namespace {
bool TypeFromName(const std::string& name, ScriptEvent::Type& t) {
  static const std::pair<const char*, ScriptEvent::Type> names[] = {
      {"down", ScriptEvent::Type::Down},         {"drag", ScriptEvent::Type::Drag},
      {"up", ScriptEvent::Type::Up},             {"key_down", ScriptEvent::Type::KeyDown},
      {"key_up", ScriptEvent::Type::KeyUp},      {"click", ScriptEvent::Type::Click},
      {"quit", ScriptEvent::Type::Quit}};
  for (auto& [n, v] : names)
    if (name == n) {
      t = v;
      return true;
    }
  return false;
}

bool EventsFromJson(const nlohmann::json& j, const std::string& sourceName, std::vector<ScriptEvent>& out,
                    std::string& error) {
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
              "' (down, drag, up, key_down, key_up, click, quit)";
      return false;
    }
    if (e.contains("frame")) {
      if (!e["frame"].is_number_integer() || e["frame"].get<int64_t>() < 1) {
        error = where + ": \"frame\" must be a whole number from 1";
        return false;
      }
      ev.frame = e["frame"].get<int64_t>();
    } else if (e.contains("t")) {
      if (!e["t"].is_number() || e["t"].get<double>() < 0) {
        error = where + ": \"t\" must be a number of seconds from 0";
        return false;
      }
      // Frame k ends at k/60 s: the event lands before the first frame that reaches t.
      double ticks = e["t"].get<double>() * double(engine::kTicksPerSecond);
      ev.frame = std::max<int64_t>(1, int64_t(std::ceil(ticks / double(engine::kTicksPerHeadlessFrame) - 1e-9)));
    } else {
      error = where + ": needs \"t\" (seconds) or \"frame\"";
      return false;
    }
    bool pointer = ev.type == ScriptEvent::Type::Down || ev.type == ScriptEvent::Type::Drag ||
                   ev.type == ScriptEvent::Type::Up;
    if (pointer) {
      if (!e.contains("x") || !e.contains("y") || !e["x"].is_number() || !e["y"].is_number()) {
        error = where + ": pointer events need numbers \"x\" and \"y\"";
        return false;
      }
      ev.x = e["x"].get<float>();
      ev.y = e["y"].get<float>();
    }
    if (ev.type == ScriptEvent::Type::KeyDown || ev.type == ScriptEvent::Type::KeyUp) {
      if (!e.contains("key") || !e["key"].is_string()) {
        error = where + ": key events need a \"key\" name";
        return false;
      }
      ev.key = e["key"].get<std::string>();
    }
    if (ev.type == ScriptEvent::Type::Click) {
      if (!e.contains("path") || !e["path"].is_string()) {
        error = where + ": click events need a \"path\" to a UI object";
        return false;
      }
      ev.path = e["path"].get<std::string>();
    }
    out.push_back(ev);
  }
  std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.frame < b.frame; });
  return true;
}

}  // namespace

bool ParseInputScript(const std::string& text, const std::string& sourceName, std::vector<ScriptEvent>& out,
                      std::string& error) {
  nlohmann::json j;
  if (!engine::ParseJsonBounded(text, j, error, engine::JsonLimits{}, sourceName)) return false;
  return EventsFromJson(j, sourceName, out, error);
}

bool LoadInputScript(const std::string& file, std::vector<ScriptEvent>& out, std::string& error) {
  nlohmann::json j;
  if (!engine::ParseJsonFile(file, j, error)) return false;
  return EventsFromJson(j, file, out, error);
}

}  // namespace app
