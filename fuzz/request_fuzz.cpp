// One HTTP request through the server's own parsing and routing. Input: the
// first byte chooses the way in, the rest is the byte stream of the connection.
// Bit 6 clear: without a socket, DashboardHandler reads the stream through a
// Connection and writes into a string; bit 7 then cuts the stream into reads of
// 1 to 8 bytes (bit 7 clear: as much as asked for). Bit 6 set: through the real
// server on a loopback port of this process, the stream sent in pieces of 1 to
// 8 bytes or at once (bit 7), and the response read slowly through a small
// receive buffer, so the server's reads and its head-and-body writes come back
// short and are resumed.
//
// The state is a scratch directory with a small database of sample rows and
// annotation and chat files, their texts carrying the canary, which a page must
// never show raw. POST routes change it, so it is laid anew every RESET_EVERY
// runs. The page token is
// fixed (FUZZ_PAGE_TOKEN, also in the seed corpus) so the fuzzer reaches the
// POST routes; the chat backends can never reach a real tool or host: the
// command does not exist, the API address is a closed loopback port, and every
// call gives up after 10 ms.
//
// Checked: a dropped request has written nothing and failed with a runtime
// error (not a logic or JSON type error); an answered one wrote exactly one
// response, HTTP/1.0 with a known status and a Content-Length that is the body's
// length, and every JSON reply is an object (with "ok" first for POST). Over the
// socket the same checks run on the bytes that arrive.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "chat/chat_state.hpp"
#include "platform/files.hpp"
#include "common/json_text.hpp"
#include "fuzz_support.hpp"
#include "server/connection.hpp"
#include "server/http_server.hpp"
#include "server/request_handler.hpp"
#include "server/server_config.hpp"
#include "store/annotations.hpp"
#include "store/document_store.hpp"

namespace {

using namespace dashboard;
namespace fs = std::filesystem;

constexpr const char* FUZZ_PAGE_TOKEN = "fuzz-page-token-0123456789";
constexpr int RESET_EVERY = 256;

class FuzzConnection : public server::Connection {
 public:
  FuzzConnection(std::string_view stream, std::size_t max_read) : stream_(stream), max_read_(max_read) {}

  std::size_t read_some(char* buffer, std::size_t n) override {
    std::size_t k = std::min({n, max_read_, stream_.size()});
    stream_.copy(buffer, k);
    stream_.remove_prefix(k);
    return k;
  }

  void write_all(std::string_view head, std::string_view body) override {
    written += head;
    written += body;
    ++writes;
  }

  platform::SocketOwner peer_owner() override { return platform::SocketOwner::own_user; }

  std::string written;
  int writes = 0;

 private:
  std::string_view stream_;
  std::size_t max_read_;
};

fs::path state_dir() { return fuzz::ScratchDir::path() / "state"; }
fs::path pristine_dir() { return fuzz::ScratchDir::path() / "pristine"; }

std::string marked(std::string_view text) { return fuzz::with_canary(text, text.size()); }

// The state every reset starts from: a bundle of 본문 and 첨부 and a single
// file with analysis fields, a memo, marks, a link and a conversation, most
// texts carrying the canary, so that a page render shows whether each kind of
// value is escaped. No path names an existing file, so /open never opens one.
void write_pristine_state() {
  common::Settings s = common::Settings::in_directory(pristine_dir());
  const std::string fields = R"({"document_number": "1782", "organization": "교육지원청)" + std::string("<&\\\"'>") +
                             R"(", "deadlines": [{"label": "제출<&", "date": "9월 5일"}, {"label": "회신", "date": "추후 안내<&"}],)"
                             R"( "actions": ["회신<&"],)"
                             R"( "cautions": ["기한 <& 엄수"], "overview": "<&개요", "target": "교사<&"})";
  const std::string body = "(한빛초등학교-1782 (본문) 교육지원청) 안내.hwp";
  store::record_document(s.DB_PATH, {body, "ok", marked("현장체험학습 안내"), marked("/nonexistent/papyrn-fuzz/a.md"),
                                     std::nullopt, marked("본문 내용"), fields});
  store::record_document(s.DB_PATH, {marked("(한빛초등학교-1782 (첨부) 교육지원청) 신청서.hwp"), "ok", "신청서",
                                     std::nullopt, marked("/nonexistent/papyrn-fuzz/b.hwp"), "첨부 내용",
                                     R"({"organization": "교육지원청<&", "actions": ["a<&"]})"});
  store::record_document(s.DB_PATH, {marked("single.hwp"), marked("odd status"), std::nullopt, std::nullopt,
                                     std::nullopt, std::nullopt, R"({"deadline": "10월 1일<&"})"});
  store::append_feedback(s, marked("메모"), "한빛초등학교-1782");
  store::set_card_status(s, "한빛초등학교-1782", marked("done"));
  store::set_card_assignment(s, "한빛초등학교-1782", marked("mine"));
  store::set_group_link(s, marked("loose.hwp"), marked("한빛초등학교-1782"), marked("첨부"));
  common::Json history = common::Json::array();
  history.push_back({{"role", "user"}, {"content", marked("질문")}});
  history.push_back({{"role", "assistant"}, {"content", marked("**답**")}});
  chat::save_history(s.chat, history);
}

