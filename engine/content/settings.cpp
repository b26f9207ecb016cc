/*
 * Keeps settings as text in one map and converts them when they are read. Load fills the map and
 * Override may only change keys already in it, so Load has to come first. A getter returns the
 * caller's default for a missing key, and also, after logging, for text that does not convert.
 */
#include "engine/content/settings.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/json/bounded_json.h"

namespace engine {

void Settings::Load(const std::string& contentDir) {
  std::string file = contentDir + "/Settings/Game.json";
  std::error_code ec;  // a file that cannot be looked at is reported by the reader below
  if (!std::filesystem::exists(file, ec) && !ec) return;
  nlohmann::json j;
  std::string err;
  if (!ParseJsonFile(file, j, err)) {
    Log::Error("Settings: " + err);
    return;
  }
  if (!j.is_object()) {
    Log::Error("Settings: " + file + ": expected an object of key-value pairs");
    return;
  }
  // A value of the wrong kind loses only its own key; the rest still load.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const auto& v = it.value();
    if (v.is_string())
      values_[it.key()] = v.get<std::string>();
    else if (v.is_boolean())
      values_[it.key()] = v.get<bool>() ? "true" : "false";
    else if (v.is_number())
      values_[it.key()] = v.dump();
    else
      Log::Error("Settings: " + file + ": key '" + it.key() + "' must be a string, number or bool");
  }
}

bool Settings::Override(const std::string& assignment, std::string& error) {
  // Splits at the first '=', so "a=b=c" sets a to "b=c".
  size_t eq = assignment.find('=');
  if (eq == std::string::npos || eq == 0) {
    error = "expected key=value, got '" + assignment + "'";
    return false;
  }
  std::string key = assignment.substr(0, eq);
  auto it = values_.find(key);
  if (it == values_.end()) {
    std::string known;
    for (auto& [k, v] : values_) known += (known.empty() ? "" : ", ") + k;
    error = "no setting '" + key + "' (the settings are the keys of Settings/Game.json: " +
            (known.empty() ? "none yet" : known) + ")";
    return false;
  }
  // The text is not checked against the old value's kind; a bad one shows up in the getter. "key="
  // stores an empty string.
  it->second = assignment.substr(eq + 1);
  return true;
}

std::string Settings::GetString(const std::string& key, const std::string& def) const {
  auto it = values_.find(key);
  return it == values_.end() ? def : it->second;
}

int Settings::GetInt(const std::string& key, int def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  int v = 0;
  auto [p, ec] = std::from_chars(it->second.data(), it->second.data() + it->second.size(), v);
  // The whole text must be used: "3.0" stops at the dot and is refused, not cut to 3.
  if (ec != std::errc() || p != it->second.data() + it->second.size()) {
    Log::Error("Settings: '" + key + "' = '" + it->second + "' is not an integer; using " +
               std::to_string(def));
    return def;
  }
  return v;
}

float Settings::GetFloat(const std::string& key, float def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  try {
    size_t used = 0;
    float v = std::stof(it->second, &used);
    // stof throws when there is no number or it is out of range, and accepts trailing text, so
    // "1.5x" is caught by this length check.
    if (used == it->second.size()) return v;
  } catch (...) {
  }
  Log::Error("Settings: '" + key + "' = '" + it->second + "' is not a number; using the default");
  return def;
}

bool Settings::GetBool(const std::string& key, bool def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (it->second == "true" || it->second == "1") return true;
  if (it->second == "false" || it->second == "0") return false;
  Log::Error("Settings: '" + key + "' = '" + it->second +
             "' is not true or false; using the default");
  return def;
}

Settings& Settings::Current() {
  Runtime& rt = Runtime::Current();
  struct Holder {
    Settings settings;
    bool loaded = false;
  };
  auto& h = rt.Global<Holder>();
  if (!h.loaded) {
    // Set before loading, so an absent or broken file is tried once per runtime and not on each
    // call.
    h.loaded = true;
    h.settings.Load(rt.contentDir());
  }
  return h.settings;
}

}  // namespace engine
