#pragma once
// JSON parsing for text the game does not control: content files, saves, downloaded
// data. Nesting depth and size are capped while parsing, so a hostile or broken file
// fails with a readable error (naming the file, line and column) instead of exhausting
// the stack or memory.

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace engine {

struct JsonLimits {
  // Deepest allowed nesting of arrays and objects; a bare scalar is depth 0.
  int maxDepth = 64;
  // Largest accepted text, checked before any parsing.
  size_t maxBytes = 4 * 1024 * 1024;
};

// Parses `text` into `out`. On failure returns false, leaves `out` untouched and sets
// `error` to "<sourceName>: line L, column C: <what>" (without the name and its ": " when
// sourceName is empty; without line and column when the text is rejected before
// parsing). Columns count characters, not bytes. Integers must fit int64, floats
// must be finite, and no object may hold the same key twice ("duplicate key 'name'").
bool ParseJsonBounded(std::string_view text, nlohmann::json& out, std::string& error,
                      const JsonLimits& limits = {}, std::string_view sourceName = "");

// Reads the file at `path` and parses it as above with the path as source name.
// Errors: "could not read '<path>': <reason>", or a parse error naming the path.
bool ParseJsonFile(const std::string& path, nlohmann::json& out, std::string& error,
                   const JsonLimits& limits = {});

}  // namespace engine
