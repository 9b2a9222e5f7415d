// The request handler over a real loopback server: exact response heads of each
// GET route, "/document-text" with its token, OPTIONS, other methods, the Host
// check, the "/open" checks, the token refusal, and requests that must be
// dropped without a reply.
#include "server/request_handler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <memory>
#include <vector>

#include "common/clock.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "server/render_gate.hpp"
#include "server/watcher_state.hpp"
#include "store/document_store.hpp"
#include "support/http_client.hpp"
#include "support/server_fixture.hpp"

namespace dashboard::server {
namespace {

using testing::make_request;
using testing::send_raw;

// Sends raw HTTP requests to a loopback server and compares the replies down to single headers and
// bytes. A new ServerFixture is made for each test, and within a test the rows of a table go to
// the same server one after another. get() builds a well-formed request with the server's own
// Host; tests that need a foreign Host, an odd length or broken syntax write the request text by
// hand. A request that is dropped shows as closed_without_reply, not as an error status. The last
// test uses no socket: it runs DashboardHandler directly on a Connection whose write blocks until
// released.
class HandlerTest : public ::testing::Test {
 protected:
  testing::ServerFixture server;
  testing::RawResponse get(const std::string& target) { return send_raw(server.port(), make_request("GET", target, server.port())); }
};

// Every response of the three-header form carries exactly these, in order.
void expect_three_headers(const testing::RawResponse& r, const std::string& content_type) {
  // Server and Date come first and are checked by name only, since their values vary. The
  // assertion leaves this helper before a shorter list is indexed; the calling test goes on.
  ASSERT_EQ(r.headers.size(), 5u) << r.raw;
  EXPECT_EQ(r.headers[0].first, "Server");
  EXPECT_EQ(r.headers[1].first, "Date");
  EXPECT_EQ(r.headers[2], (std::pair<std::string, std::string>{"Content-Type", content_type}));
  EXPECT_EQ(r.headers[3], (std::pair<std::string, std::string>{"Cache-Control", "no-store, no-cache, must-revalidate"}));
  // The length is that of the body as received, so an empty 204 from "/open" must still say 0.
  EXPECT_EQ(r.headers[4], (std::pair<std::string, std::string>{"Content-Length", std::to_string(r.body.size())}));
}

TEST_F(HandlerTest, RoutesAnswerWithTheirExactHeads) {
  // Paths match exactly: another letter case or a trailing slash gives 404, and so does
  // "/%61pi/status", which would be "/api/status" if escapes in the path were decoded. A query is
  // cut off before the match, so "/api/status?x=1" is served.
  struct Case {
    std::string target;
    std::string status_line;
    std::string content_type;
    std::string body;  // "*" for any
  } cases[] = {
      {"/", "HTTP/1.0 200 OK", "text/html; charset=utf-8", "*"},
      {"/dashboard.html", "HTTP/1.0 200 OK", "text/html; charset=utf-8", "*"},
      {"/api/status", "HTTP/1.0 200 OK", "application/json; charset=utf-8", "{\"fingerprint\": \"0:\"}"},
      {"/api/status?x=1", "HTTP/1.0 200 OK", "application/json; charset=utf-8", "{\"fingerprint\": \"0:\"}"},
      {"/api/watch", "HTTP/1.0 200 OK", "application/json; charset=utf-8",
       "{\"fingerprint\": \"0:\", \"revision\": 0, \"watcher\": null}"},
      {"/api/watch?t=17", "HTTP/1.0 200 OK", "application/json; charset=utf-8", "*"},
      {"/api/watch/", "HTTP/1.0 404 Not Found", "text/plain; charset=utf-8", "Not Found"},
      {"/open", "HTTP/1.0 204 No Content", "text/html; charset=utf-8", ""},
      {"/DASHBOARD.HTML", "HTTP/1.0 404 Not Found", "text/plain; charset=utf-8", "Not Found"},
      {"/index.html", "HTTP/1.0 404 Not Found", "text/plain; charset=utf-8", "Not Found"},
      {"/favicon.ico", "HTTP/1.0 404 Not Found", "text/plain; charset=utf-8", "Not Found"},
      {"/%61pi/status", "HTTP/1.0 404 Not Found", "text/plain; charset=utf-8", "Not Found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    auto r = get(c.target);
    EXPECT_EQ(r.status_line, c.status_line);
    expect_three_headers(r, c.content_type);
    if (c.body != "*") EXPECT_EQ(r.body, c.body);
  }
}

TEST_F(HandlerTest, PageIsTheSameOnBothPaths) {
  auto a = get("/");
  auto b = get("/dashboard.html");
  // Holds only while the page contains nothing that changes from one request to the next.
  EXPECT_EQ(a.body, b.body);
  EXPECT_NE(a.body.find("<title>공문 처리 대시보드</title>"), std::string::npos);
}

TEST_F(HandlerTest, StatusFingerprintFollowsTheDatabase) {
  store::record_document(server.settings().DB_PATH, {"a.hwp", "ok"});
  auto r = get("/api/status");
  std::string fingerprint = store::status_fingerprint(server.settings().DB_PATH);
  EXPECT_EQ(r.body, "{\"fingerprint\": \"" + fingerprint + "\"}");
  // The number before the colon is the document count, here 1; an empty database gives "0:".
  EXPECT_EQ(fingerprint.rfind("1:", 0), 0u);
}

// The page's poll: the fingerprint and the revision from one read, and the
// watcher's state file as it stands: none, a watcher that runs (this
// process, with a fresh heartbeat), one that stopped, a file that is broken.
// Only a loopback Host is served, and no token is asked for.
TEST_F(HandlerTest, WatchCarriesFingerprintRevisionAndTheWatchersState) {
  const auto& settings = server.settings();
  store::NewDocument doc;
  doc.filename = "공문.hwp";
  doc.status = "analyzing";
  store::record_document(settings.DB_PATH, doc);
  // Taken before the analysis is stored and still expected from the poll afterwards: the update
  // leaves the fingerprint alone and moves only the revision, from 0 to 1. A client that compared
  // fingerprints alone would miss it.
  const std::string fingerprint = store::status_fingerprint(settings.DB_PATH);
  ASSERT_EQ(store::update_analysis(settings.DB_PATH, "공문.hwp", "ok", std::string("요약"), std::nullopt), 1);
  const std::string freshness = "{\"fingerprint\": \"" + fingerprint + "\", \"revision\": 1, ";
  EXPECT_EQ(get("/api/watch").body, freshness + "\"watcher\": null}");
  EXPECT_NE(get("/").body.find("var initialStatusFingerprint=\"" + fingerprint + "\";var initialRevision=1;"),
            std::string::npos)
      << "the page embeds what the poll compares with";

  const std::filesystem::path file = watcher_state_path(settings);
  WatcherState state;
  // This process is alive for the whole test, so the pid check passes in both answers below and
  // the heartbeat alone decides.
  state.pid = platform::current_process_id();
  state.started_at = common::local_iso_timestamp();
  state.heartbeat = state.started_at;
  state.folders = {"/home/교사/Downloads"};
  state.mode = "console";
  state.ai_on = true;
  state.ai_why = "claude";
  state.waiting_new = 1;
  state.waiting_backlog = 4;
  state.analysing = "안내.hwp";
  state.last_arrival = state.started_at;
  write_watcher_state(file, state);
  const std::string rest = "\"folders\": [\"/home/\\uad50\\uc0ac/Downloads\"], \"mode\": \"console\", "
                           "\"downloads_default\": false, \"ai_on\": true, \"ai_why\": "
                           "\"claude\", \"waiting_new\": 1, \"waiting_backlog\": 4, \"analysing\": "
                           "\"\\uc548\\ub0b4.hwp\", \"last_arrival\": \"" + state.last_arrival + "\"}}";
  auto r = get("/api/watch");
  expect_three_headers(r, "application/json; charset=utf-8");
  EXPECT_EQ(r.body, freshness + "\"watcher\": {\"running\": true, " + rest);

  // Only the heartbeat changes, to one long past, and "running" turns false although the pid still
  // lives; the other fields are reported as before.
  state.heartbeat = "2000-01-01T00:00:00";
  write_watcher_state(file, state);
  EXPECT_EQ(get("/api/watch").body, freshness + "\"watcher\": {\"running\": false, " + rest);

  // JSON cut off in the middle counts as no state at all: the reply is the same as without a file,
  // not an error.
  testing::write_text(file, "{\"pid\": 12, \"heart");
  EXPECT_EQ(get("/api/watch").body, freshness + "\"watcher\": null}");
  EXPECT_EQ(get("/api/status").body, "{\"fingerprint\": \"" + fingerprint + "\"}") << "the old poll is untouched";

  // The second Host is a loopback address with a port that is not this server's, which is refused
  // like a foreign name.
  for (const std::string host : {"evil.example", "127.0.0.1:1"}) {
    SCOPED_TRACE(host);
    r = send_raw(server.port(), "GET /api/watch HTTP/1.0\r\nHost: " + host + "\r\n\r\n");
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(r.body, "Forbidden");
  }
}

TEST_F(HandlerTest, MonthParameterChoosesTheCalendarMonth) {
  // The first value that is not empty counts: "month=2026-03&month=2026-04" gives March,
  // "month=&month=2026-04" gives April. Values are decoded before they are read, so "2026+-+5"
  // becomes "2026 - 5" and gives May, and "%32%30%32%36-07" becomes "2026-07". The last two rows
  // name no month and fall back to today's, still with status 200.
  struct Case {
    std::string target;
    std::string expected;  // the variables script, or empty for today's month
  } cases[] = {
      {"/?month=2026-03", "var calYear=2026; var calMonth=3;"},
      {"/?month=2026-03&month=2026-04", "var calYear=2026; var calMonth=3;"},
      {"/?month=&month=2026-04", "var calYear=2026; var calMonth=4;"},
      {"/?month=2026+-+5", "var calYear=2026; var calMonth=5;"},
      {"/?month=%32%30%32%36-07", "var calYear=2026; var calMonth=7;"},
      {"/dashboard.html?month=1999-12", "var calYear=1999; var calMonth=12;"},
      {"/?month=%zz", ""},
      {"/?month=%FF%FE", ""},
  };
  common::Date today = common::today_local();
  // Built like the page's own script, with no leading zero: March is 3, not 03.
  std::string today_vars =
      "var calYear=" + std::to_string(today.year) + "; var calMonth=" + std::to_string(today.month) + ";";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    auto r = get(c.target);
    EXPECT_EQ(r.status, 200);
    EXPECT_NE(r.body.find(c.expected.empty() ? today_vars : c.expected), std::string::npos);
  }
}

TEST_F(HandlerTest, OpenOpensOnlyRegisteredExistingFiles) {
  const auto& settings = server.settings();
  // Hangul, a blank and brackets in the name make the path depend on correct percent-decoding and
  // UTF-8 handling.
  auto file = server.dir() / "docs" / platform::path_from_utf8("공문 (1).hwp");
  testing::write_text(file, "x");
  auto folder = server.dir() / "docs" / "folder";
  std::filesystem::create_directories(folder);
  auto gone = server.dir() / "docs" / "gone.hwp";
  store::NewDocument a{"a.hwp", "ok"};
  a.backup_path = platform::path_to_utf8(file);
  store::record_document(settings.DB_PATH, a);
  // Both paths of this row are registered, but one is a folder and the other does not exist, so
  // being in the database is not enough to be opened.
  store::NewDocument b{"b.hwp", "ok"};
  b.converted_path = platform::path_to_utf8(folder);
  b.backup_path = platform::path_to_utf8(gone);
  store::record_document(settings.DB_PATH, b);

  // In order: no path, an empty one, a file that is not registered, the registered folder, the
  // registered missing file, and bytes that are not UTF-8.
  const std::string refused[] = {
      "/open", "/open?path=", "/open?path=%2Fetc%2Fpasswd", "/open?path=" + platform::path_to_utf8(folder), "/open?path=" + platform::path_to_utf8(gone),
      "/open?path=%FF",
  };
  for (const std::string& target : refused) {
    SCOPED_TRACE(target);
    auto r = get(target);
    // The status is 204 whether or not something is opened, so only the fixture's list of opened
    // paths can tell the cases apart.
    EXPECT_EQ(r.status, 204);
    EXPECT_TRUE(r.body.empty());
  }
  EXPECT_TRUE(server.opened().empty());

  std::string encoded;
  // Unsigned, because a byte above 0x7F in a signed char would widen to a negative int and not
  // print as two digits. Each byte is escaped, slashes too: 0xEA becomes "%EA", which with the
  // closing null fills the four characters of buf.
  for (unsigned char c : platform::path_to_utf8(file)) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%%%02X", c);
    encoded += buf;
  }
  auto r = get("/open?path=" + encoded);
  EXPECT_EQ(r.status, 204);
  EXPECT_EQ(server.opened(1), std::vector<std::string>{platform::path_to_utf8(file)});

