// The libcurl transport against a fake API on 127.0.0.1: what goes out, the
// cap on error bodies, the time-outs, certificate checking and unusable URLs.
#include "chat/api_transport.hpp"

#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include <chrono>

#include "chat/backends.hpp"
#include "support/fake_api_server.hpp"
#include "support/wine.hpp"

namespace dashboard::chat::detail {
namespace {

using testing::FakeApiServer;
using testing::FakeReply;
using testing::json_reply;

// A test scripts the FakeApiServer with set_reply before the request goes out, then sends an
// ApiRequest built by request_to through post_api_request. Results are read in three places: the
// returned ApiReply, the requests the server recorded, and the BackendError text that failure_of
// hands back. The Korean prefix of that text tells the stages apart: failing to connect or send,
// waiting too long for an answer, and losing the connection before one arrives. Tests that could
// hang also measure the elapsed time, so a transport that ignores its limit fails the test.
ApiRequest request_to(const std::string& url, double timeout_seconds = 5.0) {
  return ApiRequest{url, {"Content-Type: application/json", "X-Test: one"}, R"({"q": 1})", timeout_seconds, {}};
}

// The text of the BackendError a request fails with ("" when it does not fail).
std::string failure_of(const ApiRequest& request) {
  // Only BackendError is caught. An exception of another type leaves this function and fails the
  // calling test, so it cannot pass for an expected failure.
  try {
    post_api_request(request);
  } catch (const BackendError& e) {
    return e.what();
  }
  // The empty text matches none of the expected messages or prefixes, so a request that wrongly
  // succeeds still fails the test.
  return "";
}

// The steady clock does not jump when the system time is set. The result is in fractional seconds:
// 300 ms gives 0.3.
double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// rfind with position 0 can match only at index 0, so the rest of the text is not searched.
bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

TEST(ApiTransport, SendsThePostAsGiven) {
  FakeApiServer server;
  server.set_reply(json_reply(R"({"ok": true})"));
  ApiReply reply = post_api_request(request_to(server.url("/v4/chat?x=1")));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, R"({"ok": true})");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/v4/chat?x=1");
  EXPECT_EQ(requests[0].body, R"({"q": 1})");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].header("X-Test"), "one");
  // libcurl can add "Expect: 100-continue" to a POST by itself and then hold the body back until
  // the server agrees.
  EXPECT_FALSE(requests[0].has_header("Expect"));
}

TEST(ApiTransport, SendsALargeBodyWholeAndAtOnce) {
  FakeApiServer server;
  server.set_reply(json_reply("{}"));
  ApiRequest request = request_to(server.url("/"));
  // 20,971,520 bytes take many socket writes, so a body cut short after a partial write shows up
  // as a different size on the server.
  request.body.assign(20u * 1024 * 1024, 'a');
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(post_api_request(request).status, 200);
  // Wine's sockets carry a large upload at about a megabyte a second (libcurl
  // alone, measured), so there the time says nothing about the transfer.
  if (!dashboard::testing::running_under_wine()) EXPECT_LT(seconds_since(start), 5.0);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].body.size(), request.body.size());
}

TEST(ApiTransport, KeepsASuccessfulBodyWhole) {
  FakeApiServer server;
  // Three times the cap for error bodies: if that cap were applied to a 200 as well, two thirds of
  // this body would be missing.
  std::string big(3 * MAX_ERROR_BODY_BYTES, 'b');
  server.set_reply(json_reply(big));
  EXPECT_EQ(post_api_request(request_to(server.url("/"))).body, big);
}

TEST(ApiTransport, ReturnsErrorStatusesWithTheirBody) {
  FakeApiServer server;
  // These statuses are not failures of the transport: they come back in the ApiReply, and no
  // BackendError is thrown. 301 is among them, so a redirect is handed to the caller with its own
  // body.
  for (int status : {301, 400, 401, 429, 500, 503}) {
    server.set_reply(json_reply("err " + std::to_string(status), status));
    ApiReply reply = post_api_request(request_to(server.url("/")));
    EXPECT_EQ(reply.status, status);
    EXPECT_EQ(reply.body, "err " + std::to_string(status));
  }
}

TEST(ApiTransport, StopsReadingAnEndlessErrorBodyAtTheCap) {
  FakeApiServer server;
  FakeReply endless;
  endless.kind = FakeReply::Kind::endless;
  endless.status = 500;
  endless.body = "overload ";
  server.set_reply(endless);
  auto start = std::chrono::steady_clock::now();
  ApiReply reply = post_api_request(request_to(server.url("/")));
  // 5 seconds is also the time-out request_to sets, so finishing sooner shows that the cap ended
  // the transfer and not the clock.
  EXPECT_LT(seconds_since(start), 5.0);
  EXPECT_EQ(reply.status, 500);
  // The size is exact: the piece of data that crosses the cap is cut to fit, and breaking off the
  // transfer still gives a normal reply with its status.
  EXPECT_EQ(reply.body.size(), MAX_ERROR_BODY_BYTES);
  EXPECT_TRUE(starts_with(reply.body, "overload overload "));
}

