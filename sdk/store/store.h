#pragma once
// The app store, as the game reaches it: links opened in the system browser or the store
// app, and the store's in-app review flow (request a flow, then launch it; each step
// answers an error code, 0 for success). The local stand-in answers each step after
// `review.latency` seconds of real time with `review.request_error` and
// `review.launch_error`, and logs the links it is asked to open ("Open URL: <link>"),
// keeping them for tests and tools; the desktop build has no store app to hand them to.
//
//   sdk::Store::Current().OpenUrl("market://details?id=" + packageName);

#include <functional>
#include <string>
#include <vector>

namespace sdk {

class Store {
 public:
  // The current runtime's store.
  static Store& Current();

  void OpenUrl(const std::string& url);
  const std::vector<std::string>& openedUrls() const { return opened_; }

  // `done(error)` on the main thread; error 0: the review information is ready.
  void RequestReviewFlow(std::function<void(int)> done);
  // `done(error)` once the review card has been shown (or failed to).
  void LaunchReviewFlow(std::function<void(int)> done);

  float latency = 0.2f;
  int requestError = 0;
  int launchError = 0;
  int requests = 0;
  int launches = 0;

  Store();

 private:
  void Answer(int error, std::function<void(int)> done);
  std::vector<std::string> opened_;
};

}  // namespace sdk
