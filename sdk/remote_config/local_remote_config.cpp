/*
 * Serves configuration values from three layers: activated remote values, then defaults, then an
 * empty static value. A fetch reads JSON from a URL or, when none is set, from a file on a worker
 * thread; both routes end in Fetched, which parses the body and holds the values back until an
 * activation makes them visible. Completions that need no fetch go through the worker inbox, and
 * the alive_ flag stops callbacks that arrive after the object is gone. The state has no lock, so
 * the file thread leaves it alone and posts its result instead.
 */
#include "sdk/remote_config/local_remote_config.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>
#include <fstream>

#include "engine/content/settings.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/worker_results.h"
#include "engine/json/bounded_json.h"
#include "engine/net/web_client.h"

namespace sdk {

namespace {
int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The outside service caches a fetch for twelve hours unless told otherwise.
constexpr int64_t kDefaultCacheExpirationSeconds = 12 * 3600;

std::string Trim(const std::string& s) {
  const char* blanks = " \t\r\n";
  const size_t a = s.find_first_not_of(blanks);
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(blanks) - a + 1);
}
}  // namespace

// The whole trimmed text must be a number: " +42 " gives 42, while "4.5", "42x", an empty text or
// a value beyond 64 bits gives nothing.
std::optional<int64_t> ConfigValue::TryLong() const {
  const std::string t = Trim(text_);
  const char* b = t.data();
  const char* e = b + t.size();
  // from_chars does not accept a leading plus, so it is skipped here; the second test refuses
  // "+-5", which would otherwise pass as -5.
  if (b != e && *b == '+' && ++b != e && *b == '-') return std::nullopt;
  int64_t v = 0;
  auto [p, ec] = std::from_chars(b, e, v);
  if (b == e || ec != std::errc() || p != e) return std::nullopt;
  return v;
}

// Follows the same rules as TryLong. from_chars ignores the locale, so the decimal sign is a point
// on every machine.
std::optional<double> ConfigValue::TryDouble() const {
  const std::string t = Trim(text_);
  const char* b = t.data();
  const char* e = b + t.size();
  if (b != e && *b == '+' && ++b != e && *b == '-') return std::nullopt;
  double v = 0;
  auto [p, ec] = std::from_chars(b, e, v);
  if (b == e || ec != std::errc() || p != e) return std::nullopt;
  return v;
}

// Case and outer blanks do not matter, so " Yes" is true; a word outside the two lists gives
// nothing rather than false.
std::optional<bool> ConfigValue::TryBoolean() const {
  std::string t = Trim(text_);
  for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (t == "true" || t == "1" || t == "yes" || t == "on") return true;
  if (t == "false" || t == "0" || t == "no" || t == "off") return false;
  return std::nullopt;
}

LocalRemoteConfigSource LocalRemoteConfigSource::FromSettings() {
  const engine::Settings& s = engine::Settings::Current();
  LocalRemoteConfigSource c;
  c.url = s.GetString("remoteConfig.url");
  c.file = s.GetString("remoteConfig.file");
  // At least a tenth of a second, so a zero or negative setting becomes 100 ms.
  c.fetchTimeoutMs =
      int64_t(std::max(0.1f, s.GetFloat("remoteConfig.fetchTimeoutSeconds", 10)) * 1000);
  // Zero, also the result of a negative setting, turns the throttling in FetchAsync off.
  c.minimumFetchIntervalMs =
      int64_t(std::max(0.0f, s.GetFloat("remoteConfig.minimumFetchIntervalSeconds", 0)) * 1000);
  return c;
}

LocalRemoteConfig::LocalRemoteConfig(LocalRemoteConfigSource source) : source_(std::move(source)) {
  // Copied because FetchAsync takes its times from settings_; the address, file and size limit
  // still come from source_.
  settings_.FetchTimeoutMs = source_.fetchTimeoutMs;
  settings_.MinimumFetchIntervalMs = source_.minimumFetchIntervalMs;
}

LocalRemoteConfig::~LocalRemoteConfig() {
  *alive_ = false;
  // The reader must be joined, since destroying a joinable std::thread ends the program.
  // Destruction therefore waits for a file read in progress; the result it posts finds the flag
  // cleared and is dropped.
  if (fileReader_.joinable()) fileReader_.join();
}

