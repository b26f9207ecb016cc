/*
 * Sends HTTP requests through libcurl's multi interface on one worker thread and brings the
 * answers back to the main thread. Send stores the callback under a new id, queues a Transfer
 * under the mutex and wakes the worker. Run configures it, drives it and posts the finished
 * response to the inbox, whose job calls Deliver on the main thread. Clients are obtained through
 * Of, which sets the inbox that Send needs.
 */
#include "engine/net/web_client.h"

#include <curl/curl.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/runtime.h"
#include "engine/core/worker_results.h"

namespace engine::net {

const char* ToString(WebResponse::Result result) {
  switch (result) {
    case WebResponse::Result::Ok:
      return "ok";
    case WebResponse::Result::HttpError:
      return "HTTP error";
    case WebResponse::Result::TooLarge:
      return "too large";
    case WebResponse::Result::TimedOut:
      return "timed out";
    case WebResponse::Result::BadUrl:
      return "bad URL";
    case WebResponse::Result::NetworkError:
      return "network error";
    case WebResponse::Result::Canceled:
      return "canceled";
  }
  return "unknown";
}

namespace {

// libcurl's global setup must come before its other calls; call_once also makes a second thread
// wait until it is done.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A part of a parsed URL, or "" when it has none.
std::string UrlPart(CURLU* u, CURLUPart part) {
  char* text = nullptr;
  std::string out;
  if (curl_url_get(u, part, &text, 0) == CURLUE_OK && text) out = text;
  curl_free(text);
  return out;
}

// The scheme of a well-formed URL ("" when it is not one).
std::string SchemeOf(const std::string& url) {
  GlobalInit();
  CURLU* u = curl_url();
  std::string scheme;
  if (u && curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK)
    scheme = UrlPart(u, CURLUPART_SCHEME);
  curl_url_cleanup(u);
  return scheme;
}

// One request with all that libcurl points into while it runs: the request body, the headers and
// the error buffer. It lives behind a unique_ptr so its address stays fixed when it moves from the
// queue to the active map.
struct Transfer {
  RequestId id = 0;
  WebRequest request;
  WorkerTicket ticket;  // dropped unposted (cancelled, shut down): abandoned
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string body;
  bool tooLarge = false;
  char errorText[CURL_ERROR_SIZE] = {};

  // The easy handle goes before the header list it refers to. Run detaches the handle from the
  // multi handle before this runs.
  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }
};

// libcurl may call this many times per answer. Returning fewer bytes than it was given makes it
// fail the transfer: with maxBytes 100 and 90 bytes held, a chunk of 10 still fits, while one of
// 20 gives 110, so tooLarge is set and nothing is appended.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (t->body.size() + n > t->request.maxBytes) {
    t->tooLarge = true;
    return 0;  // stops the transfer
  }
  t->body.append(data, n);
  return n;
}

WebResponse Finish(Transfer& t, CURLcode code) {
  WebResponse r;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.httpCode);
  const std::string detail = t.errorText[0] ? t.errorText : curl_easy_strerror(code);
  // Tested before the switch, because a transfer stopped by WriteBody ends with a write error and
  // would otherwise count as a network error. CURLE_FILESIZE_EXCEEDED covers a size announced up
  // front.
  if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    r.result = WebResponse::Result::TooLarge;
    r.error = "the answer is larger than " + std::to_string(t.request.maxBytes) + " bytes";
    return r;
  }
  switch (code) {
    case CURLE_OK:
      if (r.httpCode >= 200 && r.httpCode < 300) {
        r.result = WebResponse::Result::Ok;
        r.body = std::move(t.body);
      } else {
        r.result = WebResponse::Result::HttpError;
        r.error = "HTTP status " + std::to_string(r.httpCode);
        r.body = std::move(t.body);
      }
      return r;
    case CURLE_OPERATION_TIMEDOUT:
      r.result = WebResponse::Result::TimedOut;
      r.error = "timed out (" + detail + ")";
      return r;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      r.result = WebResponse::Result::BadUrl;
      r.error = detail;
      return r;
    case CURLE_ABORTED_BY_CALLBACK:
      r.result = WebResponse::Result::Canceled;
      r.error = "canceled";
      return r;
    default:
      r.result = WebResponse::Result::NetworkError;
      r.error = detail;
      return r;
  }
}

}  // namespace

