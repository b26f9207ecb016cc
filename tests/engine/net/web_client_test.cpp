#include "engine/net/web_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/core/worker_results.h"
#include "tests/support/frames_until.h"
#include "tests/support/http_test_server.h"
#include "tests/support/test_runtime.h"

namespace web_client_test {
namespace {

using engine::net::WebClient;
using engine::net::WebRequest;
using engine::net::WebResponse;
using testing_support::HttpReply;
using testing_support::HttpTestServer;

class WebClientTest : public ::testing::Test {
 protected:
  template <class F>
  bool FramesUntil(F done) {
    return testing_support::FramesUntil(rt, done);
  }

  std::optional<WebResponse> Fetch(WebRequest q) {
    std::optional<WebResponse> got;
    WebClient::Of(rt).Send(std::move(q), [&](const WebResponse& r) { got = r; });
    EXPECT_TRUE(FramesUntil([&] { return got.has_value(); })) << "no answer within 10 s";
    return got;
  }
  std::optional<WebResponse> Fetch(const std::string& url) {
    WebRequest q;
    q.url = url;
    return Fetch(q);
  }

  engine::Runtime rt{testing_support::QuietOptions()};
  HttpTestServer server;
};

TEST_F(WebClientTest, Get_AnswerArrivesOnTheMainThreadAtTheWorkerResultsStep) {
  server.Route("/hello", HttpReply{200, "hi there"});
  const std::thread::id mainThread = std::this_thread::get_id();
  std::optional<WebResponse> got;
  std::thread::id calledOn;
  bool inWorkerStep = false;
  rt.AddFrameObserver(
      [&](engine::FramePhase phase) { inWorkerStep = phase == engine::FramePhase::AsyncResults; });
  WebClient::Of(rt).Get(server.Url("/hello"), [&](const WebResponse& r) {
    got = r;
    calledOn = std::this_thread::get_id();
    EXPECT_TRUE(inWorkerStep);
  });
  EXPECT_FALSE(got.has_value()) << "never inside Send";
  ASSERT_TRUE(FramesUntil([&] { return got.has_value(); }));
  EXPECT_EQ(calledOn, mainThread);
  EXPECT_TRUE(got->ok());
  EXPECT_EQ(got->httpCode, 200);
  EXPECT_EQ(got->body, "hi there");
  EXPECT_EQ(rt.FrameStepOwner(engine::FrameStep::WorkerResults), "WorkerResults");
  EXPECT_EQ(WebClient::Of(rt).InFlight(), 0u);
}

TEST_F(WebClientTest, Post_SendsTheBodyAndContentType) {
  server.Route("/collect", HttpReply{204, ""});
  std::optional<WebResponse> got;
  WebClient::Of(rt).Post(server.Url("/collect"), "application/json", R"({"a":1})",
                         [&](const WebResponse& r) { got = r; });
  ASSERT_TRUE(FramesUntil([&] { return got.has_value(); }));
  EXPECT_TRUE(got->ok());
  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].body, R"({"a":1})");
}

TEST_F(WebClientTest, Failures_AreReportedWithTheirKind) {
  server.Route("/500", HttpReply{500, "oops"});
  server.Route("/slow", HttpReply{200, "late", "text/plain", 3000});
  server.Route("/big", HttpReply{200, std::string(5000, 'x')});
  server.Route("/big-unannounced",
               HttpReply{200, std::string(200000, 'x'), "text/plain", 0, false});
  server.Route("/loop", HttpReply{302, "", "text/plain", 0, true, "/loop"});
  server.Route("/to-file", HttpReply{302, "", "text/plain", 0, true, "file:///etc/passwd"});
  struct Case {
    std::string url;
    WebResponse::Result result;
    long httpCode;
  };
  const Case cases[] = {
      {server.Url("/500"), WebResponse::Result::HttpError, 500},
      {server.Url("/missing"), WebResponse::Result::HttpError, 404},
      {server.Url("/slow"), WebResponse::Result::TimedOut, 0},
      {server.Url("/big"), WebResponse::Result::TooLarge, 200},
      {server.Url("/big-unannounced"), WebResponse::Result::TooLarge, 200},
      {server.Url("/loop"), WebResponse::Result::NetworkError, 302},
      {server.Url("/to-file"), WebResponse::Result::BadUrl, 302},
      // TLS to a server that speaks none: the handshake fails, nothing is read.
      {"https://127.0.0.1:" + std::to_string(server.port()) + "/500",
       WebResponse::Result::NetworkError, 0},
      {"file:///etc/passwd", WebResponse::Result::BadUrl, 0},
      {"ftp://127.0.0.1/x", WebResponse::Result::BadUrl, 0},
      {"not a url", WebResponse::Result::BadUrl, 0},
  };
  for (const Case& c : cases) {
    WebRequest q;
    q.url = c.url;
    // Only the slow route is meant to time out; the others get room for a loaded machine
    // (the TLS handshake with a server that speaks none can take a while to fail).
    q.timeoutMs = c.result == WebResponse::Result::TimedOut ? 300 : 2500;
    q.maxBytes = 1000;
    auto got = Fetch(q);
    ASSERT_TRUE(got) << c.url;
    EXPECT_EQ(got->result, c.result) << c.url << ": " << got->error;
    EXPECT_EQ(got->httpCode, c.httpCode) << c.url;
    EXPECT_FALSE(got->ok()) << c.url;
    EXPECT_FALSE(got->error.empty()) << c.url;
  }
}

