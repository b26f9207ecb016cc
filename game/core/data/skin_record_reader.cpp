/*
 * Turns the stored skin text into a record plus notes on what could not be used. ReadSkinRecord
 * first decides whether the text is a record at all, then runs ReadList over both lists. An
 * element must name its skin before ReadElement lets the engine's record reader fill its other
 * fields. Only the first stage rejects the whole text; later problems are noted in the
 * SkinRecordRead passed along, and the walk goes on.
 */
#include "game/core/data/skin_record_reader.h"

#include <nlohmann/json.hpp>

#include <optional>

#include "engine/content/type_registry.h"
#include "engine/json/bounded_json.h"
#include "engine/json/record_json.h"

namespace {

using nlohmann::json;

constexpr const char* kSource = "SkinUnlockKey";

std::optional<SkinType> ReadSkinType(const json& element) {
  auto it = element.find("skinType");
  if (it == element.end()) return std::nullopt;
  // Saved as the number; the name is accepted as the record reader always did.
  for (auto& [name, number] : engine::EnumNames<SkinType>::Get())
    if ((it->is_number_integer() && it->get<int64_t>() == number) ||
        (it->is_string() && it->get<std::string>() == name))
      return SkinType(number);
  return std::nullopt;
}

std::string Describe(const json& element, const char* field) {
  auto it = element.find(field);
  return it == element.end() ? std::string("missing") : it->dump();
}

// Reads one list element into `out` through the engine's record reader, given only the
// fields its type declares (so that fields from other builds are ignored). Every field
// error becomes a drop (or, for a skin template that no longer loads, a stale note).
template <class T>
void ReadElement(const json& element, const std::string& where, T& out, SkinRecordRead& read) {
  const engine::RecordType* type = engine::TypeRegistry::Instance().Find<T>();
  if (!type) return;
  // skinType is left out of the copy because ReadList has already resolved it and set it on `out`.
  json known = json::object();
  for (const engine::FieldInfo& field : type->AllFields())
    if (auto it = element.find(field.name); it != element.end() && field.name != "skinType")
      known[field.name] = *it;
  std::vector<std::string> errors;
  engine::RecordFromJsonValue(known, *type, &out, where, errors);
  // Errors are sorted by their message text, so this relies on the record reader's wording for a
  // field; a template error phrased differently would be reported as a dropped value.
  for (std::string& e : errors)
    (e.find("field 'skinTemplate': ") != std::string::npos ? read.staleTemplates : read.dropped)
        .push_back(std::move(e));
}

template <class T>
void ReadList(const json& root, const char* name, std::vector<T>& out, SkinRecordRead& read) {
  auto list = root.find(name);
  // A missing list is passed over without a note and stays empty, while one of the wrong type is
  // reported as dropped.
  if (list == root.end()) return;
  if (!list->is_array()) {
    read.dropped.push_back(std::string(name) + ": expected a list, got " + list->type_name());
    return;
  }
  for (size_t i = 0; i < list->size(); ++i) {
    const json& element = (*list)[i];
    const std::string where = std::string(name) + "[" + std::to_string(i) + "]";
    if (!element.is_object()) {
      read.dropped.push_back(where + ": expected an object, got " + element.type_name());
      continue;
    }
    // Checked before anything else is read, since an entry without a known skin could never be
    // found by key.
    const std::optional<SkinType> skin = ReadSkinType(element);
    if (!skin) {
      read.dropped.push_back(where + ".skinType: " + Describe(element, "skinType") +
                             " names no skin; the entry is dropped");
      continue;
    }
    T value{};
    value.skinType = *skin;
    ReadElement(element, where, value, read);
    out.push_back(std::move(value));
  }
}

}  // namespace

SkinRecordRead ReadSkinRecord(std::string_view text) {
  SkinRecordRead read;
  json root;
  // On failure the parser's message is left in read.error and isRecord is still false, which is
  // how the caller tells damage from an empty record.
  if (!engine::ParseJsonBounded(text, root, read.error, engine::JsonLimits{}, kSource)) return read;
  if (!root.is_object()) {
    read.error = std::string(kSource) + ": expected a JSON object, got " + root.type_name();
    return read;
  }
  auto isList = [&root](const char* name) {
    auto it = root.find(name);
    return it != root.end() && it->is_array();
  };
  // One real list is enough: {"unlockDataObjects": [], "skinWatchAdsDatas": 5} passes with the
  // second noted as dropped, while {} is rejected.
  if (!isList("unlockDataObjects") && !isList("skinWatchAdsDatas")) {
    read.error = std::string(kSource) +
                 ": neither \"unlockDataObjects\" nor \"skinWatchAdsDatas\" is a list; this is "
                 "not a skin record";
    return read;
  }
  read.isRecord = true;
  ReadList(root, "unlockDataObjects", read.record.unlockDataObjects, read);
  ReadList(root, "skinWatchAdsDatas", read.record.skinWatchAdsDatas, read);
  return read;
}
