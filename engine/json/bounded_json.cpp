#include "engine/json/bounded_json.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>
#include <vector>

namespace engine {
namespace {

using nlohmann::json;

// Input iterator over the text that records how far nlohmann's lexer has read. SAX
// callbacks carry no position, so this is how an error raised by our own checks (depth,
// number range) finds its place in the text.
class TrackedIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackedIterator(const char* p, const char** furthest) : p_(p), furthest_(furthest) {}
  reference operator*() const { return *p_; }
  TrackedIterator& operator++() {
    *furthest_ = ++p_;
    return *this;
  }
  TrackedIterator operator++(int) {
    TrackedIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TrackedIterator& o) const { return p_ == o.p_; }

 private:
  const char* p_;
  const char** furthest_;
};

// Bytes of a token may contain anything in a broken file; keep error texts printable and
// short (the tail is kept because that is where the lexer gave up).
std::string Printable(std::string_view raw, size_t maxChars = 32) {
  std::string_view shown = raw;
  bool cut = false;
  if (shown.size() > maxChars) {
    shown = shown.substr(shown.size() - maxChars);
    cut = true;
  }
  std::string out = cut ? "..." : "";
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : shown) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte >= 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

// nlohmann's messages look like "[json.exception.parse_error.101] parse error at line 1,
// column 5: syntax error while parsing value - unexpected end of input; expected ...".
// We report the place ourselves, so keep only the part after " - ", with the raw
// "last read" bytes made printable.
std::string ReduceSyntaxMessage(std::string_view what) {
  std::string_view rest = what;
  if (const size_t dash = rest.find(" - "); dash != std::string_view::npos) {
    rest.remove_prefix(dash + 3);
  } else if (const size_t colon = rest.rfind(": "); colon != std::string_view::npos) {
    rest.remove_prefix(colon + 2);
  }
  static constexpr std::string_view kLastRead = "; last read: '";
  static constexpr std::string_view kExpected = "'; expected ";
  std::string reduced;
  if (const size_t at = rest.find(kLastRead); at != std::string_view::npos) {
    std::string_view token = rest.substr(at + kLastRead.size());
    std::string_view after;
    if (const size_t expected = token.rfind(kExpected); expected != std::string_view::npos) {
      after = token.substr(expected + 1);
      token = token.substr(0, expected);
    } else if (!token.empty() && token.back() == '\'') {
      token.remove_suffix(1);
    }
    reduced = std::string(rest.substr(0, at)) + "; last read: '" + Printable(token) + "'";
    reduced += after;
  } else {
    reduced = std::string(rest);
  }
  return "syntax error: " + reduced;
}

// Builds the DOM like nlohmann's own SAX DOM parser, but refuses to open a container past
// the depth limit, numbers a game value cannot hold and a key given twice in one object.
class BoundedDomBuilder {
 public:
  BoundedDomBuilder(json& root, int maxDepth, std::string_view text, const char** furthest)
      : root_(root), maxDepth_(maxDepth), text_(text), furthest_(furthest) {}

  bool null() { return Add(nullptr); }
  bool boolean(bool value) { return Add(value); }
  bool number_integer(json::number_integer_t value) { return Add(value); }
  bool number_unsigned(json::number_unsigned_t value) {
    if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return FailNumber(std::to_string(value));
    }
    return Add(value);
  }
  bool number_float(json::number_float_t value, const std::string& token) {
    // The lexer hands integers beyond 64 bits over as floats; an integer written in a
    // file is meant as one, so rounding it silently would be wrong.
    if (token.find_first_of(".eE") == std::string::npos) return FailNumber(token);
    return Add(value);
  }
  bool string(std::string& value) { return Add(std::move(value)); }
  bool binary(json::binary_t& value) { return Add(std::move(value)); }

  bool start_object(std::size_t) { return Open(json::object()); }
  bool key(std::string& name) {
    json& object = *stack_.back();
    // A second value for a key would silently replace the first; the author meant one.
    if (object.contains(name)) {
      message_ = "duplicate key '" + Printable(name, 64) + "'";
      errorOffset_ = TokenStart(Consumed());
      return false;
    }
    keySlot_ = &object[std::move(name)];
    return true;
  }
  bool end_object() {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) { return Open(json::array()); }
  bool end_array() {
    stack_.pop_back();
    return true;
  }

  bool parse_error(std::size_t position, const std::string& lastToken,
                   const nlohmann::detail::exception& ex) {
    // nlohmann's position counts the characters read, up to and including the one that
    // failed (reading the end of input counts as one).
    const std::string_view what = ex.what();
    if (ex.id == 406) {  // a float that overflows to infinity
      message_ = "number out of range: " + Printable(lastToken);
      errorOffset_ = position >= lastToken.size() ? position - lastToken.size() : 0;
    } else if (what.find("; last read: '") != std::string_view::npos) {
      // The lexer stopped at a byte that cannot continue the token: point at that byte.
      message_ = ReduceSyntaxMessage(what);
      errorOffset_ = position > 0 ? position - 1 : 0;
    } else {
      // A well-formed token in the wrong place: point at its first character.
      message_ = ReduceSyntaxMessage(what);
      errorOffset_ = TokenStart(position);
    }
    return false;
  }

  const std::string& message() const { return message_; }
  size_t errorOffset() const { return errorOffset_; }

 private:
  size_t Consumed() const { return static_cast<size_t>(*furthest_ - text_.data()); }

