/*
 * Turns records into JSON text and back by walking their registered field tables, so no record
 * type needs code of its own. Writing recurses between RecordValue and FieldValue, which build one
 * ordered_json tree that RecordToJson dumps at the end. Reading has several entry points, for
 * text, files and parsed values, and they all check for an object and then meet in
 * RecordFromJsonValue. Problems with single fields are collected as messages and do not turn the
 * result false.
 */
#include "engine/json/record_json.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/json/bounded_json.h"

namespace engine {

namespace {
using oj = nlohmann::ordered_json;

oj RecordValue(const RecordType& type, const void* self);

// `f` points at the field's own storage and `kind` alone picks the cast, so a field registered
// with the wrong kind would read foreign bytes. A kind that matches no case comes out as null.
oj FieldValue(const FieldType* ft, const void* f) {
  switch (ft->kind) {
    case FieldKind::Bool: return *static_cast<const bool*>(f);
    // Enums are read as 32-bit integers, so a registered enum has to be stored in four bytes.
    case FieldKind::Int:
    case FieldKind::Enum: return *static_cast<const int32_t*>(f);
    case FieldKind::Int64: return *static_cast<const int64_t*>(f);
    case FieldKind::Float: {
      float v = *static_cast<const float*>(f);
      // JSON has no infinity or NaN, so such a value is written as 0.
      return std::isfinite(v) ? oj(v) : oj(0.0f);
    }
    case FieldKind::Double: {
      double v = *static_cast<const double*>(f);
      return std::isfinite(v) ? oj(v) : oj(0.0);
    }
    case FieldKind::String: return *static_cast<const std::string*>(f);
    case FieldKind::Vector2: {
      auto v = *static_cast<const Vector2*>(f);
      // A braced list whose entries are all pairs starting with a string becomes an object, here
      // {"x":1.0,"y":2.0} for (1, 2).
      return oj{{"x", v.x}, {"y", v.y}};
    }
    case FieldKind::Vector3: {
      auto v = *static_cast<const Vector3*>(f);
      return oj{{"x", v.x}, {"y", v.y}, {"z", v.z}};
    }
    case FieldKind::Vector4: {
      auto v = *static_cast<const Vector4*>(f);
      return oj{{"x", v.x}, {"y", v.y}, {"z", v.z}, {"w", v.w}};
    }
    case FieldKind::Quaternion: {
      auto v = *static_cast<const Quaternion*>(f);
      return oj{{"x", v.x}, {"y", v.y}, {"z", v.z}, {"w", v.w}};
    }
    case FieldKind::Color: {
      auto c = *static_cast<const Color*>(f);
      return oj{{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}};
    }
    case FieldKind::ObjectRef: {
      Object* o = ft->readRef(f);
      return oj{{"instanceID", o ? o->GetInstanceID() : 0}};
    }
    case FieldKind::AssetRef: return ft->readAsset(f);
    case FieldKind::List: {
      oj arr = oj::array();
      // Elements go back through FieldValue, so lists of records or of lists nest to any depth.
      // The const_cast only satisfies the accessor's signature; nothing is written.
      const FieldType* et = ft->element();
      for (size_t i = 0, n = ft->listSize(f); i < n; ++i)
        arr.push_back(FieldValue(et, ft->listAt(const_cast<void*>(f), i)));
      return arr;
    }
    case FieldKind::Record: {
      // The nested type is looked up at write time; one that is not registered gives {} and no
      // error.
      const RecordType* rt = TypeRegistry::Instance().Find(ft->recordType());
      return rt ? RecordValue(*rt, f) : oj::object();
    }
    case FieldKind::Event: return oj::array();
    // The field holds a plain json, a different type from ordered_json, so it is converted by way
    // of text. Its keys arrive sorted, since plain json keeps them that way.
    case FieldKind::Json: return oj::parse(static_cast<const nlohmann::json*>(f)->dump());
  }
  return nullptr;
}

oj RecordValue(const RecordType& type, const void* self) {
  oj out = oj::object();
  for (auto& field : type.AllFields()) out[field.name] = FieldValue(field.type, field.access(const_cast<void*>(self)));
  return out;
}
}  // namespace

std::string RecordToJson(const RecordType& type, const void* record, bool pretty) {
  // An indent of -1 means one compact line.
  return RecordValue(type, record).dump(pretty ? 2 : -1);
}

bool RecordFromJson(std::string_view text, const RecordType& type, void* record,
                    const std::string& sourceName, std::string& error,
                    std::vector<std::string>* fieldErrors) {
  nlohmann::json j;
  if (!ParseJsonBounded(text, j, error, JsonLimits{}, sourceName)) return false;
  if (!j.is_object()) {
    error = sourceName + ": expected a JSON object";
    return false;
  }
  std::vector<std::string> errors;
  RecordFromJsonValue(j, type, record, sourceName, errors);
  // Replaces the caller's list, while the ReadRecord functions append to theirs. It is left alone
  // when parsing failed, and a null pointer drops the messages.
  if (fieldErrors) *fieldErrors = std::move(errors);
  return true;
}

bool ReadRecordJson(const nlohmann::json& j, const std::string& sourceName, const RecordType& type,
                    void* record, std::vector<std::string>& errors) {
  if (!j.is_object()) {
    errors.push_back(sourceName + ": expected a JSON object for " + type.name);
    return false;
  }
  RecordFromJsonValue(j, type, record, sourceName, errors);
  return true;
}

bool ReadRecordText(std::string_view text, const std::string& sourceName, const RecordType& type,
                    void* record, std::vector<std::string>& errors, const JsonLimits& limits) {
  nlohmann::json j;
  std::string error;
  if (!ParseJsonBounded(text, j, error, limits, sourceName)) {
    errors.push_back(error);
    return false;
  }
  return ReadRecordJson(j, sourceName, type, record, errors);
}

bool ReadRecordFile(const std::string& filePath, const RecordType& type, void* record,
                    std::vector<std::string>& errors, const JsonLimits& limits) {
  nlohmann::json j;
  std::string error;
  if (!ParseJsonFile(filePath, j, error, limits)) {
    errors.push_back(error);
    return false;
  }
  return ReadRecordJson(j, filePath, type, record, errors);
}

}  // namespace engine
