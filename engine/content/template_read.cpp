// Reading: template and scene files into parsed trees, JSON values into declared fields.

#include <cmath>
#include <limits>

#include "engine/content/event_binding.h"
#include "engine/content/template_internal.h"
#include "engine/core/log.h"
#include "engine/json/bounded_json.h"
#include "engine/json/record_json.h"

namespace engine {

using nlohmann::json;

namespace content_internal {

std::string Describe(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a bool";
    case json::value_t::string:
      return "a string";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    case json::value_t::number_float:
      return "a number";
    default:
      return "an integer";
  }
}

// Looks one level deep, which covers a vector, quaternion or colour in either form; list elements
// each come back through LoadValue and are checked there. The result points into `v` and is valid
// only as long as `v` is.
const json* FloatOverflow(const json& v) {
  auto tooBig = [](const json& x) {
    // Only a float token can exceed a float: every int64 fits one.
    return x.is_number_float() &&
           std::fabs(x.get<double>()) > double(std::numeric_limits<float>::max());
  };
  if (tooBig(v)) return &v;
  if (v.is_array() || v.is_object())
    for (const json& e : v)
      if (tooBig(e)) return &e;
  return nullptr;
}

std::string FloatOverflowError(const json& number) {
  return "number " + number.dump() + " is out of the float range; keeping the default";
}

// An array must have exactly n elements, while the object form may carry extra keys. On failure
// `out` may be partly written: [1, 2, "a"] stores two numbers and then returns false, so callers
// read into a local buffer and copy it only on success.
bool ReadFloats(const json& v, float* out, size_t n) {
  if (v.is_array() && v.size() == n) {
    for (size_t i = 0; i < n; ++i) {
      if (!v[i].is_number()) return false;
      out[i] = v[i].get<float>();
    }
    return true;
  }
  // The record form writes {"x":..,"y":..}.
  static const char* keys[] = {"x", "y", "z", "w"};
  if (v.is_object() && n <= 4) {
    for (size_t i = 0; i < n; ++i) {
      auto it = v.find(keys[i]);
      if (it == v.end() || !it->is_number()) return false;
      out[i] = it->get<float>();
    }
    return true;
  }
  return false;
}

// Takes a hex string, an array of three or four numbers, or an object. Three numbers give alpha 1.
// In the object form a missing or non-numeric channel takes its default, so {"r": 1} is opaque red
// and {} opaque black, while a non-number in an array fails the read.
bool ReadColor(const json& v, Color& c) {
  if (v.is_string()) return Color::FromHex(v.get<std::string>(), c);
  if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
    float f[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_number()) return false;
      f[i] = v[i].get<float>();
    }
    c = {f[0], f[1], f[2], f[3]};
    return true;
  }
  if (v.is_object()) {
    auto get = [&](const char* k, float def) {
      auto it = v.find(k);
      return it != v.end() && it->is_number() ? it->get<float>() : def;
    };
    c = {get("r", 0), get("g", 0), get("b", 0), get("a", 1)};
    return true;
  }
  return false;
}

// Three array elements are Euler angles; four, or an object with x, y, z and w, are a quaternion.
// It is normalized, so [0, 0, 0, 2] becomes [0, 0, 0, 1] and content need not give unit length. An
// object with only x, y and z is refused.
bool ReadQuaternion(const json& v, Quaternion& q) {
  float f[4];
  if (v.is_array() && v.size() == 3 && ReadFloats(v, f, 3)) {
    q = Quaternion::Euler(f[0], f[1], f[2]);
    return true;
  }
  if (ReadFloats(v, f, 4)) {
    q = Quaternion{f[0], f[1], f[2], f[3]}.normalized();
    return true;
  }
  return false;
}

