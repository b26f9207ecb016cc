/*
 * Maps the cross-promotion answer between JSON and its records. The registrations name the members
 * that ReadRecordJson fills and ToJson writes, so a new JSON member needs a field in the struct
 * and a line here. ParseCrossAdvResponse first bounds and parses the text, then checks its shape,
 * then reads the records.
 */
#include "game/crosspromo/cross_adv_records.h"

#include <nlohmann/json.hpp>

#include "engine/content/type_registry.h"
#include "engine/json/bounded_json.h"
#include "engine/json/record_json.h"

ENGINE_REGISTER_RECORD(CrossAdvRespondData) {
  t.Field("id", &CrossAdvRespondData::id);
  t.Field("app_key", &CrossAdvRespondData::app_key);
  t.Field("platform", &CrossAdvRespondData::platform);
  t.Field("title", &CrossAdvRespondData::title);
  t.Field("description", &CrossAdvRespondData::description);
  t.Field("button_text", &CrossAdvRespondData::button_text);
  t.Field("click_url", &CrossAdvRespondData::click_url);
  t.Field("imp_url", &CrossAdvRespondData::imp_url);
  t.Field("creative_video", &CrossAdvRespondData::creative_video);
  t.Field("creative_image", &CrossAdvRespondData::creative_image);
}

ENGINE_REGISTER_RECORD(CrossAdvRespondInfo) {
  t.Field("bundle", &CrossAdvRespondInfo::bundle);
  t.Field("platform", &CrossAdvRespondInfo::platform);
}

ENGINE_REGISTER_RECORD(CrossAdvRespondModel) {
  t.Field("status", &CrossAdvRespondModel::status);
  t.Field("data", &CrossAdvRespondModel::data);
  t.Field("info", &CrossAdvRespondModel::info);
}

std::string CrossAdvRespondData::ToString() const { return engine::ToJson(*this); }
std::string CrossAdvRespondInfo::ToString() const { return engine::ToJson(*this); }
std::string CrossAdvRespondModel::ToString() const { return engine::ToJson(*this); }

bool ParseCrossAdvResponse(const std::string& text, CrossAdvRespondModel& out, std::string& error) {
  engine::JsonLimits limits;
  limits.maxBytes = kCrossAdvMaxFeedBytes;
  limits.maxDepth = kCrossAdvMaxFeedDepth;
  nlohmann::json j;
  if (!engine::ParseJsonBounded(text, j, error, limits, "cross-promotion feed")) return false;
  // Text such as "[]" or "5" is valid JSON and passes the parser, but has no members to read.
  if (!j.is_object()) {
    error = "cross-promotion feed: the answer is not a JSON object";
    return false;
  }
  // Unknown members and values of the wrong kind are reported here and keep their
  // defaults: the service may add members, and one bad value costs only itself.
  std::vector<std::string> ignored;
  // Filling a fresh model keeps `out` untouched when the text is refused, and lets nothing from an
  // earlier answer survive in it.
  CrossAdvRespondModel model;
  engine::ReadRecordJson(j, "cross-promotion feed", model, ignored);
  out = std::move(model);
  // True says nothing about the content: "{}" also succeeds, with status 0 and no adverts.
  return true;
}