// Flattens the JSON object to text values. It fills a local map first, so out is untouched when
// one key is refused.
bool LocalRemoteConfig::ParseValues(const std::string& body, const std::string& sourceName,
                                    std::map<std::string, std::string>& out, std::string& error) {
  nlohmann::json j;
  engine::JsonLimits limits;
  limits.maxDepth = 2;
  if (!engine::ParseJsonBounded(body, j, error, limits, sourceName)) return false;
  if (!j.is_object()) {
    error = sourceName + ": expected an object of keys to values";
    return false;
  }
  std::map<std::string, std::string> values;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const nlohmann::json& v = it.value();
    if (v.is_string())
      values[it.key()] = v.get<std::string>();
    else if (v.is_boolean())
      values[it.key()] = v.get<bool>() ? "true" : "false";
    else if (v.is_number())
      values[it.key()] = v.dump();
    else {
      error = sourceName + ": key '" + it.key() + "' must be a string, number or boolean";
      return false;
    }
  }
  out = std::move(values);
  return true;
}

// Hands the callback to the inbox instead of calling it here. The weak flag is tested when the
// callback runs, as the object may be destroyed in between.
void LocalRemoteConfig::Complete(ConfigCallback done, ConfigTask task) {
  if (!done) return;
  std::weak_ptr<bool> alive = alive_;
  // Ticketed like the fetches, so every completion keeps the order of its request.
  auto inbox = engine::WorkerResults::Current().inbox();
  inbox->Post(inbox->Expect("remote config task"), [alive, done = std::move(done), task] {
    if (auto a = alive.lock(); a && *a) done(task);
  });
}

void LocalRemoteConfig::SetDefaultsAsync(const std::map<std::string, ConfigDefault>& defaults,
                                         ConfigCallback done) {
  // Merges into the earlier defaults: a repeated key is replaced, and keys not named here stay.
  for (const auto& [key, value] : defaults) {
    std::string text;
    if (auto* i = std::get_if<int64_t>(&value))
      text = std::to_string(*i);
    else if (auto* d = std::get_if<double>(&value))
      text = nlohmann::json(*d).dump();
    else if (auto* b = std::get_if<bool>(&value))
      text = *b ? "true" : "false";
    else
      text = std::get<std::string>(value);
    defaults_[key] = std::move(text);
  }
  Complete(std::move(done), ConfigTask{});
}

// The checks run in a fixed order: a running fetch, a fresh cache, the throttle, a missing source.
// Only a call that passes them all counts as an attempt.
void LocalRemoteConfig::FetchAsync(int64_t cacheExpirationSeconds, ConfigCallback done) {
  const int64_t now = NowMs();
  // Moves done away, so it may run once per call; its callers return right after it.
  auto fail = [&](FetchFailureReason reason, std::string error) {
    info_.lastFetchStatus = LastFetchStatus::Failure;
    info_.lastFetchFailureReason = reason;
    Complete(std::move(done), ConfigTask{TaskState::Faulted, false, std::move(error)});
  };
  // Refused without fail(), which would overwrite the Pending status of the fetch that is still
  // running.
  if (fetching_) {
    Complete(std::move(done),
             ConfigTask{TaskState::Faulted, false, "a fetch is already under way"});
    return;
  }
  // The age is counted from the last successful fetch. With 43200 seconds, a fetch less than
  // 43,200,000 ms old is reported as a success and nothing is read; zero or less skips the cache.
  if (cacheExpirationSeconds > 0 && info_.fetchTimeMs > 0 &&
      now - info_.fetchTimeMs < cacheExpirationSeconds * 1000) {
    info_.lastFetchStatus = LastFetchStatus::Success;
    Complete(std::move(done), ConfigTask{});
    return;
  }
  // Counted from the last attempt, failed ones included: with an interval of 60000 and an attempt
  // at 100000, a call at 130000 is refused and the end time is 160000.
  if (settings_.MinimumFetchIntervalMs > 0 && lastAttemptMs_ > 0 &&
      now - lastAttemptMs_ < settings_.MinimumFetchIntervalMs) {
    info_.throttledEndTimeMs = lastAttemptMs_ + settings_.MinimumFetchIntervalMs;
    fail(FetchFailureReason::Throttled, "throttled");
    return;
  }
  if (source_.url.empty() && source_.file.empty()) {
    fail(FetchFailureReason::Error, "no remote configuration source is set");
    return;
  }
  lastAttemptMs_ = now;
  fetching_ = true;
  info_.lastFetchStatus = LastFetchStatus::Pending;
  std::weak_ptr<bool> alive = alive_;
  if (!source_.url.empty()) {
    engine::net::WebRequest q;
    q.url = source_.url;
    q.timeoutMs = settings_.FetchTimeoutMs;
    // Connecting may not take longer than the whole request is allowed to.
    q.connectTimeoutMs = std::min<int64_t>(q.connectTimeoutMs, settings_.FetchTimeoutMs);
    q.maxBytes = source_.maxBytes;
    engine::net::WebClient::Current().Send(std::move(q),
                                           [this, alive, done](const engine::net::WebResponse& r) {
                                             if (auto a = alive.lock(); !a || !*a) return;
                                             Fetched(r.ok(), r.body, r.error, done);
                                           });
    return;
  }
  // The earlier read has already delivered its result, as fetching_ was false, but its thread
  // still needs joining: assigning to a joinable std::thread terminates the program.
  if (fileReader_.joinable()) fileReader_.join();
  auto inbox = engine::WorkerResults::Current().inbox();
  // The ticket is drawn before the thread starts, so the place in the order is that of the
  // request, not of the end of the read.
  const engine::WorkerTicket ticket = inbox->Expect("remote config read of " + source_.file);
  // The thread works on copies of the path and the limit; this is used in the posted callback
  // alone, after the flag is checked.
  fileReader_ = std::thread(
      [this, alive, inbox, ticket, done, path = source_.file, limit = source_.maxBytes] {
        std::string body, error;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
          error = "cannot read " + path;
        } else {
          // One byte more than allowed is asked for: with a limit of 1000, reading 1001 bytes
          // proves the file too large without loading the rest, and exactly 1000 passes.
          body.resize(limit + 1);
          in.read(body.data(), std::streamsize(body.size()));
          body.resize(size_t(in.gcount()));
          if (body.size() > limit)
            error = path + " is larger than " + std::to_string(limit) + " bytes";
        }
        inbox->Post(ticket, [this, alive, done, ok = error.empty(), body = std::move(body), error] {
          if (auto a = alive.lock(); !a || !*a) return;
          Fetched(ok, body, error, done);
        });
      });
}