  template <typename Value>
  json* Place(Value&& value) {
    if (stack_.empty()) {
      root_ = json(std::forward<Value>(value));
      return &root_;
    }
    json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.emplace_back(std::forward<Value>(value));
      return &parent.back();
    }
    *keySlot_ = json(std::forward<Value>(value));
    return keySlot_;
  }

  template <typename Value>
  bool Add(Value&& value) {
    Place(std::forward<Value>(value));
    return true;
  }

  bool Open(json&& container) {
    if (static_cast<int>(stack_.size()) >= maxDepth_) {
      message_ = "nesting deeper than " + std::to_string(maxDepth_) + " levels";
      // The lexer has just read the opening bracket.
      errorOffset_ = Consumed() > 0 ? Consumed() - 1 : 0;
      return false;
    }
    stack_.push_back(Place(std::move(container)));
    return true;
  }

  // Start of the complete token that ends just before `end`.
  size_t TokenStart(size_t end) const {
    if (end == 0) return 0;
    if (end > text_.size()) return text_.size();  // the end of input
    size_t start = end - 1;
    const char last = text_[start];
    const auto isNumberChar = [](char ch) {
      return (ch >= '0' && ch <= '9') || ch == '-' || ch == '+' || ch == '.' || ch == 'e' ||
             ch == 'E';
    };
    if (last == '"') {
      // Back to the opening quote: the first quote not escaped by an odd run of
      // backslashes.
      while (start > 0) {
        --start;
        if (text_[start] != '"') continue;
        size_t slashes = 0;
        while (start > slashes && text_[start - 1 - slashes] == '\\') ++slashes;
        if (slashes % 2 == 0) break;
      }
    } else if (last >= 'a' && last <= 'z') {  // true, false, null (a number never ends in e)
      while (start > 0 && text_[start - 1] >= 'a' && text_[start - 1] <= 'z') --start;
    } else if (isNumberChar(last)) {
      while (start > 0 && isNumberChar(text_[start - 1])) --start;
    }
    return start;
  }

  bool FailNumber(const std::string& token) {
    message_ = "number out of range: " + Printable(token);
    // The lexer has read the number plus one character of lookahead, unless the number
    // ended the text.
    const size_t consumed = Consumed();
    errorOffset_ = 0;
    for (size_t end : {consumed - 1, consumed}) {
      if (end >= token.size() && end <= text_.size() &&
          text_.substr(end - token.size(), token.size()) == token) {
        errorOffset_ = end - token.size();
        break;
      }
    }
    return false;
  }

  json& root_;
  const int maxDepth_;
  std::string_view text_;
  const char** furthest_;
  std::vector<json*> stack_;
  json* keySlot_ = nullptr;
  std::string message_;
  size_t errorOffset_ = 0;
};

std::string Located(std::string_view sourceName, std::string_view what) {
  if (sourceName.empty()) return std::string(what);
  std::string out(sourceName);
  out += ": ";
  out += what;
  return out;
}

// 1-based line and column of a byte offset; columns count UTF-8 characters so they match
// what an editor shows.
std::string LineAndColumn(std::string_view text, size_t offset) {
  if (offset > text.size()) offset = text.size();
  size_t line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  size_t column = 1;
  for (size_t i = lineStart; i < offset; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

bool ParseJsonBounded(std::string_view text, json& out, std::string& error,
                      const JsonLimits& limits, std::string_view sourceName) {
  if (text.size() > limits.maxBytes) {
    error = Located(sourceName, "text is " + std::to_string(text.size()) +
                                    " bytes, over the limit of " + std::to_string(limits.maxBytes));
    return false;
  }
  const char* furthest = text.data();
  json result;
  BoundedDomBuilder builder(result, limits.maxDepth, text, &furthest);
  const TrackedIterator first(text.data(), &furthest);
  const TrackedIterator last(text.data() + text.size(), &furthest);
  const bool ok = json::sax_parse(first, last, &builder);
  if (!ok) {
    const std::string what = builder.message().empty() ? "invalid JSON" : builder.message();
    error = Located(sourceName, LineAndColumn(text, builder.errorOffset()) + ": " + what);
    return false;
  }
  out = std::move(result);
  return true;
}

bool ParseJsonFile(const std::string& path, json& out, std::string& error,
                   const JsonLimits& limits) {
  const auto cannotRead = [&](const std::string& reason) {
    error = "could not read '" + path + "': " + reason;
    return false;
  };
  const auto tooBig = [&](uintmax_t size) {
    error = path + ": text is " + std::to_string(size) + " bytes, over the limit of " +
            std::to_string(limits.maxBytes);
    return false;
  };
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // Looking can fail for more than absence: a name too long, a loop of symbolic links.
  if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
    return cannotRead(ec.message());
  if (!std::filesystem::exists(status)) return cannotRead("no such file");
  if (!std::filesystem::is_regular_file(status)) return cannotRead("not a regular file");
  // Refuse a huge file before reading it into memory.
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec && size > limits.maxBytes) return tooBig(size);

  std::ifstream in(path, std::ios::binary);
  if (!in) return cannotRead("cannot open");
  // Read in chunks and stop one byte past the cap, so a file that grew since its size
  // was asked still cannot slip past it.
  std::string text;
  char chunk[64 * 1024];
  while (text.size() <= limits.maxBytes) {
    in.read(chunk, sizeof chunk);
    text.append(chunk, static_cast<size_t>(in.gcount()));
    if (!in) break;
  }
  if (in.bad()) return cannotRead("read failed");
  if (text.size() > limits.maxBytes) return tooBig(text.size());
  return ParseJsonBounded(text, out, error, limits, path);
}

}  // namespace engine