TEST(ApiTransport, RejectsUnusableUrlsBeforeConnecting) {
  FakeApiServer server;
  // In order: empty, no scheme (twice), three schemes other than HTTP, no host, a port above
  // 65535, a space in the host, and a line break that would add a header line to the request.
  const char* cases[] = {"",
                         "not a url",
                         "127.0.0.1:8080/chat",
                         "ftp://127.0.0.1/chat",
                         "file:///etc/passwd",
                         "gopher://127.0.0.1/",
                         "http://",
                         "http://127.0.0.1:99999/chat",
                         "http://exa mple.com/chat",
                         "http://127.0.0.1/\r\nX-Evil: 1"};
  for (const char* url : cases) {
    EXPECT_EQ(failure_of(request_to(url)), "API 연결 실패: API 주소가 사용할 수 있는 HTTP 또는 HTTPS URL이 아닙니다")
        << "url: " << url;
  }
  std::string with_nul = server.url("/chat");
  with_nul.insert(10, 1, '\0');
  EXPECT_TRUE(starts_with(failure_of(request_to(with_nul)), "API 연결 실패: "));
  EXPECT_EQ(server.connection_count(), 0u);
}

TEST(ApiTransport, ARefusedConnectionIsAConnectionFailure) {
  unsigned short port;
  {
    boost::asio::io_context io;
    // Port 0 lets the system pick a free port. The acceptor closes at the end of this block,
    // before the request is sent; left open, it would accept the connection and nothing would be
    // refused.
    boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    port = probe.local_endpoint().port();
  }
  std::string text = failure_of(request_to("http://127.0.0.1:" + std::to_string(port) + "/"));
  EXPECT_TRUE(starts_with(text, "API 연결 실패: ")) << text;
  // A reason has to follow the prefix.
  EXPECT_GT(text.size(), std::string("API 연결 실패: ").size());
}

TEST(ApiTransport, AServerThatNeverAnswersTimesOut) {
  FakeApiServer server;
  FakeReply hold;
  // A held request is read but not answered, so the wait that runs out is the one for the
  // response.
  hold.kind = FakeReply::Kind::hold;
  server.set_reply(hold);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(failure_of(request_to(server.url("/"), 0.3)), "API 응답 대기 시간 초과: 0.3초 동안 응답이 없었습니다");
  EXPECT_LT(seconds_since(start), 3.0);
  // The request did arrive, which is why the text speaks of a missing answer and not of a failed
  // sending.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(ApiTransport, AServerThatNeverReadsABigBodyFailsTheSending) {
  FakeApiServer server;
  FakeReply silent;
  silent.kind = FakeReply::Kind::silent;
  server.set_reply(silent);
  ApiRequest request = request_to(server.url("/"), 0.3);
  // 64 MiB is more than the socket buffers take, so the sending stalls once the server stops
  // reading. A small body would fit into the buffers, and the time-out would then be reported as a
  // missing answer.
  request.body.assign(64u * 1024 * 1024, 'a');
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(failure_of(request), "API 연결 실패: 0.3초 안에 요청을 보내지 못했습니다");
  EXPECT_LT(seconds_since(start), 3.0);
}

TEST(ApiTransport, AConnectionClosedWithoutAnswerIsAReceiveFailure) {
  FakeApiServer server;
  FakeReply close;
  close.kind = FakeReply::Kind::close;
  server.set_reply(close);
  std::string text = failure_of(request_to(server.url("/")));
  EXPECT_TRUE(starts_with(text, "API 응답 수신 실패: ")) << text;
}

TEST(ApiTransport, HttpsWithTheTrustedCertificate) {
  if (!FakeApiServer::tls_available()) {
    GTEST_SKIP() << "needs real Windows: this build has no HTTPS test server (its certificate is made with "
                    "OpenSSL), and Wine cannot show Schannel checking against the system certificate store";
  }
  FakeApiServer server(FakeApiServer::Tls::on);
  server.set_reply(json_reply(R"({"secure": true})"));
  ApiRequest request = request_to(server.url("/chat"));
  // The server's own certificate is trusted for this request only; the next test leaves this field
  // unset and is refused.
  request.ca_file = server.ca_file();
  ApiReply reply = post_api_request(request);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, R"({"secure": true})");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].body, R"({"q": 1})");
}

TEST(ApiTransport, HttpsRefusesACertificateTheSystemStoreDoesNotTrust) {
  if (!FakeApiServer::tls_available()) {
    GTEST_SKIP() << "needs real Windows: this build has no HTTPS test server (its certificate is made with "
                    "OpenSSL), and Wine cannot show Schannel checking against the system certificate store";
  }
  FakeApiServer server(FakeApiServer::Tls::on);
  server.set_reply(json_reply("{}"));
  std::string text = failure_of(request_to(server.url("/chat")));
  EXPECT_TRUE(starts_with(text, "API 연결 실패: ")) << text;
  // The certificate is checked during the handshake, before any HTTP data, so the request body
  // does not reach a server that fails the check.
  EXPECT_TRUE(server.requests().empty());
}

TEST(ApiTransport, HttpsHandshakeThatNeverCompletesTimesOutAsAConnectionFailure) {
  if (!FakeApiServer::tls_available()) {
    GTEST_SKIP() << "needs real Windows: this build has no HTTPS test server (its certificate is made with "
                    "OpenSSL), and Wine cannot show Schannel checking against the system certificate store";
  }
  FakeApiServer server(FakeApiServer::Tls::on);
  FakeReply silent;
  silent.kind = FakeReply::Kind::silent;
  server.set_reply(silent);
  ApiRequest request = request_to(server.url("/chat"), 0.3);
  // With the certificate trusted, the stalled handshake is the only reason left for the failure.
  // The TCP connection itself may open, yet the time-out still counts as a connection failure.
  request.ca_file = server.ca_file();
  auto start = std::chrono::steady_clock::now();
  std::string text = failure_of(request);
  EXPECT_TRUE(starts_with(text, "API 연결 실패: ")) << text;
  EXPECT_LT(seconds_since(start), 3.0);
}

}  // namespace
}  // namespace dashboard::chat::detail