const server::ServerConfig& config() {
  static const server::ServerConfig cfg = [] {
    server::ServerConfig c;
    c.settings = common::Settings::in_directory(state_dir());
    c.settings.chat.CHAT_CLI_EXECUTABLE = "/nonexistent/papyrn-fuzz-no-such-tool";
    c.settings.chat.API_BASE_URL = "http://127.0.0.1:1/v1/chat/completions";
    c.settings.chat.API_KEY = "fuzz-key";
    c.settings.chat.CHAT_TIMEOUT = 0.01;
    c.settings.chat.MAX_HISTORY_TURNS = 4;
    c.page_token = FUZZ_PAGE_TOKEN;
    write_pristine_state();
    return c;
  }();
  return cfg;
}

void reset_state() {
  config();  // lays the pristine state on first use
  std::error_code ec;
  fs::remove_all(state_dir(), ec);
  fs::copy(pristine_dir(), state_dir(), fs::copy_options::recursive);
}

// The page without its script and style elements, whose JSON and code may
// hold any text unescaped.
const common::Regex& script_and_style() {
  static const common::Regex re("(?s)<script[^>]*>.*?</script>|<style[^>]*>.*?</style>");
  return re;
}

void check_response(std::string_view response, bool post) {
  auto fail = [&](const char* what) { fuzz::fail(what, response); };
  if (!response.starts_with("HTTP/1.0 ") || response.size() < 13 || response[12] != ' ') fail("bad status line");
  int status = std::stoi(std::string(response.substr(9, 3)));
  static const int KNOWN[] = {200, 204, 403, 404, 413, 501};
  if (std::find(std::begin(KNOWN), std::end(KNOWN), status) == std::end(KNOWN)) fail("unexpected status");
  std::size_t head_end = response.find("\r\n\r\n");
  if (head_end == std::string_view::npos) fail("response without the end of its header");
  std::string_view head = response.substr(0, head_end + 2);
  std::string_view body = response.substr(head_end + 4);
  if (status == 204 && head.find("Content-Length") == std::string_view::npos) {
    if (!body.empty()) fail("a 204 with a body");
    return;
  }
  std::size_t cl = head.find("\r\nContent-Length: ");
  if (cl == std::string_view::npos) fail("response without Content-Length");
  std::size_t value = cl + 18;
  std::size_t eol = head.find("\r\n", value);
  if (std::to_string(body.size()) != head.substr(value, eol - value)) fail("Content-Length is not the body length");
  if (head.find("Content-Type: text/html") != std::string_view::npos) {
    std::string markup = script_and_style().replace_all(body, std::string_view());
    fuzz::check_no_raw_canary(markup, "a stored value reached the page unescaped");
  }
  if (head.find("Content-Type: application/json") != std::string_view::npos) {
    auto json = common::parse_json(body);
    if (!json || !json->is_object()) fail("a JSON reply that is not an object");
    if (post && (json->empty() || json->begin().key() != "ok" || !json->begin()->is_boolean())) {
      fail("a POST reply without ok first");
    }
  }
}