// Rebuilds the URL from scheme, host, port and path, which leaves user name, password, query and
// fragment out of logs. The port shows only when the URL spells one out.
std::string LoggableUrl(const std::string& url) {
  GlobalInit();
  CURLU* u = curl_url();
  std::string out = "(malformed URL)";
  if (u && curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    out = UrlPart(u, CURLUPART_SCHEME) + "://" + UrlPart(u, CURLUPART_HOST);
    if (std::string port = UrlPart(u, CURLUPART_PORT); !port.empty()) out += ":" + port;
    out += UrlPart(u, CURLUPART_PATH);
  }
  curl_url_cleanup(u);
  return out;
}

struct WebClient::Impl : std::enable_shared_from_this<Impl> {
  // Main thread only.
  std::shared_ptr<WorkerInbox> inbox;
  std::unordered_map<RequestId, WebCallback> callbacks;
  RequestId lastId = 0;

  // Shared with the worker.
  std::mutex mutex;
  std::vector<std::unique_ptr<Transfer>> incoming;
  // Swapped out together with incoming, so a cancel reaches the worker in the same pass as its
  // request or a later one.
  std::unordered_set<RequestId> canceled;
  std::atomic<bool> stop{false};
  CURLM* multi = nullptr;
  std::thread worker;

  Impl() {
    GlobalInit();
    multi = curl_multi_init();
  }
  // The flag is set before the wakeup so that Run sees it when its poll ends. The join must come
  // before the multi handle is freed, as Run uses that handle until it returns.
  ~Impl() {
    stop = true;
    if (worker.joinable()) {
      curl_multi_wakeup(multi);
      worker.join();
    }
    curl_multi_cleanup(multi);
  }

  void Deliver(RequestId id, WebResponse response) {
    // Runs on the main thread; a cancelled request has no callback any more.
    auto it = callbacks.find(id);
    if (it == callbacks.end()) return;
    // Taken out of the map before the call, so the callback may send or cancel requests without
    // upsetting this entry, and InFlight no longer counts it.
    WebCallback done = std::move(it->second);
    callbacks.erase(it);
    if (done) done(response);
  }

  void Post(RequestId id, const WorkerTicket& ticket, WebResponse response) {
    // Weak, so an answer still in the inbox neither keeps the client alive nor reaches one that is
    // gone.
    std::weak_ptr<Impl> self = weak_from_this();
    inbox->Post(ticket, [self, id, r = std::move(response)]() mutable {
      if (auto impl = self.lock()) impl->Deliver(id, std::move(r));
    });
  }

  bool Configure(Transfer& t) {
    CURL* e = t.easy = curl_easy_init();
    if (!e) return false;
    const WebRequest& q = t.request;
    curl_easy_setopt(e, CURLOPT_URL, q.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Send checks only the first URL; this holds redirects to the same two schemes.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, long(q.maxRedirects));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    // Keeps libcurl from using signals for timeouts, which does not go with several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(q.connectTimeoutMs));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(q.timeoutMs));
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(q.maxBytes));
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Parasite/0.1");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    for (const std::string& h : q.headers) t.headers = curl_slist_append(t.headers, h.c_str());
    if (t.headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    if (q.method == WebRequest::Method::Post) {
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      // The explicit size lets the body hold zero bytes. POSTFIELDS does not copy it, so
      // request.body must stay unchanged until the transfer ends.
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(q.body.size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, q.body.data());
    }
    return true;
  }