// Reads one value into `field`. On a type mismatch logs and leaves the default.
void LoadValue(const json& v, const FieldType* ft, void* field, BuildCtx& ctx,
               const std::string& where) {
  auto mismatch = [&](const char* expected) {
    ctx.Error(where, std::string("expected ") + expected + ", got " + Describe(v) +
                         "; keeping the default");
  };
  // Double is not listed since it holds the parsed number as it is; lists and records are checked
  // value by value when LoadValue is called for their parts.
  switch (ft->kind) {
    case FieldKind::Float:
    case FieldKind::Vector2:
    case FieldKind::Vector3:
    case FieldKind::Vector4:
    case FieldKind::Quaternion:
    case FieldKind::Color:
      // Checked before reading: converting such a number would give infinity.
      if (const json* big = FloatOverflow(v)) return ctx.Error(where, FloatOverflowError(*big));
      break;
    default:
      break;
  }
  switch (ft->kind) {
    case FieldKind::Bool:
      if (!v.is_boolean()) return mismatch("a bool");
      *static_cast<bool*>(field) = v.get<bool>();
      return;
    case FieldKind::Int: {
      if (!v.is_number_integer()) return mismatch("an integer");
      // Read as 64 bits first so that the range can be tested: 2147483648 is refused, where a
      // direct 32-bit read would wrap to -2147483648.
      int64_t i = v.get<int64_t>();
      if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
        return ctx.Error(where, "integer " + std::to_string(i) +
                                    " out of the 32-bit range; keeping the default");
      *static_cast<int32_t*>(field) = int32_t(i);
      return;
    }
    case FieldKind::Int64:
      if (!v.is_number_integer()) return mismatch("an integer");
      *static_cast<int64_t*>(field) = v.get<int64_t>();
      return;
    case FieldKind::Float:
      if (!v.is_number()) return mismatch("a number");
      *static_cast<float*>(field) = v.get<float>();
      return;
    case FieldKind::Double:
      if (!v.is_number()) return mismatch("a number");
      *static_cast<double*>(field) = v.get<double>();
      return;
    case FieldKind::String:
      if (!v.is_string()) return mismatch("a string");
      *static_cast<std::string*>(field) = v.get<std::string>();
      return;
    case FieldKind::Vector2: {
      float f[2];
      if (!ReadFloats(v, f, 2)) return mismatch("[x, y]");
      *static_cast<Vector2*>(field) = {f[0], f[1]};
      return;
    }
    case FieldKind::Vector3: {
      float f[3];
      if (!ReadFloats(v, f, 3)) return mismatch("[x, y, z]");
      *static_cast<Vector3*>(field) = {f[0], f[1], f[2]};
      return;
    }
    case FieldKind::Vector4: {
      float f[4];
      if (!ReadFloats(v, f, 4)) return mismatch("[x, y, z, w]");
      *static_cast<Vector4*>(field) = {f[0], f[1], f[2], f[3]};
      return;
    }
    case FieldKind::Quaternion: {
      Quaternion q;
      if (!ReadQuaternion(v, q))
        return mismatch("Euler angles [x, y, z] or a quaternion [x, y, z, w]");
      *static_cast<Quaternion*>(field) = q;
      return;
    }
    case FieldKind::Color: {
      Color c;
      if (!ReadColor(v, c))
        return mismatch("a colour (\"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a])");
      *static_cast<Color*>(field) = c;
      return;
    }
    case FieldKind::Enum: {
      if (v.is_number_integer()) {
        // Only the 32-bit range is tested, so an integer that matches no name is stored as it is.
        // The write goes through an int32_t pointer, so enum fields must be 32 bits wide.
        int64_t i = v.get<int64_t>();
        if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
          return ctx.Error(where, "enum value out of range; keeping the default");
        *static_cast<int32_t*>(field) = int32_t(i);
        return;
      }
      if (v.is_string() && ft->enumNames) {
        for (auto& [n, val] : ft->enumNames())
          if (n == v.get<std::string>()) {
            *static_cast<int32_t*>(field) = val;
            return;
          }
        return ctx.Error(where, "unknown " + std::string(ft->cppName) + " value '" +
                                    v.get<std::string>() + "'; keeping the default");
      }
      return mismatch("an enum value (integer or name)");
    }
    case FieldKind::ObjectRef:
      // Cleared at once rather than queued. On an instance entry null thereby removes a reference
      // the nested template set, since those were resolved before the overrides are read.
      if (v.is_null() || (v.is_object() && v.contains("instanceID"))) {
        // The record form names live objects by id, which means nothing in a new run.
        ft->clearRef(field);
        return;
      }
      if (!v.is_object() || !(v.contains("ref") || v.contains("live") || v.contains("#")))
        return mismatch("null or {\"ref\": \"path\"}");
      // The named object may not be built yet, so only the field's address and a copy of the value
      // are kept for ResolvePending.
      ctx.refs.push_back({field, ft, v, where});
      return;
    case FieldKind::AssetRef: {
      if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) return;
      std::string path;
      if (v.is_string())
        path = v.get<std::string>();
      else if (v.is_object() && v.contains("asset") && v["asset"].is_string())
        path = v["asset"].get<std::string>();
      else
        return mismatch("an asset path");
      std::string err;
      if (!ft->assignAsset(field, path, err)) ctx.Error(where, err);
      return;
    }
    case FieldKind::List: {
      if (!v.is_array()) return mismatch("an array");
      const FieldType* et = ft->element();
      // Sized in one step before any element is loaded: references inside elements queue the
      // address from listAt, and growing the list later could move the elements away from it. An
      // element that fails to load keeps what the resize left there, so positions still match the
      // JSON.
      ft->listResize(field, v.size());
      for (size_t i = 0; i < v.size(); ++i)
        LoadValue(v[i], et, ft->listAt(field, i), ctx, where + "[" + std::to_string(i) + "]");
      return;
    }
    case FieldKind::Record: {
      if (!v.is_object()) return mismatch("an object");
      const RecordType* rt = TypeRegistry::Instance().Find(ft->recordType());
      if (!rt)
        return ctx.Error(where, "record type " + std::string(ft->cppName) + " is not registered");
      // Fields the JSON does not name keep their values. The false lets a record declare fields of
      // its own called "type" or "enabled".
      LoadRecordFields(v, *rt, field, ctx, where, false);
      return;
    }
    case FieldKind::Json:
      *static_cast<json*>(field) = v;
      return;
    case FieldKind::Event: {
      if (!v.is_array()) return mismatch("an array of {\"target\", \"method\"}");
      // Calls name targets in the tree, so binding waits for ResolvePending; until then the field
      // is unchanged.
      ctx.events.push_back({static_cast<EventBinding*>(field), v, where});
      return;
    }
  }
}

