#pragma once
// WebClient: the engine's web requests (GET of text or bytes, POST of a body) over
// libcurl. Transfers run on one worker thread, several at a time; every result is
// delivered on the main thread in the frame's worker-results step (engine/core/
// worker_results.h), never inside Send. Each request takes a worker-results ticket, so in
// a headless run its answer lands on the frame after Send, in the order of the Sends.
//
// Every request is bounded: only http and https (redirects too), at most maxRedirects
// redirects, a connection and a whole-transfer time limit, and a body size limit (the
// transfer stops as soon as it is passed). TLS peers and host names are always verified.
// Loopback addresses never go through a proxy.
//
//   engine::net::WebClient::Current().Get(url, [](const engine::net::WebResponse& r) {
//     if (r.ok()) Use(r.body); else engine::Log::Warning(r.error);
//   });

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {
class Runtime;
}

namespace engine::net {

struct WebRequest {
  enum class Method : int32_t { Get, Post };
  Method method = Method::Get;
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;                  // POST only
  int64_t connectTimeoutMs = 5000;
  int64_t timeoutMs = 15000;   // the whole transfer
  size_t maxBytes = 4u << 20;  // response body
  int maxRedirects = 3;
};

struct WebResponse {
  enum class Result : int32_t {
    Ok,            // a 2xx answer, body complete
    HttpError,     // the server answered with another status
    TooLarge,      // the body passed maxBytes
    TimedOut,      // connection or transfer time limit
    BadUrl,        // malformed, or a scheme other than http/https
    NetworkError,  // could not resolve, connect, TLS failure, ...
    Canceled,      // cancelled, or the client was shut down
  };
  Result result = Result::NetworkError;
  long httpCode = 0;
  std::string body;   // bytes as received (text is UTF-8 as the server sent it)
  std::string error;  // why it failed, for the log; names no secret of the URL

  bool ok() const { return result == Result::Ok; }
  std::span<const uint8_t> bytes() const {
    return {reinterpret_cast<const uint8_t*>(body.data()), body.size()};
  }
};

const char* ToString(WebResponse::Result result);

// The URL as it may be logged: scheme, host, port and path; no user, password, query or
// fragment (which is where keys travel).
std::string LoggableUrl(const std::string& url);

using RequestId = uint64_t;
using WebCallback = std::function<void(const WebResponse&)>;

class WebClient {
 public:
  // The current runtime's client (made on first use).
  static WebClient& Current();
  static WebClient& Of(Runtime& rt);

  WebClient();
  // Cancels what is in flight (without calling back) and joins the worker.
  ~WebClient();
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  // Starts a request; `done` runs on the main thread later, exactly once, unless the
  // request is cancelled first or the client goes away.
  RequestId Send(WebRequest request, WebCallback done);
  RequestId Get(const std::string& url, WebCallback done);
  RequestId Post(const std::string& url, const std::string& contentType, std::string body,
                 WebCallback done);
  // The request stops; its callback is not called.
  void Cancel(RequestId id);
  // Requests sent whose callback has not run yet.
  size_t InFlight() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace engine::net