// The server of this process, started on first use on a free loopback port.
int server_port() {
  static const int port = [] {
    auto shared = std::make_shared<server::ServerConfig>(config());
    for (int attempt = 0; attempt < 50; ++attempt) {
      int candidate = 20000 + static_cast<int>((::getpid() * 7919 + attempt * 104729) % 40000);
      shared->settings.DASHBOARD_PORT = candidate;
      static std::shared_ptr<server::HttpServer> running;
      running = server::start_server_background(shared, "127.0.0.1", candidate);
      if (running) return candidate;
    }
    fuzz::fail("no loopback port for the server");
  }();
  return port;
}

class ClientSocket {
 public:
  ClientSocket() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    if (fd_ < 0) fuzz::fail("socket failed");
  }
  ~ClientSocket() { ::close(fd_); }
  ClientSocket(const ClientSocket&) = delete;
  ClientSocket& operator=(const ClientSocket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Sends the stream to the real server and returns every byte of its answer.
std::string exchange(std::string_view stream, std::size_t piece) {
  ClientSocket s;
  int small = 2048, one = 1;
  ::setsockopt(s.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  ::setsockopt(s.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(server_port()));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) fuzz::fail("connect failed");
  while (!stream.empty()) {
    std::size_t n = std::min(piece, stream.size());
    ssize_t sent = ::send(s.fd(), stream.data(), n, MSG_NOSIGNAL);
    if (sent <= 0) break;  // the server has dropped the request already
    stream.remove_prefix(static_cast<std::size_t>(sent));
  }
  ::shutdown(s.fd(), SHUT_WR);
  std::string answer;
  char chunk[1024];
  for (;;) {
    pollfd p{s.fd(), POLLIN, 0};
    if (::poll(&p, 1, 20000) <= 0) fuzz::fail("the server neither answered nor closed within 20 s", answer);
    ssize_t n = ::recv(s.fd(), chunk, sizeof chunk, 0);
    if (n <= 0) break;
    answer.append(chunk, static_cast<std::size_t>(n));
  }
  return answer;
}

std::size_t thread_count() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// The exchange, returned once the request's thread is gone: the socket closes
// while that thread is still unwinding, and libFuzzer counts whatever is still
// allocated when a run returns as leaked.
std::string over_socket(std::string_view stream, std::size_t piece) {
  const std::size_t threads_before = thread_count();
  std::string answer = exchange(stream, piece);
  for (int i = 0; i < 2000 && thread_count() > threads_before; ++i) ::usleep(1000);
  return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static int runs = 0;
  if (runs++ % RESET_EVERY == 0) reset_state();
  if (size == 0) return 0;
  std::size_t max_read = (data[0] & 0x80) ? 1 + (data[0] & 0x07) : SIZE_MAX;
  std::string_view stream = fuzz::as_text(data + 1, size - 1);
  if (data[0] & 0x40) {
    std::string answer = over_socket(stream, max_read);
    if (!answer.empty()) check_response(answer, stream.starts_with("POST "));
    return 0;
  }
  FuzzConnection connection(stream, max_read);
  server::DashboardHandler handler(config(), connection, config().settings.DASHBOARD_PORT);
  bool post = stream.starts_with("POST ");
  try {
    handler.handle();
  } catch (const nlohmann::json::exception& e) {
    fuzz::fail("request dropped by a JSON type error", e.what());
  } catch (const std::logic_error& e) {
    fuzz::fail("request dropped by a logic error", e.what());
  } catch (const std::runtime_error&) {
    fuzz::check(connection.written.empty(), "a dropped request had written a response", connection.written);
    return 0;
  } catch (const std::exception& e) {
    fuzz::fail("request dropped by an unexpected exception", e.what());
  }
  if (connection.written.empty()) fuzz::fail("an answered request wrote nothing", stream);
  fuzz::check(connection.writes == 1, "more than one write for one response", connection.written);
  check_response(connection.written, post);
  return 0;
}
