#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests of the web client and the services that
// use it. It listens on a free port, answers each connection on its own thread from a
// table of routes, and remembers every request it got. Loopback only; it stops (and
// joins its threads) when destroyed.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct HttpReply {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  int delayMs = 0;         // wait this long before answering (a slow server)
  bool sendLength = true;  // false: no Content-Length, the end is the connection's close
  std::string location;    // a Location header (redirects)
  bool endless = false;    // the body repeats without end (no length) until the client hangs up
};

struct HttpRequestSeen {
  std::string method;
  std::string path;  // with the query
  std::string body;
};

class HttpTestServer {
 public:
  HttpTestServer();
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  // "http://127.0.0.1:<port>" + path.
  std::string Url(const std::string& path) const;
  int port() const { return port_; }

  // The reply of a path (without the query); unknown paths get a 404.
  void Route(const std::string& path, HttpReply reply);
  // A reply made per request (sees the request, may count it).
  void Route(const std::string& path, std::function<HttpReply(const HttpRequestSeen&)> fn);

  std::vector<HttpRequestSeen> Requests() const;
  size_t RequestCount(const std::string& path) const;

 private:
  void Accept();
  void Serve(int fd);

  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::map<std::string, std::function<HttpReply(const HttpRequestSeen&)>> routes_;
  std::vector<HttpRequestSeen> seen_;
  std::vector<std::thread> workers_;
};

}  // namespace testing_support
