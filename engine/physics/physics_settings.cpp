// Reads content/Settings/Physics.json into a new world: gravity, whether queries hit
// triggers, and the pairs of layers that do not collide. A missing file means defaults;
// the record loader reports unknown fields and wrong types (keeping the defaults), and a
// bad pair is logged naming the file and the entry and is skipped.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/json/record_json.h"
#include "engine/physics/internal/world_impl.h"

namespace engine {

// content/Settings/Physics.json as written; read by the record loader.
struct PhysicsSettingsFile {
  Vector3 gravity{0, -9.81f, 0};
  bool queriesHitTriggers = false;
  std::vector<nlohmann::json> ignore;  // [layer, layer] pairs, each by name or number
};

ENGINE_REGISTER_RECORD(PhysicsSettingsFile) {
  t.Field("gravity", &PhysicsSettingsFile::gravity);
  t.Field("queriesHitTriggers", &PhysicsSettingsFile::queriesHitTriggers);
  t.Field("ignore", &PhysicsSettingsFile::ignore);
}

}  // namespace engine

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
  PhysicsSettingsFile file;
  file.gravity = gravity;
  std::vector<std::string> errors;
  bool read = ReadRecordFile(path, file, errors);
  for (auto& e : errors) Log::Error(e);
  if (!read) {
    Log::Error(path + ": using the default physics settings");
    return;
  }
  if (!(file.gravity == gravity)) {
    gravity = file.gravity;
    ++gravityVersion;
  }
  queriesHitTriggers = file.queriesHitTriggers;
  for (size_t i = 0; i < file.ignore.size(); ++i) {
    const std::string where = path + ": ignore[" + std::to_string(i) + "]";
    const nlohmann::json& pair = file.ignore[i];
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
}

}  // namespace engine::detail
