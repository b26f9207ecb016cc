#pragma once
// Game settings: flat key-value pairs from content/Settings/Game.json, which the command
// line can override (--set key=value). Services read their configuration here. The keys
// of Game.json are the settings there are: each is listed there with its default, and an
// override of any other key is refused (nothing would read it).

#include <map>
#include <string>

namespace engine {

class Settings {
 public:
  // Loads <contentDir>/Settings/Game.json (absent file: no settings). Errors are logged.
  void Load(const std::string& contentDir);
  // "key=value"; false (with the reason) when the text has no '=', an empty key or a key
  // that is no setting.
  bool Override(const std::string& assignment, std::string& error);
  void Set(const std::string& key, const std::string& value) { values_[key] = value; }

  bool Has(const std::string& key) const { return values_.count(key) != 0; }
  std::string GetString(const std::string& key, const std::string& def = "") const;
  int GetInt(const std::string& key, int def = 0) const;
  float GetFloat(const std::string& key, float def = 0) const;
  bool GetBool(const std::string& key, bool def = false) const;
  const std::map<std::string, std::string>& all() const { return values_; }

  // The current runtime's settings.
  static Settings& Current();

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace engine
