#pragma once
// LocalRemoteConfig: the desktop remote-configuration service (see remote_config.h). A
// fetch reads the source on a worker (the web client for a URL, a thread for a file),
// checks it is a JSON object of keys to strings, numbers or booleans, and keeps it as the
// fetched set; activation makes the fetched set the active one. A fetch that fails keeps
// whatever was fetched or active before. Completions run on the main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "sdk/remote_config/remote_config.h"

namespace sdk {

struct LocalRemoteConfigSource {
  std::string url;   // http or https; wins over the file
  std::string file;  // a local JSON file
  size_t maxBytes = 256 * 1024;
  int64_t fetchTimeoutMs = 10000;
  int64_t minimumFetchIntervalMs = 0;

  // From the settings remoteConfig.* of the current runtime.
  static LocalRemoteConfigSource FromSettings();
};

class LocalRemoteConfig : public IRemoteConfig {
 public:
  explicit LocalRemoteConfig(LocalRemoteConfigSource source);
  ~LocalRemoteConfig() override;

  void SetDefaultsAsync(const std::map<std::string, ConfigDefault>& defaults,
                        ConfigCallback done = nullptr) override;
  ConfigSettings GetConfigSettings() const override { return settings_; }
  void SetConfigSettings(const ConfigSettings& settings) override { settings_ = settings; }
  void FetchAsync(int64_t cacheExpirationSeconds, ConfigCallback done) override;
  void ActivateAsync(ConfigCallback done) override;
  void FetchAndActivateAsync(ConfigCallback done) override;
  FetchInfo Info() const override { return info_; }
  ConfigValue GetValue(const std::string& key) const override;

  // Parses a fetched body: a JSON object of key to string, number or boolean. False with
  // the reason (naming the key) otherwise.
  static bool ParseValues(const std::string& body, const std::string& sourceName,
                          std::map<std::string, std::string>& out, std::string& error);

 private:
  void Complete(ConfigCallback done, ConfigTask task);
  void Fetched(bool ok, const std::string& body, const std::string& error, ConfigCallback done);

  LocalRemoteConfigSource source_;
  ConfigSettings settings_;
  FetchInfo info_;
  std::map<std::string, std::string> defaults_;
  std::map<std::string, std::string> fetched_;
  std::map<std::string, std::string> active_;
  bool hasFetched_ = false;  // a fetched set waits for activation
  bool fetching_ = false;
  int64_t lastAttemptMs_ = 0;  // wall clock of the last fetch that went out
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::thread fileReader_;
};

}  // namespace sdk