TEST_F(WebClientTest, Redirect_WithinTheLimitIsFollowed) {
  server.Route("/old", HttpReply{302, "", "text/plain", 0, true, "/new"});
  server.Route("/new", HttpReply{200, "moved here"});
  auto got = Fetch(server.Url("/old"));
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->ok()) << got->error;
  EXPECT_EQ(got->body, "moved here");
}

TEST_F(WebClientTest, Cancel_NoCallbackAndOtherRequestsGoOn) {
  server.Route("/slow", HttpReply{200, "late", "text/plain", 2000});
  server.Route("/fast", HttpReply{200, "fast"});
  bool slowCalled = false;
  std::optional<WebResponse> fast;
  auto slow =
      WebClient::Of(rt).Get(server.Url("/slow"), [&](const WebResponse&) { slowCalled = true; });
  WebClient::Of(rt).Get(server.Url("/fast"), [&](const WebResponse& r) { fast = r; });
  WebClient::Of(rt).Cancel(slow);
  ASSERT_TRUE(FramesUntil([&] { return fast.has_value(); }));
  EXPECT_EQ(fast->body, "fast");
  EXPECT_FALSE(slowCalled);
  EXPECT_EQ(WebClient::Of(rt).InFlight(), 0u);
}

// Headless, every answer lands on the frame after its Send, in the order of the Sends,
// however long each transfer took.
TEST_F(WebClientTest, Headless_AnswersLandOnTheFrameAfterTheSendInSendOrder) {
  server.Route("/slow", HttpReply{200, "slow", "text/plain", 150});
  server.Route("/fast", HttpReply{200, "fast"});
  rt.Frame();
  std::vector<std::pair<std::string, int64_t>> landed;
  auto record = [&](const WebResponse& r) { landed.emplace_back(r.body, rt.time().frameCount); };
  WebClient::Of(rt).Get(server.Url("/slow"), record);
  WebClient::Of(rt).Get(server.Url("/fast"), record);
  WebClient::Of(rt).Get("not a url", record);
  rt.Frame();
  const std::vector<std::pair<std::string, int64_t>> expected = {{"slow", 2}, {"fast", 2}, {"", 2}};
  EXPECT_EQ(landed, expected);
}

// A cancelled request gives its ticket up: the next frame does not wait for the server.
TEST_F(WebClientTest, Headless_ACancelledRequestHoldsNoFrameUp) {
  server.Route("/never", HttpReply{200, "late", "text/plain", 30000});
  auto inbox = engine::WorkerResults::Of(rt).inbox();
  inbox->SetWaitLimit(std::chrono::seconds(2));  // a regression logs the request as late
  engine::LogCapture log;
  WebRequest q;
  q.url = server.Url("/never");
  q.timeoutMs = 20000;
  bool called = false;
  const auto id = WebClient::Of(rt).Send(q, [&](const WebResponse&) { called = true; });
  WebClient::Of(rt).Cancel(id);
  rt.Frame();
  EXPECT_FALSE(called);
  EXPECT_EQ(inbox->Outstanding(), 0u);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

TEST_F(WebClientTest, RuntimeGoneWhileInFlight_NothingIsCalled) {
  server.Route("/slow", HttpReply{200, "late", "text/plain", 500});
  bool called = false;
  {
    engine::Runtime other(testing_support::QuietOptions());
    WebClient::Of(other).Get(server.Url("/slow"), [&](const WebResponse&) { called = true; });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(called);
}

TEST(LoggableUrlTest, DropsUserQueryAndFragment) {
  EXPECT_EQ(engine::net::LoggableUrl("https://me:secret@example.com:8443/v1/c?key=abc#x"),
            "https://example.com:8443/v1/c");
  EXPECT_EQ(engine::net::LoggableUrl("http://127.0.0.1/"), "http://127.0.0.1/");
  EXPECT_EQ(engine::net::LoggableUrl("::nonsense"), "(malformed URL)");
}

}  // namespace
}  // namespace web_client_test
