// What the document watcher does with the dashboard, through the installed
// package only: clean up after cut rewrites, record a processed document and
// update it, regenerate the static page, and start the server and read its
// status poll.
// Usage: watcher_check STATE_DIR, where every PAPYRN_ path points below STATE_DIR.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include <boost/asio.hpp>

#include "chat/backends.hpp"
#include "server/http_server.hpp"
#include "server/page_writer.hpp"
#include "server/server_config.hpp"
#include "server/state_cleanup.hpp"
#include "store/document_store.hpp"

namespace fs = std::filesystem;
namespace store = dashboard::store;
namespace server = dashboard::server;
using boost::asio::ip::tcp;

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
  std::cout << (ok ? "ok   " : "FAIL ") << what << "\n";
  if (!ok) ++failures;
}

bool below(const fs::path& path, const fs::path& dir) {
  auto rel = fs::weakly_canonical(path).lexically_relative(fs::weakly_canonical(dir));
  return !rel.empty() && *rel.begin() != "..";
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A loopback port that was free a moment ago.
int free_port() {
  boost::asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

// The whole reply to one GET, read until the server closes the connection.
std::string http_get(int port, const std::string& target) {
  tcp::iostream stream;
  stream.expires_after(std::chrono::seconds(20));
  stream.connect("127.0.0.1", std::to_string(port));
  stream << "GET " << target << " HTTP/1.0\r\nHost: 127.0.0.1:" << port << "\r\n\r\n" << std::flush;
  std::ostringstream reply;
  reply << stream.rdbuf();
  return reply.str();
}

void check_store(const fs::path& db, const std::string& filename) {
  store::NewDocument doc;
  doc.filename = filename;
  doc.status = "ai_failed";
  doc.detail = "2026학년도 교원 연수 계획을 알립니다.";
  store::record_document(db, doc);
  auto fingerprint = store::status_fingerprint(db);
  check(fingerprint.rfind("1:", 0) == 0, "one recorded row gives the fingerprint " + fingerprint);

  check(store::update_fields(db, filename, R"({"doc_number": "교무-123"})") == 1, "update_fields changes the row");
  check(store::update_analysis(db, filename, "ok", std::string("연수 계획 요약"), std::nullopt) == 1,
        "update_analysis changes the row");
  check(store::update_fields(db, "없는 파일.hwp", "{}") == 0, "update_fields of an unknown name changes nothing");

  auto rows = store::list_documents(db);
  check(rows.size() == 1, "one row listed");
  if (rows.size() == 1) {
    check(rows[0].status == "ok" && rows[0].summary == std::string("연수 계획 요약"), "the update is stored");
    check(rows[0].detail == doc.detail, "the detail recorded first is kept");
  }
  check(store::status_fingerprint(db) == fingerprint, "an update leaves the fingerprint as it was");
}

void check_page(const dashboard::common::Settings& settings, const std::string& filename) {
  auto written = server::write_html(settings);
  check(written == settings.DASHBOARD_HTML_PATH, "write_html returns DASHBOARD_HTML_PATH");
  auto page = read_file(written);
  check(page.find(filename) != std::string::npos, "the page file shows the document");
  check(page.find("연수 계획 요약") != std::string::npos, "the page file shows the updated summary");
}

void check_server(const std::shared_ptr<const server::ServerConfig>& config) {
  std::shared_ptr<server::HttpServer> running;
  int port = 0;
  // Another process may take the port between the probe and the start.
  for (int attempt = 0; attempt < 20 && !running; ++attempt) {
    port = free_port();
    running = server::start_server_background(config, "127.0.0.1", port);
  }
  check(running != nullptr, "the server starts on a free port");
  if (!running) return;
  check(running->port() == port, "the server reports the port it was given");

  std::string expected = "{\"fingerprint\": \"" + store::status_fingerprint(config->settings.DB_PATH) + "\"}";
  auto reply = http_get(port, "/api/status");
  check(reply.rfind("HTTP/1.0 200 ", 0) == 0, "/api/status answers 200");
  auto body = reply.find("\r\n\r\n");
  check(body != std::string::npos && reply.substr(body + 4) == expected, "/api/status answers " + expected);
  running->stop();
}

}  // namespace

// The analysis call goes through the chat's backends; a tool that does not
// exist is a failure with a message, not a crash.
void check_ai_call(const dashboard::common::Settings& settings) {
  dashboard::common::ChatSettings chat = settings.chat;
  chat.CHAT_CLI_EXECUTABLE = (fs::path(settings.DB_PATH).parent_path() / "no-such-tool").string();
  chat.CHAT_TIMEOUT = 20;
  bool failed = false;
  try {
    dashboard::chat::call_cli(chat, dashboard::common::Json::array(), "문서", "요약하라");
  } catch (const std::exception&) {
    failed = true;
  }
  check(failed, "call_cli with a missing tool fails");
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: watcher_check STATE_DIR\n";
    return 2;
  }
  fs::path state = argv[1];
  auto config = server::load_config();
  const auto& settings = config->settings;
  // Never write beside a real dashboard: refuse unless the environment moved
  // every file this check touches below the state directory.
  if (!below(settings.DB_PATH, state) || !below(settings.DASHBOARD_HTML_PATH, state) ||
      !below(settings.SCHEDULE_CSV_PATH, state) || !below(settings.chat.CHAT_HISTORY_PATH, state)) {
    std::cerr << "watcher_check: the PAPYRN_ paths must lie below " << state << "\n";
    return 2;
  }

  // What a start does first: temporary files of rewrites cut short go.
  server::remove_stale_temporary_files(settings);
  const std::string filename = "2026 교원 연수 계획 <안내>.hwp";
  check_store(settings.DB_PATH, filename);
  check_page(settings, "2026 교원 연수 계획 &lt;안내&gt;.hwp");
  check_server(config);
  check_ai_call(settings);
  return failures == 0 ? 0 : 1;
}