void LocalRemoteConfig::Fetched(bool ok, const std::string& body, const std::string& error,
                                ConfigCallback done) {
  // Cleared before the callback, which may then start another fetch.
  fetching_ = false;
  const std::string sourceName =
      source_.url.empty() ? source_.file : engine::net::LoggableUrl(source_.url);
  // Holds the transport error at first; ParseValues replaces it when the body arrived but was
  // refused.
  std::string why = error;
  std::map<std::string, std::string> values;
  if (ok && ParseValues(body, sourceName, values, why)) {
    fetched_ = std::move(values);
    hasFetched_ = true;
    info_.lastFetchStatus = LastFetchStatus::Success;
    info_.fetchTimeMs = NowMs();
    if (done) done(ConfigTask{});
    return;
  }
  // A failure leaves fetched_ and hasFetched_ alone, so values from an earlier fetch can still be
  // activated.
  engine::Log::Warning("Remote config: fetch from " + sourceName + " failed: " + why);
  info_.lastFetchStatus = LastFetchStatus::Failure;
  info_.lastFetchFailureReason = FetchFailureReason::Error;
  if (done) done(ConfigTask{TaskState::Faulted, false, why});
}

void LocalRemoteConfig::ActivateAsync(ConfigCallback done) {
  ConfigTask task;
  if (hasFetched_) {
    // Replaces the active set as a whole, so a key gone from the remote values falls back to its
    // default. The change is in force before the callback runs.
    active_ = fetched_;
    // A second activation without a new fetch completes with activated false.
    hasFetched_ = false;
    task.activated = true;
  }
  Complete(std::move(done), task);
}

void LocalRemoteConfig::FetchAndActivateAsync(ConfigCallback done) {
  std::weak_ptr<bool> alive = alive_;
  // The values are swapped inside the fetch's callback, so done sees them active. A fetch answered
  // from the cache with nothing waiting completes with activated false.
  FetchAsync(kDefaultCacheExpirationSeconds, [this, alive, done](const ConfigTask& fetch) {
    if (auto a = alive.lock(); !a || !*a) return;
    if (!fetch.IsCompleted()) {
      if (done) done(fetch);
      return;
    }
    ConfigTask task;
    if (hasFetched_) {
      active_ = fetched_;
      hasFetched_ = false;
      task.activated = true;
    }
    if (done) done(task);
  });
}

// Fetched values that are not yet activated are not consulted. The source in the result lets a
// caller tell an empty remote text from an unknown key.
ConfigValue LocalRemoteConfig::GetValue(const std::string& key) const {
  if (auto it = active_.find(key); it != active_.end())
    return ConfigValue(it->second, ValueSource::RemoteValue);
  if (auto it = defaults_.find(key); it != defaults_.end())
    return ConfigValue(it->second, ValueSource::DefaultValue);
  return ConfigValue("", ValueSource::StaticValue);
}

}  // namespace sdk
