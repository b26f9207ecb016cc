/*
 * Records events, user properties and attribution events in the EventStore and uploads them in
 * batches to the collector. All three go through Record, which stores the row and then asks
 * ScheduleUpload for a timer; the timer runs Upload, whose response handler marks the rows sent
 * and schedules the rest, or backs off and tries again. The scheduled_ and uploading_ flags
 * prevent overlapping timers and requests, and callbacks check alive_ before they touch the
 * object.
 */
#include "sdk/analytics/local_analytics.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/content/settings.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/net/web_client.h"
#include "engine/timing/timers.h"

namespace sdk {

LocalAnalyticsConfig LocalAnalyticsConfig::FromSettings() {
  engine::Runtime& rt = engine::Runtime::Current();
  const engine::Settings& s = engine::Settings::Current();
  LocalAnalyticsConfig c;
  c.storePath = rt.dataDir() + "/analytics.sqlite";
  c.collectorUrl = s.GetString("analytics.collectorUrl");
  // Clamped before the cast, since a negative setting would become a huge size_t; a batch size of
  // 0 would leave Upload with nothing to send.
  c.batchSize = size_t(std::max(1, s.GetInt("analytics.batchSize", 50)));
  c.maxRows = size_t(std::max(1, s.GetInt("analytics.maxStoredEvents", 10000)));
  c.flushDelaySeconds = std::max(0.0f, s.GetFloat("analytics.flushDelaySeconds", 5));
  c.maxBackoffSeconds = std::max(0.0f, s.GetFloat("analytics.maxBackoffSeconds", 300));
  const std::string status = s.GetString("analytics.dependencyStatus", "Available");
  if (!ParseDependencyStatus(status, c.dependencyStatus)) {
    engine::Log::Error("Settings: 'analytics.dependencyStatus' = '" + status +
                       "' is no dependency status; using Available");
    c.dependencyStatus = DependencyStatus::Available;
  }
  return c;
}

LocalAnalytics::LocalAnalytics(LocalAnalyticsConfig config) : config_(std::move(config)) {
  store_.Open(config_.storePath, config_.maxRows);
  // Rows left pending by an earlier run are scheduled without waiting for a new event.
  if (store_.PendingCount() > 0) ScheduleUpload(config_.flushDelaySeconds);
}

LocalAnalytics::~LocalAnalytics() {
  *alive_ = false;
  if (dependencyCheck_.joinable()) dependencyCheck_.join();
}

void LocalAnalytics::CheckAndFixDependenciesAsync(
    std::function<void(DependencyStatus)> continuation) {
  // Assigning over a joinable std::thread would terminate the program, so a second call blocks
  // until the previous continuation has returned. The status is copied into the thread, which then
  // reads no member.
  if (dependencyCheck_.joinable()) dependencyCheck_.join();
  dependencyCheck_ = std::thread([status = config_.dependencyStatus, fn = std::move(continuation)] {
    if (fn) fn(status);
  });
}

namespace {
int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

void LocalAnalytics::Record(const char* kind, const std::string& name, const std::string& params) {
  store_.Append(kind, name, params, NowMs());
  engine::Log::Info(std::string("Analytics ") + kind + " " + name + " " + params);
  ScheduleUpload(config_.flushDelaySeconds);
}

void LocalAnalytics::LogEvent(const std::string& name, const std::vector<Parameter>& params) {
  Record("event", name, ParametersJson(params));
}

void LocalAnalytics::SetUserProperty(const std::string& name, const std::string& value) {
  Record("user_property", name, nlohmann::json{{"value", value}}.dump());
}

void LocalAnalytics::SendEvent(const std::string& name,
                               const std::map<std::string, std::string>& values) {
  Record("attribution", name, nlohmann::json(values).dump());
}

void LocalAnalytics::SetConsent(bool granted) {
  const bool was = consent_;
  consent_ = granted;
  if (!granted) {
    engine::Log::Info("Analytics: consent refused; events stay on this device");
  } else if (!was && store_.PendingCount() > 0) {
    // Only a change from refused to granted sends the backlog at once.
    ScheduleUpload(0);
  }
}

void LocalAnalytics::ScheduleUpload(float delaySeconds) {
  // Requests made while a timer or upload is outstanding are dropped, not queued: with a 5 second
  // delay, events at 0, 2 and 4 seconds share the upload at 5. During a retry wait, new events
  // therefore do not shorten the delay.
  if (!consent_ || config_.collectorUrl.empty() || scheduled_ || uploading_) return;
  engine::Runtime* rt = engine::Runtime::CurrentOrNull();
  if (!rt) return;
  scheduled_ = true;
  std::weak_ptr<bool> alive = alive_;
  rt->timers().After(
      nullptr, delaySeconds,
      [this, alive] {
        if (auto a = alive.lock(); !a || !*a) return;
        // Cleared before Upload, as ScheduleUpload refuses to set another timer while it is set.
        scheduled_ = false;
        Upload();
      },
      engine::Clock::Real);
}

void LocalAnalytics::Upload() {
  std::vector<StoredEvent> batch = store_.Pending(config_.batchSize);
  if (batch.empty()) return;
  nlohmann::json events = nlohmann::json::array();
  std::vector<int64_t> ids;
  for (const StoredEvent& e : batch) {
    // Parses without exceptions: params that are not valid JSON are sent as an empty object, so
    // one such row does not hold up the batch.
    nlohmann::json params = nlohmann::json::parse(e.params, nullptr, false);
    events.push_back({{"id", e.id},
                      {"time", e.timeMs},
                      {"kind", e.kind},
                      {"name", e.name},
                      {"params", params.is_discarded() ? nlohmann::json::object() : params}});
    ids.push_back(e.id);
  }
  engine::net::WebRequest q;
  q.method = engine::net::WebRequest::Method::Post;
  q.url = config_.collectorUrl;
  q.headers = {"Content-Type: application/json"};
  q.body = nlohmann::json{{"events", events}}.dump();
  q.timeoutMs = config_.uploadTimeoutMs;
  q.maxBytes = 64 * 1024;  // the collector only acknowledges
  uploading_ = true;
  std::weak_ptr<bool> alive = alive_;
  engine::net::WebClient::Current().Send(std::move(q), [this, alive,
                                                        ids](const engine::net::WebResponse& r) {
    if (auto a = alive.lock(); !a || !*a) return;
    uploading_ = false;
    if (r.ok()) {
      store_.MarkSent(ids);
      failures_ = 0;
      // With 120 pending rows and a batch size of 50, uploads of 50, 50 and 20 follow one another.
      if (store_.PendingCount() > 0) ScheduleUpload(0);
      return;
    }
    ++failures_;
    // The wait doubles with each failure in a row: 1, 2, 4, then 8 times firstRetrySeconds, up to
    // maxBackoffSeconds. The exponent stops at 20 to keep the power bounded. The rows stay
    // pending, so the next Upload reads them again.
    const float delay =
        std::min(config_.maxBackoffSeconds,
                 config_.firstRetrySeconds * std::pow(2.0f, float(std::min(failures_ - 1, 20))));
    engine::Log::Warning("Analytics: upload of " + std::to_string(ids.size()) + " event(s) to " +
                         engine::net::LoggableUrl(config_.collectorUrl) + " failed (" + r.error +
                         "); retrying in " + std::to_string(int(std::lround(delay))) + " s");
    ScheduleUpload(delay);
  });
}

}  // namespace sdk
