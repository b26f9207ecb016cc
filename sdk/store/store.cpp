/*
 * Stands in for the app store: links are logged and kept, and a review step counts the call, then
 * answers its configured error code through a timer.
 */
#include "sdk/store/store.h"

#include <utility>

#include "engine/content/settings.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/timing/timers.h"

namespace sdk {

Store& Store::Current() { return engine::Runtime::Current().Global<Store>(); }

Store::Store() {
  // The members' initial values are passed as fallbacks: 0.2 s and error 0.
  const engine::Settings& s = engine::Settings::Current();
  latency = s.GetFloat("review.latency", latency);
  requestError = s.GetInt("review.request_error", requestError);
  launchError = s.GetInt("review.launch_error", launchError);
}

void Store::OpenUrl(const std::string& url) {
  opened_.push_back(url);
  engine::Log::Info("Open URL: " + url);
}

void Store::Answer(int error, std::function<void(int)> done) {
  // The error is copied when the step is called, so changing requestError or launchError
  // afterwards does not alter an answer already waiting.
  engine::Runtime::Current().timers().After(
      nullptr, latency,
      [error, done = std::move(done)] {
        if (done) done(error);
      },
      engine::Clock::Real);
}

void Store::RequestReviewFlow(std::function<void(int)> done) {
  ++requests;
  Answer(requestError, std::move(done));
}

void Store::LaunchReviewFlow(std::function<void(int)> done) {
  ++launches;
  if (launchError == 0) engine::Log::Info("In-app review: the review card is shown");
  Answer(launchError, std::move(done));
}

}  // namespace sdk
