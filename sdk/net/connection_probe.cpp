/*
 * Answers whether the network can be reached without holding up the caller for a connection
 * attempt. Sample goes through its sources in order: forced offline, the answer hook, the device's
 * report when no host is set, and last the probe. The probe runs on a detached thread and passes
 * its result back through shared atomics, so a sample gives the outcome of an earlier probe and
 * starts the next.
 */
#include "sdk/net/connection_probe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include "engine/content/settings.h"
#include "engine/core/runtime.h"
#include "sdk/network/reachability.h"

namespace sdk {

namespace {
struct Holder {
  std::unique_ptr<ConnectionProbe> service;
};
}  // namespace

ConnectionProbe& ConnectionProbe::Current() {
  Holder& h = engine::Runtime::Current().Global<Holder>();
  if (!h.service) h.service = std::make_unique<ConnectionProbe>();
  return *h.service;
}

ConnectionProbe::ConnectionProbe() {
  const engine::Settings& s = engine::Settings::Current();
  forcedOffline = s.GetBool("net.offline", false);
  host = s.GetString("net.probe_host", "");
  port = s.GetInt("net.probe_port", port);
  timeoutMs = s.GetInt("net.probe_timeout_ms", timeoutMs);
  waitForProbe = engine::Runtime::Current().options().headless;
}

ConnectionProbe::~ConnectionProbe() = default;

void ConnectionProbe::Prime() {
  if (forcedOffline || answer || state_->running || host.empty()) return;
  // Set before the thread exists, so a second call cannot start another probe.
  state_->running = true;
  // The thread holds copies and a share of the state, not the object, which may be gone before it
  // ends.
  std::thread([state = state_, h = host, p = port, t = timeoutMs] {
    // The order matters: a reader that sees finished must find the result stored, and one that
    // sees running cleared must find finished set.
    state->result = Probe(h, p, t);
    state->finished = true;
    state->running = false;
  }).detach();
}

bool ConnectionProbe::Sample() {
  if (forcedOffline) return false;
  if (answer) return answer();
  // No host to probe is configured: the device's own report of a network decides, and
  // nothing is sent anywhere.
  if (host.empty())
    return Reachability::Current().Reachability() != NetworkReachability::NotReachable;
  if (waitForProbe) {
    // With the default 1500 ms the wait ends after 3000 ms at the latest.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * timeoutMs);
    while (state_->running && !state_->finished && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The exchange takes each result once; until a new one arrives, last_ repeats.
  if (state_->finished.exchange(false)) last_ = state_->result;
  Prime();
  return last_;
}

// Tries the resolved addresses in turn until one connects. The time-out applies to each address
// and does not cover the name look-up.
bool ConnectionProbe::Probe(const std::string& host, int port, int timeoutMs) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) return false;
  bool connected = false;
  for (addrinfo* a = found; a && !connected; a = a->ai_next) {
    const int fd =
        socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
      connected = true;
    } else if (errno == EINPROGRESS) {
      pollfd pfd{fd, POLLOUT, 0};
      if (poll(&pfd, 1, timeoutMs) == 1) {
        // A socket also turns writable when the connection failed, so the socket's error decides.
        int err = 0;
        socklen_t len = sizeof err;
        connected = getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
      }
    }
    close(fd);
  }
  freeaddrinfo(found);
  return connected;
}

}  // namespace sdk
