/*
 * Answers HTTP requests on the loopback interface with canned or computed replies. The constructor
 * binds the socket and starts the accepting thread, which hands each connection to a worker
 * running Serve: read one request, record it, look up its route, reply, close. The mutex guards
 * the routes, the recorded requests and the worker list, which these threads share with the test's
 * own. The waiting loops check stop_ regularly so that the destructor can join the threads.
 */
#include "tests/support/http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace testing_support {

namespace {
const char* ReasonOf(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

// False when the client went away (a size or time limit).
bool SendAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a closed
    // connection into an error return; otherwise SIGPIPE could end the whole test process.
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}
}  // namespace

HttpTestServer::HttpTestServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname reads back below.
  addr.sin_port = 0;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 16) != 0)
    std::abort();
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { Accept(); });
}

HttpTestServer::~HttpTestServer() {
  stop_ = true;
  // The acceptor goes first: once it has ended, no further worker can be added to the list taken
  // below.
  acceptor_.join();
  ::close(listenFd_);
  std::vector<std::thread> workers;
  {
    // Only the swap holds the lock. Serve takes the same mutex, so joining workers under it could
    // deadlock.
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& w : workers) w.join();
}

std::string HttpTestServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpTestServer::Route(const std::string& path, HttpReply reply) {
  Route(path, [reply](const HttpRequestSeen&) { return reply; });
}

void HttpTestServer::Route(const std::string& path,
                           std::function<HttpReply(const HttpRequestSeen&)> fn) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(fn);
}

std::vector<HttpRequestSeen> HttpTestServer::Requests() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

size_t HttpTestServer::RequestCount(const std::string& path) const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (auto& r : seen_)
    if (r.path.substr(0, r.path.find('?')) == path) ++n;
  return n;
}

void HttpTestServer::Accept() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    // The 20 ms timeout bounds how long a change of stop_ goes unnoticed.
    if (::poll(&p, 1, 20) <= 0) continue;
    int fd = ::accept(listenFd_, nullptr, nullptr);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    workers_.emplace_back([this, fd] { Serve(fd); });
  }
}

void HttpTestServer::Serve(int fd) {
  std::string in;
  char buf[4096];
  size_t headerEnd = std::string::npos;
  size_t need = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!stop_ && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    in.append(buf, size_t(n));
    if (in[0] < 'A' || in[0] > 'Z') {  // no HTTP request (a TLS handshake, say): hang up
      ::close(fd);
      return;
    }
    if (headerEnd == std::string::npos && (headerEnd = in.find("\r\n\r\n")) != std::string::npos) {
      // Total bytes to wait for: with the blank line found at offset 100 and a Content-Length of
      // 20, 100 + 4 + 20 = 124.
      need = headerEnd + 4;
      for (const char* key : {"Content-Length:", "content-length:"})
        if (size_t at = in.find(key); at != std::string::npos && at < headerEnd)
          need += std::strtoul(in.c_str() + at + std::strlen(key), nullptr, 10);
    }
    if (headerEnd != std::string::npos && in.size() >= need) break;
  }
  HttpRequestSeen req;
  if (headerEnd != std::string::npos) {
    const std::string line = in.substr(0, in.find("\r\n"));
    // "GET /a?x=1 HTTP/1.1" has its spaces at 3 and 10, so the path is the 6 characters from 4,
    // query included.
    const size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
    req.method = line.substr(0, sp1);
    req.path = sp2 > sp1 ? line.substr(sp1 + 1, sp2 - sp1 - 1) : "";
    req.body = in.substr(headerEnd + 4);
  }
  std::function<HttpReply(const HttpRequestSeen&)> route;
  {
    // The handler is copied under the lock but called after it is released, so it may itself call
    // Requests or Route.
    std::lock_guard lock(mutex_);
    seen_.push_back(req);
    if (auto it = routes_.find(req.path.substr(0, req.path.find('?'))); it != routes_.end())
      route = it->second;
  }
  HttpReply reply;
  if (route) {
    reply = route(req);
  } else {
    reply.status = 404;
    reply.body = "no route";
  }
  // Sleeps in 10 ms slices so that stopping cuts the delay short; a delayMs of 25 takes three
  // slices.
  for (int waited = 0; waited < reply.delayMs && !stop_; waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + ReasonOf(reply.status) +
                    "\r\nContent-Type: " + reply.contentType + "\r\nConnection: close\r\n";
  if (reply.sendLength && !reply.endless)
    out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  if (!reply.location.empty()) out += "Location: " + reply.location + "\r\n";
  out += "\r\n" + reply.body;
  if (reply.endless) {
    // An empty body gets a filler, since an empty chunk would loop without sending anything. The
    // headers go out only with the first send.
    const std::string chunk = reply.body.empty() ? std::string(4096, 'x') : reply.body;
    out += chunk;
    while (!stop_ && SendAll(fd, out)) out = chunk;
  } else if (!stop_) {
    SendAll(fd, out);
  }
  ::close(fd);
}

}  // namespace testing_support