  void Run() {
    std::map<RequestId, std::unique_ptr<Transfer>> active;
    while (!stop) {
      std::vector<std::unique_ptr<Transfer>> fresh;
      std::unordered_set<RequestId> cancel;
      {
        std::lock_guard lock(mutex);
        fresh.swap(incoming);
        cancel.swap(canceled);
      }
      for (auto& t : fresh) {
        // Cancelled before it started; its ticket is dropped with it, unposted.
        if (cancel.count(t->id)) continue;
        if (!Configure(*t)) {
          WebResponse r;
          r.error = "could not start a transfer";
          Post(t->id, t->ticket, std::move(r));
          continue;
        }
        curl_multi_add_handle(multi, t->easy);
        active.emplace(t->id, std::move(t));
      }
      for (RequestId id : cancel) {
        auto it = active.find(id);
        if (it == active.end()) continue;
        curl_multi_remove_handle(multi, it->second->easy);
        active.erase(it);
      }
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        // The message is void once its handle is removed, so the result code is read first.
        const CURLcode code = msg->data.result;
        curl_multi_remove_handle(multi, msg->easy_handle);
        Post(t->id, t->ticket, Finish(*t, code));
        active.erase(t->id);
      }
      // Sleeps until a socket is ready, a wakeup comes or a second has passed. A wakeup sent
      // before the poll starts still ends it, so a request queued meanwhile does not wait.
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Unfinished transfers are detached here, then freed with the map.
    for (auto& [id, t] : active) curl_multi_remove_handle(multi, t->easy);
  }
};

WebClient::WebClient() : impl_(std::make_shared<Impl>()) {}

WebClient::~WebClient() = default;

WebClient& WebClient::Of(Runtime& rt) {
  WorkerResults& results = WorkerResults::Of(rt);  // made first, so it outlives the client
  WebClient& client = rt.Global<WebClient>();
  if (!client.impl_->inbox) client.impl_->inbox = results.inbox();
  return client;
}

WebClient& WebClient::Current() { return Of(Runtime::Current()); }

RequestId WebClient::Send(WebRequest request, WebCallback done) {
  Impl& impl = *impl_;
  const RequestId id = ++impl.lastId;
  impl.callbacks.emplace(id, std::move(done));
  // The ticket makes a headless run deliver the answer on the next frame, however long the
  // transfer takes (its time limits bound the wait).
  const char* method = request.method == WebRequest::Method::Post ? "POST " : "GET ";
  WorkerTicket ticket = impl.inbox->Expect("web request " + (method + LoggableUrl(request.url)));
  const std::string scheme = SchemeOf(request.url);
  if (scheme != "http" && scheme != "https") {
    WebResponse r;
    r.result = WebResponse::Result::BadUrl;
    r.error = scheme.empty() ? "not a URL" : "the scheme '" + scheme + "' is not http or https";
    // Answered through the inbox like other requests, so the callback does not run inside Send.
    impl.Post(id, ticket, std::move(r));
    return id;
  }
  auto t = std::make_unique<Transfer>();
  t->id = id;
  t->ticket = std::move(ticket);
  t->request = std::move(request);
  {
    std::lock_guard lock(impl.mutex);
    impl.incoming.push_back(std::move(t));
  }
  // Started by the first valid request and kept for later ones; the raw reference holds because
  // ~Impl joins the thread.
  if (!impl.worker.joinable()) impl.worker = std::thread([&impl] { impl.Run(); });
  curl_multi_wakeup(impl.multi);
  return id;
}

RequestId WebClient::Get(const std::string& url, WebCallback done) {
  WebRequest q;
  q.url = url;
  return Send(std::move(q), std::move(done));
}

RequestId WebClient::Post(const std::string& url, const std::string& contentType, std::string body,
                          WebCallback done) {
  WebRequest q;
  q.method = WebRequest::Method::Post;
  q.url = url;
  q.headers.push_back("Content-Type: " + contentType);
  q.body = std::move(body);
  return Send(std::move(q), std::move(done));
}

// Erasing the callback is what silences the request, even if its answer already waits in the
// inbox; the worker is then told to drop the transfer. Unknown, delivered or already cancelled ids
// stop at the first line.
void WebClient::Cancel(RequestId id) {
  if (impl_->callbacks.erase(id) == 0) return;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->canceled.insert(id);
  }
  curl_multi_wakeup(impl_->multi);
}

size_t WebClient::InFlight() const { return impl_->callbacks.size(); }

}  // namespace engine::net