  // A request that says it comes from a page of another origin opens nothing.
  const std::string own = "http://127.0.0.1:" + std::to_string(server.port());
  // Each row asks for the same file that was just opened, so the headers alone decide. The second
  // row has a good Referer and is refused for its Sec-Fetch-Site. The sixth begins with this
  // server's whole origin and then goes on with more host name, which a plain prefix comparison
  // would accept.
  struct {
    std::vector<std::string> headers;
    bool opens;
  } origins[] = {
      {{"Sec-Fetch-Site: cross-site"}, false},
      {{"Sec-Fetch-Site: same-site", "Referer: " + own + "/"}, false},
      {{"Origin: http://attacker.example"}, false},
      {{"Origin: null"}, false},
      {{"Referer: http://127.0.0.1:1/page.html"}, false},
      {{"Referer: " + own + ".attacker.example/"}, false},
      {{"Sec-Fetch-Site: same-origin", "Referer: " + own + "/?month=2026-03"}, true},
      {{"Sec-Fetch-Site: none"}, true},
      {{"Origin: " + own}, true},
  };
  // Starts at 1 for the open above; the three rows that may open bring it to 4. One open too many
  // or too few changes the size.
  std::size_t opens = 1;
  for (const auto& c : origins) {
    EXPECT_EQ(send_raw(server.port(), make_request("GET", "/open?path=" + encoded, server.port(), c.headers)).status, 204);
    opens += c.opens ? 1 : 0;
  }
  EXPECT_EQ(server.opened(opens).size(), opens);
}

TEST_F(HandlerTest, OptionsAnswersWithServerAndDateOnly) {
  for (const std::string target : {"/", "/anything?x=1", "/feedback"}) {
    auto r = send_raw(server.port(), make_request("OPTIONS", target, server.port(), {"Origin: http://evil.example"}));
    EXPECT_EQ(r.status_line, "HTTP/1.0 204 No Content");
    // With no Access-Control headers in the reply, a browser's preflight from another origin gets
    // no permission. There is no Content-Length either, unlike the 204 of "/open".
    ASSERT_EQ(r.headers.size(), 2u) << r.raw;
    EXPECT_EQ(r.headers[0].first, "Server");
    EXPECT_EQ(r.headers[1].first, "Date");
    EXPECT_TRUE(r.body.empty());
  }
}

TEST_F(HandlerTest, OtherMethodsAreNotImplemented) {
  // Method names are case-sensitive, so "get" is as unknown as "BREW", and HEAD is not answered as
  // a GET without its body.
  for (const std::string method : {"PUT", "DELETE", "HEAD", "PATCH", "get", "BREW"}) {
    SCOPED_TRACE(method);
    auto r = send_raw(server.port(), make_request(method, "/", server.port()));
    EXPECT_EQ(r.status, 501);
    // A reply to HEAD never carries a body.
    EXPECT_EQ(r.body, method == "HEAD" ? "" : "Not Implemented");
  }
}

// The declared length is read only where a body is read: every other request
// answers as it would without it. The target may come in absolute form.
TEST_F(HandlerTest, DeclaredLengthsAndTargetForms) {
  const std::string port = std::to_string(server.port());
  // Each row carries a Host that passes, except the last, so the other results come from the
  // length or the form of the target.
  const std::string host = "Host: 127.0.0.1:" + port + "\r\n";
  const std::string token = std::string("X-Papyrn-Chat-Token: ") + testing::TEST_TOKEN + "\r\n";
  const std::string too_large = "{\"ok\": false, \"error\": \"\\uc694\\uccad\\uc774 \\ub108\\ubb34 \\ud07d\\ub2c8\\ub2e4\"}";
  // A bad length on a request without a token still gets 403, and on an unknown target 404, so
  // both checks come before the length is read. On the card routes letters and a minus sign drop
  // the request, while an empty length counts as 0. Of two lengths the first, 2, is used; taking
  // 70000 would not give this answer. 18446744073709551616 is one more than 64 bits hold: wrapped
  // to 0 it would look like an empty body, so it must end in 413.
  struct Case {
    std::string name;
    std::string request;
    int status;        // 0: dropped without a reply
    std::string body;  // "*" for any
  } cases[] = {
      {"GET with a negative length", "GET /api/status HTTP/1.0\r\n" + host + "Content-Length: -5\r\n\r\n", 200, "*"},
      {"GET with a length of letters", "GET / HTTP/1.0\r\n" + host + "Content-Length: abc\r\n\r\n", 200, "*"},
      {"no token, length of letters", "POST /feedback HTTP/1.0\r\n" + host + "Content-Length: abc\r\n\r\n", 403,
       "{\"ok\": false, \"error\": \"invalid token\"}"},
      {"unknown target, length of letters", "POST /other HTTP/1.0\r\n" + host + token + "Content-Length: abc\r\n\r\n",
       404, "Not Found"},
      {"new conversation, length of letters",
       "POST /chat-new HTTP/1.0\r\n" + host + token + "Content-Length: abc\r\n\r\n", 200, "{\"ok\": true}"},
      {"card route, length of letters", "POST /feedback HTTP/1.0\r\n" + host + token + "Content-Length: 1x\r\n\r\n{}",
       0, ""},
      {"card route, negative length", "POST /feedback HTTP/1.0\r\n" + host + token + "Content-Length: -2\r\n\r\n{}", 0,
       ""},
      {"card route, empty length", "POST /feedback HTTP/1.0\r\n" + host + token + "Content-Length:\r\n\r\n", 200,
       "{\"ok\": false}"},
      {"card route, blanks around the length",
       "POST /feedback HTTP/1.0\r\n" + host + token + "Content-Length: \t 2 \r\n\r\n{}", 200, "{\"ok\": false}"},
      {"card route, the first of two lengths counts",
       "POST /feedback HTTP/1.0\r\n" + host + token + "Content-Length: 2\r\ncontent-length: 70000\r\n\r\n{}", 200,
       "{\"ok\": false}"},
      {"card route, a length of 2^64",
       "POST /feedback HTTP/1.0\r\n" + host + token + "Content-Length: 18446744073709551616\r\n\r\n", 413, too_large},
      {"card route, a length far above 2^64",
       "POST /link-card HTTP/1.0\r\n" + host + token + "Content-Length: 99999999999999999999999999\r\n\r\n", 413,
       too_large},
      {"absolute form", "GET http://127.0.0.1:" + port + "/api/status HTTP/1.0\r\n" + host + "\r\n", 200,
       "{\"fingerprint\": \"0:\"}"},
      {"absolute form with a query", "GET HTTP://localhost/api/status?x=1 HTTP/1.0\r\n" + host + "\r\n", 200,
       "{\"fingerprint\": \"0:\"}"},
      {"absolute form without a path", "GET http://127.0.0.1:" + port + " HTTP/1.0\r\n" + host + "\r\n", 200, "*"},
      {"absolute form of an unknown path", "GET http://127.0.0.1:" + port + "/x HTTP/1.0\r\n" + host + "\r\n", 404,
       "Not Found"},
      {"absolute form, foreign Host", "GET http://127.0.0.1:" + port + "/api/status HTTP/1.0\r\nHost: evil.example\r\n\r\n",
       403, "Forbidden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = send_raw(server.port(), c.request, true);
    if (c.status == 0) {
      EXPECT_TRUE(r.closed_without_reply) << r.raw.substr(0, 200);
      continue;
    }
    EXPECT_EQ(r.status, c.status) << r.raw.substr(0, 200);
    if (c.body != "*") EXPECT_EQ(r.body, c.body);
  }
  // The memo requests that were answered with 200 had an empty body or "{}", so there was no text
  // to save and no file may appear.
  EXPECT_FALSE(std::filesystem::exists(server.settings().FEEDBACK_CSV_PATH));
}

TEST_F(HandlerTest, ForeignHostsAreRefusedBeforeAnyRoute) {
  std::string port = std::to_string(server.port());
  // Names are compared without regard to case, and the port may be left out. Two refused rows only
  // begin like a good Host: "127.0.0.1.evil.example" goes on after the address, and the port with
  // an added 0 goes on after the right digits. Both would pass a prefix comparison.
  struct Case {
    std::string host_line;  // empty: no Host header at all
    bool served;
  } cases[] = {
      {"Host: 127.0.0.1:" + port, true},
      {"Host: localhost:" + port, true},
      {"Host: LOCALHOST", true},
      {"Host: [::1]:" + port, true},
      {"Host: 127.0.0.1", true},
      {"", true},
      {"Host: evil.example", false},
      {"Host: evil.example:" + port, false},
      {"Host: 127.0.0.1:1", false},
      {"Host: 127.0.0.1.evil.example:" + port, false},
      {"Host: localhost:" + port + "0", false},
      {"Host:", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host_line);
    // No Host line at all is served, as HTTP/1.0 allows, while "Host:" with nothing after it is
    // sent as it stands and refused.
    std::string head = c.host_line.empty() ? "" : c.host_line + "\r\n";
    auto g = send_raw(server.port(), "GET /api/status HTTP/1.0\r\n" + head + "\r\n");
    // The token is right, so a 403 here can only come from the Host check.
    auto p = send_raw(server.port(), "POST /feedback HTTP/1.0\r\n" + head +
                                         "X-Papyrn-Chat-Token: " + testing::TEST_TOKEN + "\r\nContent-Length: 2\r\n\r\n{}");
    if (c.served) {
      EXPECT_EQ(g.status, 200);
      EXPECT_NE(p.status, 403);
    } else {
      EXPECT_EQ(g.status, 403);
      EXPECT_EQ(g.body, "Forbidden");
      EXPECT_EQ(g.header("Content-Type"), "text/plain; charset=utf-8");
      EXPECT_EQ(p.status, 403);
      // A refused POST gets JSON with its own error text, a refused GET plain text; the two are
      // not interchangeable for the callers.
      EXPECT_EQ(p.body, "{\"ok\": false, \"error\": \"invalid host\"}");
      EXPECT_EQ(p.header("Content-Type"), "application/json; charset=utf-8");
    }
  }
}

// One row's text by id, for the card's "본문 보기": only with the page token
// and from a loopback Host; an id that names no text answers ok false, never an
// error page. Texts come whole, as UTF-8, bad bytes replaced.
TEST_F(HandlerTest, DocumentTextByIdNeedsTheTokenAndAnswersOkFalseForBadIds) {
  const auto& settings = server.settings();
  store::NewDocument doc;
  doc.filename = "a.hwp";
  doc.status = "ok";
  // Characters that test the encoding: the line break and the quotes must come back escaped,
  // Hangul and "</script>" as they are, and the byte 0xFF, which is never valid in UTF-8, as
  // U+FFFD (EF BF BD). The blank after \xff also ends the hex escape.
  doc.detail = "제목 안내\n\"본문\" </script> \xff 끝";
  store::record_document(settings.DB_PATH, doc);
  doc.detail.reset();
  // The same file name recorded again without a text, to have an id for which there is nothing to
  // show.
  store::record_document(settings.DB_PATH, doc);
  // The document with the text is the last in the list, and the one recorded after it is taken to
  // have the next id.
  const std::string first = std::to_string(store::list_documents(settings.DB_PATH).back().id);
  const std::string second = std::to_string(std::stoll(first) + 1);
  const std::string token = std::string("X-Papyrn-Chat-Token: ") + testing::TEST_TOKEN;
  auto fetch = [&](const std::string& target, std::vector<std::string> headers) {
    return send_raw(server.port(), make_request("GET", target, server.port(), headers));
  };

  auto r = fetch("/document-text?id=" + first, {token});
  EXPECT_EQ(r.status, 200);
  expect_three_headers(r, "application/json; charset=utf-8");
  EXPECT_EQ(r.body, "{\"ok\": true, \"text\": \"제목 안내\\n\\\"본문\\\" </script> \xEF\xBF\xBD 끝\"}");

  const std::string not_found = "{\"ok\": false, \"error\": \"\\ubcf8\\ubb38\\uc744 \\ucc3e\\uc744 \\uc218 "
                                "\\uc5c6\\uc2b5\\ub2c8\\ub2e4.\"}";
  // An id must be a positive whole number from end to end. A reader that stopped at the first
  // character that is no digit would take the row ending in " OR 1=1" for the good id and hand out
  // its text. The long number does not fit in 64 bits. The answer is the same in each case, so it
  // does not say what was wrong with the id.
  const std::string bad_targets[] = {"/document-text", "/document-text?id=", "/document-text?id=abc",
                                     "/document-text?id=0", "/document-text?id=-1", "/document-text?id=1.5",
                                     "/document-text?id=99999999999999999999999", "/document-text?id=" + second,
                                     "/document-text?id=" + first + "%20OR%201=1", "/document-text?id=%FF"};
  for (const std::string& target : bad_targets) {
    SCOPED_TRACE(target);
    r = fetch(target, {token});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, not_found);
  }
  // The id is the good one, so the refusal is due to the token alone. The empty string stands for
  // no header, not for a header with an empty value.
  for (const std::string& line : {std::string(), std::string("X-Papyrn-Chat-Token: wrong")}) {
    SCOPED_TRACE(line);
    r = fetch("/document-text?id=" + first, line.empty() ? std::vector<std::string>{} : std::vector<std::string>{line});
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(r.body, "{\"ok\": false, \"error\": \"invalid token\"}");
  }
  // Right token and right id, yet the answer is the plain "Forbidden" and not the JSON about
  // tokens: the Host is checked first.
  r = send_raw(server.port(), "GET /document-text?id=" + first + " HTTP/1.0\r\nHost: evil.example\r\n" + token +
                                  "\r\n\r\n");
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(r.body, "Forbidden");
}

TEST_F(HandlerTest, PostWithoutTheTokenIsRefused) {
  // The first row sends no header, the second a header with an empty value; both must be refused
  // like a wrong token.
  for (const std::string token_line : {"", "X-Papyrn-Chat-Token: ", "X-Papyrn-Chat-Token: wrong",
                                       "X-Papyrn-Chat-Token: test-token-0123456789abcdefghijk"}) {
    SCOPED_TRACE(token_line);
    std::vector<std::string> headers;
    if (!token_line.empty()) headers.push_back(token_line);
    std::string body = "{}";
    auto r = send_raw(server.port(), make_request("POST", "/feedback", server.port(), headers, &body));
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(r.body, "{\"ok\": false, \"error\": \"invalid token\"}");
  }
}

TEST_F(HandlerTest, MalformedRequestsAreDroppedAndTheServerGoesOn) {
  // The fourth row has a blank between header name and colon. The fifth is given its length
  // because the NUL inside would otherwise end the string at "GET /". The last has a header value
  // of 70,000 characters.
  const std::string bad[] = {
      "GARBAGE\r\n\r\n",
      "GET / HTTP/9.9\r\n\r\n",
      "GET / HTTP/1.0\r\nBad Header Line\r\n\r\n",
      "GET / HTTP/1.0\r\nContent-Length : 5\r\n\r\n",
      std::string("GET /\0 HTTP/1.0\r\n\r\n", 20),
      "GET / HTTP/1.0\r\nX: " + std::string(70000, 'a') + "\r\n\r\n",
  };
  for (const std::string& request : bad) {
    SCOPED_TRACE(request.substr(0, 40));
    auto r = send_raw(server.port(), request, true);
    // A request that cannot be parsed gets no error page, only a closed connection.
    EXPECT_TRUE(r.closed_without_reply) << r.raw.substr(0, 200);
  }
  EXPECT_EQ(get("/api/status").status, 200);
}

TEST_F(HandlerTest, ClientThatClosesEarlyDoesNotStopTheServer) {
  // The request line stops in the middle of the target, with no line end to complete it.
  auto r = send_raw(server.port(), "GET /api/st", true);
  EXPECT_TRUE(r.closed_without_reply);
  EXPECT_EQ(get("/api/status").status, 200);
}

TEST_F(HandlerTest, BrokenDatabaseDropsTheRequestOnly) {
  std::filesystem::create_directories(server.settings().DB_PATH.parent_path());
  // 4,096 letters are no database, so opening the path works but reading it as one fails.
  testing::write_text(server.settings().DB_PATH, std::string(4096, 'x'));
  EXPECT_TRUE(get("/").closed_without_reply);
  EXPECT_TRUE(get("/api/status").closed_without_reply);
  // Sent with the token, since without it the request would be answered with 403 before the
  // database is read.
  EXPECT_TRUE(send_raw(server.port(), make_request("GET", "/document-text?id=1", server.port(),
                                                   {std::string("X-Papyrn-Chat-Token: ") + testing::TEST_TOKEN}))
                  .closed_without_reply);
  // This route does not need the database, so a normal 404 shows that the server outlived the
  // three failures.
  EXPECT_EQ(get("/favicon.ico").status, 404);
}

// A connection that delivers one request and whose client does not read the
// response until the test lets it: its write waits.
class UnreadConnection : public Connection {
 public:
  // The future is a shared one, so a single promise can release many connections at once.
  UnreadConnection(std::string request, std::shared_future<void> read_from) : request_(std::move(request)), read_from_(std::move(read_from)) {}
  // Hands out the request in pieces of at most n bytes and removes what was read; once it is used
  // up, the result is 0.
  std::size_t read_some(char* buffer, std::size_t n) override {
    std::size_t k = std::min(n, request_.size());
    request_.copy(buffer, k);
    request_.erase(0, k);
    return k;
  }
  void write_all(std::string_view head, std::string_view body) override {
    // Reported before the wait: the response is complete when this is called, so the test learns
    // that rendering is over while the write still hangs. A promise can be set only once, so a
    // second write on the same connection would throw.
    writing.set_value();
    read_from_.wait();
    written = std::string(head) + std::string(body);
  }
  std::promise<void> writing;
  // Filled on the handler's thread after the wait; read it only once that handler's future has
  // been waited for.
  std::string written;

