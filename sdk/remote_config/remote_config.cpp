/*
 * Keeps one remote-configuration service per runtime, built from the settings on first use, and
 * lets a caller swap it while taking ownership of the previous one.
 */
#include "sdk/remote_config/remote_config.h"

#include "engine/core/runtime.h"
#include "sdk/remote_config/local_remote_config.h"

namespace sdk::RemoteConfig {

namespace {
struct Slot {
  std::unique_ptr<IRemoteConfig> service;
};
}  // namespace

IRemoteConfig& Current() {
  Slot& s = engine::Runtime::Current().Global<Slot>();
  if (!s.service)
    s.service = std::make_unique<LocalRemoteConfig>(LocalRemoteConfigSource::FromSettings());
  return *s.service;
}

// Installing null empties the slot, so the next Current() builds a service from the settings
// again.
std::unique_ptr<IRemoteConfig> Install(std::unique_ptr<IRemoteConfig> service) {
  Slot& s = engine::Runtime::Current().Global<Slot>();
  std::unique_ptr<IRemoteConfig> previous = std::move(s.service);
  s.service = std::move(service);
  return previous;
}

}  // namespace sdk::RemoteConfig