void LoadRecordFields(const json& obj, const RecordType& type, void* self, BuildCtx& ctx,
                      const std::string& where, bool ignoreEngineKeys) {
  // nlohmann::json keeps object keys sorted, so fields load in key order, not in the order of the
  // file.
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    const std::string& key = it.key();
    if (ignoreEngineKeys && (key == "type" || key == "enabled")) continue;
    const FieldInfo* f = type.FindField(key);
    if (!f) {
      ctx.Error(where, "unknown field '" + key + "' of " + type.name);
      continue;
    }
    LoadValue(it.value(), f->type, f->access(self), ctx, where + ", field '" + key + "'");
  }
}

}  // namespace content_internal

using namespace content_internal;

// No template stands behind the context, so messages start with sourceName and go into `errors`
// instead of the log. Fields that fail keep their values, and the caller learns of it only from
// `errors`, since nothing is returned.
void RecordFromJsonValue(const nlohmann::json& j, const RecordType& type, void* self,
                         const std::string& sourceName, std::vector<std::string>& errors) {
  BuildCtx ctx;
  ctx.report = true;
  ctx.errors = &errors;
  ctx.file = sourceName;
  if (!j.is_object()) {
    errors.push_back(sourceName + ": expected a JSON object for " + type.name);
    return;
  }
  LoadRecordFields(j, type, self, ctx, type.name, false);
  // Records carry no object references that could be resolved here: leave them empty.
  ctx.refs.clear();
  ctx.events.clear();
}

namespace {
// Checks only the outer shape; mistakes inside nodes are reported when the tree is built.
TemplatePtr MakeTemplate(json root, const std::string& sourceName, const std::string& resourcePath,
                         bool isScene) {
  if (!root.is_object()) {
    Log::Error(sourceName + ": expected a JSON object at the top");
    return nullptr;
  }
  // InstantiateScene indexes "objects" on a const value, which requires the key to exist, so a
  // scene without it must be refused here.
  if (isScene && (!root.contains("objects") || !root["objects"].is_array())) {
    Log::Error(sourceName + ": a scene file needs an \"objects\" array");
    return nullptr;
  }
  auto data = std::make_shared<Template::Data>();
  data->file = sourceName;
  data->isScene = isScene;
  data->root = std::move(root);
  static int64_t nextId = 1;  // ids are unique across runtimes, so never reused
  // An id is used up only on success. Each parse makes a new Template with a new id, so keeping
  // one per path is up to the caller.
  return std::make_shared<Template>(resourcePath, data, nextId++);
}
}  // namespace

TemplatePtr ParseTemplateText(const std::string& text, const std::string& sourceName,
                              bool isScene) {
  json root;
  std::string err;
  if (!ParseJsonBounded(text, root, err, JsonLimits{}, sourceName)) {
    Log::Error(err);
    return nullptr;
  }
  // The source name doubles as the resource path, as text has no path of its own.
  return MakeTemplate(std::move(root), sourceName, sourceName, isScene);
}

TemplatePtr ParseTemplateFile(const std::string& filePath, const std::string& resourcePath,
                              bool isScene) {
  json root;
  std::string err;
  JsonLimits limits;
  // That is 67108864 bytes; the other limits keep their defaults, as all of them do in
  // ParseTemplateText.
  limits.maxBytes = 64u * 1024 * 1024;  // our own content: generous, still bounded
  if (!ParseJsonFile(filePath, root, err, limits)) {
    Log::Error(err);
    return nullptr;
  }
  return MakeTemplate(std::move(root), filePath, resourcePath, isScene);
}

}  // namespace engine
