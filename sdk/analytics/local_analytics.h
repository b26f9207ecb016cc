#pragma once
// LocalAnalytics: the desktop analytics and attribution service. Events, user properties
// and attribution events are written to the event store as they come; when a collector
// URL is set, pending rows are posted to it in batches (a JSON object {"events": [...]})
// and marked sent once it answers 2xx. A failed upload is retried with a doubling delay
// (real time, up to maxBackoffSeconds); rows wait in the store meanwhile, also across
// restarts. Main thread only, apart from the dependency check's continuation.

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "sdk/analytics/analytics.h"
#include "sdk/analytics/event_store.h"

namespace sdk {

struct LocalAnalyticsConfig {
  std::string storePath;     // the event store file
  std::string collectorUrl;  // empty: nothing is uploaded
  size_t batchSize = 50;
  size_t maxRows = 10000;       // bound of the store (pending rows included)
  float flushDelaySeconds = 5;  // from the first new event to its upload
  float firstRetrySeconds = 2;  // back-off after the first failure, doubling
  float maxBackoffSeconds = 300;
  int64_t uploadTimeoutMs = 15000;
  DependencyStatus dependencyStatus = DependencyStatus::Available;  // what the check reports

  // From the settings analytics.* of the current runtime, the store in its data folder.
  static LocalAnalyticsConfig FromSettings();
};

class LocalAnalytics : public IAnalytics, public IAttribution {
 public:
  explicit LocalAnalytics(LocalAnalyticsConfig config);
  ~LocalAnalytics() override;

  void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) override;
  void LogEvent(const std::string& name, const std::vector<Parameter>& params = {}) override;
  void SetUserProperty(const std::string& name, const std::string& value) override;
  void SetConsent(bool granted) override;
  bool consent() const { return consent_; }
  void SendEvent(const std::string& name,
                 const std::map<std::string, std::string>& values) override;

  EventStore& store() { return store_; }
  const LocalAnalyticsConfig& config() const { return config_; }
  // Consecutive failed uploads (0 after a success).
  int failedUploads() const { return failures_; }
  bool uploading() const { return uploading_; }

 private:
  void Record(const char* kind, const std::string& name, const std::string& params);
  void ScheduleUpload(float delaySeconds);
  void Upload();

  LocalAnalyticsConfig config_;
  EventStore store_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool consent_ = true;  // until the player refuses
  bool scheduled_ = false;
  bool uploading_ = false;
  int failures_ = 0;
  std::thread dependencyCheck_;
};

}  // namespace sdk
