#pragma once
// The cross-promotion service's answer: a status, the adverts to show (in the service's
// order) and an echo of the request. Members not listed are ignored, missing ones keep
// their empty defaults. Each record's text form is its JSON.
//
// The answer is outside input: ParseCrossAdvResponse reads it with a size and nesting
// limit and never throws; a value of the wrong kind keeps its default.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/sprite.h"
#include "engine/ui/ui_texture.h"

struct CrossAdvRespondData {
  int32_t id = 0;
  std::string app_key;
  std::string platform;
  std::string title;
  std::string description;
  std::string button_text;
  std::string click_url;
  std::string imp_url;
  std::vector<std::string> creative_video;
  std::vector<std::string> creative_image;

  // Filled by the media downloads (not part of the JSON).
  std::vector<std::string> PathImageLocal;
  std::vector<std::string> PathVideoLocal;
  std::vector<std::string> UrlVideoValid;
  std::vector<engine::SpritePtr> Sprites;
  std::vector<engine::UITexturePtr> Textures;

  std::string ToString() const;
};

struct CrossAdvRespondInfo {
  std::string bundle;
  std::string platform;
  std::string ToString() const;
};

struct CrossAdvRespondModel {
  int32_t status = 0;
  std::vector<CrossAdvRespondData> data;
  CrossAdvRespondInfo info;
  std::string ToString() const;
};

// Largest answer read, and its deepest nesting (the answer itself is three deep).
inline constexpr size_t kCrossAdvMaxFeedBytes = 256 * 1024;
inline constexpr int kCrossAdvMaxFeedDepth = 8;

// False with the reason when the text is no JSON object within the limits.
bool ParseCrossAdvResponse(const std::string& text, CrossAdvRespondModel& out, std::string& error);
