#pragma once
// The engine's JSON form for plain records (what saved data and small payloads use):
// fields in declaration order, enums as integers, vectors as {"x","y","z"}, colours as
// {"r","g","b","a"}, nested records inline, lists as arrays, object references as
// {"instanceID": N} (0 for none). Reading uses the bounded parser, keeps defaults for
// absent fields and reports every bad field.

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "engine/content/type_registry.h"
#include "engine/json/bounded_json.h"

namespace engine {

// A field of type nlohmann::json keeps its value as parsed (FieldKind::Json).
template <>
struct detail::IsJsonValue<nlohmann::json> : std::true_type {};

std::string RecordToJson(const RecordType& type, const void* record, bool pretty = false);
// False when the text is not JSON (error set); field errors go to `errors` and keep
// the defaults.
bool RecordFromJson(std::string_view text, const RecordType& type, void* record,
                    const std::string& sourceName, std::string& error,
                    std::vector<std::string>* fieldErrors = nullptr);
// Internal: from an already parsed value.
void RecordFromJsonValue(const nlohmann::json& j, const RecordType& type, void* self,
                         const std::string& sourceName, std::vector<std::string>& errors);

// Content files read as records: the one loader every content format goes through, so a
// broken file of any kind fails the same way. False, with the reason in `errors`, when the
// text is not JSON or not an object; otherwise every unknown field and wrongly typed value
// is in `errors` as "<source>: <record type>[, field 'f']: ..." and keeps its default.
bool ReadRecordText(std::string_view text, const std::string& sourceName, const RecordType& type,
                    void* record, std::vector<std::string>& errors, const JsonLimits& limits = {});
bool ReadRecordFile(const std::string& filePath, const RecordType& type, void* record,
                    std::vector<std::string>& errors, const JsonLimits& limits = {});
// From an already parsed value (a file whose top level says which record it holds).
bool ReadRecordJson(const nlohmann::json& j, const std::string& sourceName, const RecordType& type,
                    void* record, std::vector<std::string>& errors);
template <class T>
bool ReadRecordJson(const nlohmann::json& j, const std::string& sourceName, T& record,
                    std::vector<std::string>& errors) {
  const RecordType* type = TypeRegistry::Instance().Find<T>();
  if (!type) {
    errors.push_back(sourceName + ": record type " + std::string(TypeName<T>()) +
                     " is not registered");
    return false;
  }
  return ReadRecordJson(j, sourceName, *type, &record, errors);
}

template <class T>
bool ReadRecordText(std::string_view text, const std::string& sourceName, T& record,
                    std::vector<std::string>& errors, const JsonLimits& limits = {}) {
  const RecordType* type = TypeRegistry::Instance().Find<T>();
  if (!type) {
    errors.push_back(sourceName + ": record type " + std::string(TypeName<T>()) +
                     " is not registered");
    return false;
  }
  return ReadRecordText(text, sourceName, *type, &record, errors, limits);
}
template <class T>
bool ReadRecordFile(const std::string& filePath, T& record, std::vector<std::string>& errors,
                    const JsonLimits& limits = {}) {
  const RecordType* type = TypeRegistry::Instance().Find<T>();
  if (!type) {
    errors.push_back(filePath + ": record type " + std::string(TypeName<T>()) +
                     " is not registered");
    return false;
  }
  return ReadRecordFile(filePath, *type, &record, errors, limits);
}

template <class T>
std::string ToJson(const T& record, bool pretty = false) {
  const RecordType* type = TypeRegistry::Instance().Find<T>();
  return type ? RecordToJson(*type, &record, pretty) : std::string("{}");
}

template <class T>
bool FromJson(std::string_view text, T& out, std::string& error,
              std::vector<std::string>* fieldErrors = nullptr) {
  const RecordType* type = TypeRegistry::Instance().Find<T>();
  if (!type) {
    error = "record type " + std::string(TypeName<T>()) + " is not registered";
    return false;
  }
  return RecordFromJson(text, *type, &out, std::string(TypeName<T>()), error, fieldErrors);
}

}  // namespace engine
