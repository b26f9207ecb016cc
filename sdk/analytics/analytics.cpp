/*
 * Converts dependency statuses and event parameters to text and hands out the current runtime's
 * analytics and attribution services. Current and Attribution return an installed service if there
 * is one, otherwise a shared LocalAnalytics that is built from the settings on first use and
 * serves both interfaces.
 */
#include "sdk/analytics/analytics.h"

#include <nlohmann/json.hpp>

#include "engine/core/runtime.h"
#include "sdk/analytics/local_analytics.h"

namespace sdk {

namespace {
// Indexed by the numeric value of DependencyStatus, so the order must match the enum;
// ParseDependencyStatus turns the index straight back into a status.
constexpr const char* kStatusNames[] = {
    "Available",
    "UnavailableDisabled",
    "UnavailableInvalid",
    "UnavailableMissing",
    "UnavailablePermission",
    "UnavailableUpdating",
    "UnavailableUpdaterequired",
    "UnavailableOther",
};
}  // namespace

const char* ToString(DependencyStatus status) {
  const auto i = size_t(status);
  return i < std::size(kStatusNames) ? kStatusNames[i] : "UnavailableOther";
}

bool ParseDependencyStatus(const std::string& text, DependencyStatus& out) {
  for (size_t i = 0; i < std::size(kStatusNames); ++i)
    if (text == kStatusNames[i]) {
      out = DependencyStatus(i);
      return true;
    }
  return false;
}

std::string ParametersJson(const std::vector<Parameter>& params) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  // Assigning by name means a repeated name keeps its first position but takes the last value; no
  // parameters give {}.
  for (const Parameter& p : params) std::visit([&](const auto& v) { j[p.name] = v; }, p.value);
  return j.dump();
}

namespace {
struct Slot {
  std::unique_ptr<LocalAnalytics> local;  // serves both until something is installed
  std::unique_ptr<IAnalytics> analytics;
  std::unique_ptr<IAttribution> attribution;
};
Slot& TheSlot() { return engine::Runtime::Current().Global<Slot>(); }
LocalAnalytics& Local(Slot& s) {
  if (!s.local) s.local = std::make_unique<LocalAnalytics>(LocalAnalyticsConfig::FromSettings());
  return *s.local;
}
}  // namespace

namespace Analytics {
IAnalytics& Current() {
  Slot& s = TheSlot();
  return s.analytics ? *s.analytics : static_cast<IAnalytics&>(Local(s));
}
IAttribution& Attribution() {
  Slot& s = TheSlot();
  return s.attribution ? *s.attribution : static_cast<IAttribution&>(Local(s));
}
// Passing nullptr empties the slot, so Current falls back to the local service, the same object if
// one was already made.
std::unique_ptr<IAnalytics> Install(std::unique_ptr<IAnalytics> service) {
  std::unique_ptr<IAnalytics> previous = std::move(TheSlot().analytics);
  TheSlot().analytics = std::move(service);
  return previous;
}
std::unique_ptr<IAttribution> InstallAttribution(std::unique_ptr<IAttribution> service) {
  std::unique_ptr<IAttribution> previous = std::move(TheSlot().attribution);
  TheSlot().attribution = std::move(service);
  return previous;
}
}  // namespace Analytics

}  // namespace sdk