 private:
  std::string request_;
  std::shared_future<void> read_from_;
};

// Clients that never read their pages, one more than there are render slots,
// each with a page of its own: every render is done and only the writes wait,
// so the next page request is rendered and answered at once.
TEST(SlowReaders, HoldNoRenderSlot) {
  testing::TempDir dir;
  ServerConfig config{common::Settings::in_directory(dir / "state"), testing::TEST_TOKEN};
  store::NewDocument doc;
  doc.filename = "a.hwp";
  doc.status = "ok";
  store::record_document(config.settings.DB_PATH, doc);
  // The port in the Host has to be the 8787 given to DashboardHandler below, or the Host check
  // would answer 403 before any page is rendered.
  auto request = [](const std::string& target) { return "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1:8787\r\n\r\n"; };

  std::promise<void> let_read;
  std::shared_future<void> read_from = let_read.get_future().share();
  std::vector<std::unique_ptr<UnreadConnection>> unread;
  std::vector<std::future<void>> handlers;
  // The bound is inclusive, which makes one reader more than there are slots. Each asks for a
  // month of its own, 2026-01, then 2026-02 and so on, so that no render is shared between them.
  for (std::size_t i = 0; i <= render_slots(); ++i) {
    unread.push_back(std::make_unique<UnreadConnection>(request("/?month=2026-0" + std::to_string(i + 1)), read_from));
    // The object lives on the heap, so this reference stays valid for the handler's thread when
    // the vector grows and moves its pointers.
    UnreadConnection& connection = *unread.back();
    std::future<void> writing = connection.writing.get_future();
    handlers.push_back(std::async(std::launch::async, [&config, &connection] { DashboardHandler(config, connection, 8787).handle(); }));
    // Each page must reach its write before the next reader starts. If a waiting write kept its
    // slot, the last round would find none free and time out here.
    ASSERT_EQ(writing.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "page " << i << " was never rendered";
  }

  std::promise<void> at_once;
  // Already released, so this reader's write does not wait and the handler runs straight to its
  // end.
  at_once.set_value();
  UnreadConnection reader(request("/"), at_once.get_future().share());
  auto answered = std::async(std::launch::async, [&] { DashboardHandler(config, reader, 8787).handle(); });
  // An EXPECT, not an ASSERT: on failure the test must still go on to the release below, or the
  // blocked handlers would never end.
  EXPECT_EQ(answered.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "a slow reader holds a slot";
  let_read.set_value();
  answered.get();
  // get() passes on an exception from the handler and makes sure its thread is done before the
  // written responses are read.
  for (auto& handler : handlers) handler.get();
  EXPECT_NE(reader.written.find("a.hwp"), std::string::npos);
  // The readers that had to wait still get their whole turn: each ends with a 200 once released.
  for (const auto& connection : unread) EXPECT_EQ(connection->written.rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
}

}  // namespace
}  // namespace dashboard::server
