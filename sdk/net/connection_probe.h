#pragma once
// ConnectionProbe: whether the device can reach the internet, the way a phone's
// network-reachability service answers. The desktop service really looks: it opens a TCP
// connection to a configured host (`net.probe_host`, `net.probe_port`) with a short
// time-out (`net.probe_timeout_ms`) on a worker thread, and the main thread reads the
// last finished answer. With no host configured (the default, so that nothing contacts a
// server nobody chose), the device's own network report answers instead.
// `net.offline=1` forces "no connection" without probing.
//
//   bool online = sdk::ConnectionProbe::Current().Sample();  // main thread, once a second

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sdk {

class ConnectionProbe {
 public:
  static ConnectionProbe& Current();
  ConnectionProbe();
  ~ConnectionProbe();
  ConnectionProbe(const ConnectionProbe&) = delete;
  ConnectionProbe& operator=(const ConnectionProbe&) = delete;

  // The last finished probe's answer (false before the first one finishes); starts the
  // next probe when none is running. With `answer` set, that is asked instead, on this
  // thread (tests and tools decide the connection that way).
  bool Sample();
  // Starts a probe now if none is running (the first sample then has an answer).
  void Prime();

  bool forcedOffline = false;
  // Headless runs wait for the running probe in Sample (at most twice the time-out), so a
  // run and its replay see the same answers at the same frames; the window never waits.
  bool waitForProbe = false;
  std::string host;
  int port = 80;
  int timeoutMs = 1500;
  std::function<bool()> answer;

  // One TCP connect attempt with a time-out; true when it connected.
  static bool Probe(const std::string& host, int port, int timeoutMs);

 private:
  // Shared with the worker, which is detached: a probe stuck in a name look-up never holds
  // up the game's exit.
  struct State {
    std::atomic<bool> running{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> result{false};
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  bool last_ = false;
};

}  // namespace sdk
