// Reads content/Settings/Physics.json into a new world: gravity, whether queries hit
// triggers, and the pairs of layers that do not collide. A missing file means defaults;
// a bad entry is logged naming the file and the entry and is skipped.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/json/bounded_json.h"
#include "engine/physics/internal/world_impl.h"

namespace engine::detail {

namespace {

// A layer given by name or number; -1 (with `why` set) when it names none.
int ReadLayer(const nlohmann::json& v, std::string& why) {
  if (v.is_number_integer()) {
    int64_t n = v.get<int64_t>();
    if (n >= 0 && n <= 31) return int(n);
    why = "layer number " + std::to_string(n) + " is not in 0-31";
    return -1;
  }
  if (v.is_string()) {
    int l = LayerMask::NameToLayer(v.get<std::string>());
    if (l < 0) why = "no layer is named '" + v.get<std::string>() + "'";
    return l;
  }
  why = "expected a layer name or number";
  return -1;
}

}  // namespace

void WorldImpl::LoadSettings(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  nlohmann::json j;
  std::string err;
  if (!ParseJsonFile(path, j, err)) {
    Log::Error(err + "; using the default physics settings");
    return;
  }
  if (!j.is_object()) {
    Log::Error(path + ": expected a JSON object; using the default physics settings");
    return;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    const nlohmann::json& v = it.value();
    if (key == "gravity") {
      if (v.is_array() && v.size() == 3 && v[0].is_number() && v[1].is_number() &&
          v[2].is_number()) {
        gravity = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
        ++gravityVersion;
      } else {
        Log::Error(path + ": \"gravity\" must be [x, y, z]; keeping (0, -9.81, 0)");
      }
    } else if (key == "queriesHitTriggers") {
      if (v.is_boolean())
        queriesHitTriggers = v.get<bool>();
      else
        Log::Error(path + ": \"queriesHitTriggers\" must be true or false; keeping false");
    } else if (key == "ignore") {
      if (!v.is_array()) {
        Log::Error(path + ": \"ignore\" must be a list of [layer, layer] pairs");
        continue;
      }
      for (size_t i = 0; i < v.size(); ++i) {
        const std::string where = path + ": ignore[" + std::to_string(i) + "]";
        const nlohmann::json& pair = v[i];
        if (!pair.is_array() || pair.size() != 2) {
          Log::Error(where + ": expected a pair [layer, layer]; skipped");
          continue;
        }
        std::string why;
        int a = ReadLayer(pair[0], why);
        int b = a < 0 ? -1 : ReadLayer(pair[1], why);
        if (a < 0 || b < 0) {
          Log::Error(where + ": " + why + "; skipped");
          continue;
        }
        SetIgnore(a, b, true);
      }
    } else {
      Log::Error(path + ": unknown key '" + key + "'");
    }
  }
}

}  // namespace engine::detail
