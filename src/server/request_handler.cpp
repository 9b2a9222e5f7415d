// Request parsing: the head read up to its blank line, its Content-Length taken
// out and the rest given to Beast's header parser, then whose program asks, the
// Host check, the method and the route. Responses are built whole and written
// once, so a request that fails part-way leaves nothing on the wire.
#include "server/request_handler.hpp"

#include <boost/beast/core/string.hpp>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "chat/chat_state.hpp"
#include "chat/chat_turn.hpp"
#include "common/json_text.hpp"
#include "common/utf8.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/platform.hpp"
#include "render/page.hpp"
#include "server/deadline_corrections.hpp"
#include "server/page_token.hpp"
#include "server/query_string.hpp"
#include "server/render_gate.hpp"
#include "server/request_head.hpp"
#include "server/watcher_state.hpp"
#include "store/annotations.hpp"
#include "store/document_store.hpp"

namespace dashboard::server {
namespace {

namespace http = boost::beast::http;

constexpr const char* SERVER_NAME = "papyrn-dashboard";
constexpr std::size_t HEADER_LIMIT = 65536;

// What a program of another user of this computer gets instead of the page,
// the cards or the chat of this one.
constexpr const char* OTHER_USER_TEXT =
    "이 대시보드는 이 PC의 다른 사용자의 것입니다. 자기 계정에서 대시보드를 여세요.";
constexpr const char* OWNER_NOT_REPORTED_NOTICE =
    "이 시스템은 연결한 프로그램이 어느 사용자의 것인지 알려 주지 않습니다(Wine 등). "
    "대시보드는 사용자를 확인하지 않고 응답합니다.";

class DroppedRequest : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string http_date() {
  std::tm tm = platform::utc_calendar_time(std::time(nullptr));
  char buffer[64];
  std::size_t n = std::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return std::string(buffer, n);
}

std::string status_line(int status) {
  auto reason = http::obsolete_reason(static_cast<http::status>(status));
  return "HTTP/1.0 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
}

std::string base_headers() { return std::string("Server: ") + SERVER_NAME + "\r\nDate: " + http_date() + "\r\n"; }

std::string ok_false(const char* error) {
  common::Json reply = common::Json::object();
  reply["ok"] = false;
  reply["error"] = error;
  return common::json_text(reply, common::JsonChars::ascii_only);
}

bool iequals_ascii(std::string_view a, std::string_view b) { return boost::beast::iequals(a, b); }

// The body as a JSON object: bytes that are not UTF-8 or not JSON give the
// empty object; JSON that is not an object drops the request.
common::Json decode_payload(const std::string& body) {
  auto parsed = common::parse_json(body);
  if (!parsed) return common::Json::object();
  if (!parsed->is_object()) throw DroppedRequest("payload is not a JSON object");
  return std::move(*parsed);
}

std::string text_of(const common::Json& payload, const char* key) { return common::json_as_text(payload, key); }

std::string trimmed(const common::Json& payload, const char* key) { return common::trim(text_of(payload, key)); }

std::string reply_ok(bool ok) {
  common::Json reply = common::Json::object();
  reply["ok"] = ok;
  return common::json_text(reply, common::JsonChars::ascii_only);
}

std::string route_feedback(const common::Settings& settings, const common::Json& payload) {
  std::string text = trimmed(payload, "text");
  if (!text.empty()) store::append_feedback(settings, text, trimmed(payload, "doc_key"));
  return reply_ok(!text.empty());
}

std::string route_card_status(const common::Settings& settings, const common::Json& payload) {
  std::string key = trimmed(payload, "doc_key");
  if (!key.empty()) store::set_card_status(settings, key, trimmed(payload, "status"));
  return reply_ok(!key.empty());
}

std::string route_card_assignment(const common::Settings& settings, const common::Json& payload) {
  std::string key = trimmed(payload, "doc_key");
  if (!key.empty()) store::set_card_assignment(settings, key, trimmed(payload, "assignment"));
  return reply_ok(!key.empty());
}

std::string route_delete_card(const common::Settings& settings, const common::Json& payload) {
  std::vector<std::string> filenames;
  auto it = payload.find("filenames");
  // Only an array names files; absent, null, false or any other value names none.
  if (it != payload.end() && it->is_array()) {
    for (const common::Json& e : *it) filenames.push_back(e.is_string() ? e.get<std::string>() : common::json_text(e, common::JsonChars::as_is));
  }
  int deleted = filenames.empty() ? 0 : store::delete_documents(settings, filenames);
  common::Json reply = common::Json::object();
  reply["ok"] = deleted > 0;
  reply["deleted"] = deleted;
  return common::json_text(reply, common::JsonChars::ascii_only);
}

std::string route_link_card(const common::Settings& settings, const common::Json& payload) {
  std::string filename = trimmed(payload, "filename");
  std::string group_key = trimmed(payload, "group_key");
  std::string part = trimmed(payload, "part");
  bool ok = !filename.empty() && !group_key.empty();
  if (ok) store::set_group_link(settings, filename, group_key, part.empty() ? "첨부" : part);
  return reply_ok(ok);
}

std::string route_unlink_card(const common::Settings& settings, const common::Json& payload) {
  std::string filename = trimmed(payload, "filename");
  return reply_ok(!filename.empty() && store::remove_group_link(settings, filename));
}

// One row's text by its id, for the card's "본문 보기": an id that is no whole
// number, or names no row with a text, answers ok false.
std::string document_text_reply(const common::Settings& settings, const std::optional<std::string>& id_text) {
  std::optional<long long> id = id_text ? common::parse_decimal_int(*id_text) : std::nullopt;
  std::optional<std::string> text;
  if (id && *id > 0) text = store::document_detail(settings.DB_PATH, *id);
  if (!text || text->empty()) return ok_false("본문을 찾을 수 없습니다.");
  common::Json reply = common::Json::object();
  reply["ok"] = true;
  reply["text"] = std::move(*text);
  // A long Korean text is half its size without \u escapes; the writer
  // replaces bytes that are not UTF-8.
  return common::json_text(reply, common::JsonChars::as_is);
}

// What the page polls: the two values it embeds at render time, read
// together, and the document watcher's state; `watcher` is null while no
// readable state file is there.
std::string watch_reply(const common::Settings& settings) {
  store::Freshness freshness = store::read_freshness(settings.DB_PATH);
  common::Json reply = common::Json::object();
  reply["fingerprint"] = freshness.fingerprint;
  reply["revision"] = freshness.revision;
  std::optional<WatcherState> watcher = read_watcher_state(watcher_state_path(settings));
  reply["watcher"] = watcher ? watcher_state_json(*watcher, std::chrono::system_clock::now()) : common::Json(nullptr);
  return common::json_text(reply, common::JsonChars::ascii_only);
}

// The image objects passed on to the chat turn: only objects whose base64 is
// non-empty text, each rebuilt with exactly base64 and mime_type.
common::Json chat_images(const common::Json& payload) {
  common::Json images = common::Json::array();
  auto it = payload.find("images");
  if (it == payload.end() || !it->is_array()) return images;
  for (const common::Json& e : *it) {
    if (!e.is_object()) continue;
    auto b64 = e.find("base64");
    if (b64 == e.end() || !b64->is_string() || b64->get_ref<const std::string&>().empty()) continue;
    common::Json image = common::Json::object();
    image["base64"] = *b64;
    image["mime_type"] = e.contains("mime_type") ? text_of(e, "mime_type") : std::string("image/png");
    images.push_back(std::move(image));
  }
  return images;
}

std::string route_chat_send(const common::Settings& settings, const common::Json& payload) {
  chat::TurnOptions options;
  options.turn_id = text_of(payload, "turn_id");
  options.card_keys = [&settings] { return render::card_keys_on_dashboard(settings); };
  common::Json reply = chat::send_message(settings, text_of(payload, "message"), chat_images(payload), options);
  return common::json_text(reply, common::JsonChars::as_is);
}

std::string route_chat_stop(const common::Settings&, const common::Json& payload) {
  std::string turn_id = text_of(payload, "turn_id");
  return reply_ok(!turn_id.empty() && chat::stop_turn(turn_id));
}

std::string route_chat_settings(const common::Settings& settings, const common::Json& payload) {
  bool ok = chat::set_chat_backend(settings.chat, text_of(payload, "backend"));
  common::Json reply = common::Json::object();
  reply["ok"] = ok;
  reply["error"] = ok ? common::Json(nullptr) : common::Json("잘못된 백엔드 값입니다");
  return common::json_text(reply, common::JsonChars::as_is);
}

std::string route_chat_new(const common::Settings& settings, const common::Json&) {
  return reply_ok(chat::start_new_conversation(settings.chat));
}

// A card change whose file another program holds open (a CSV open in a
// spreadsheet program) is refused with a reason for the user, so that they can
// close it there and try again, instead of a silent failure. The key is its
// own: the page shows this text, and no other refusal's.
std::string file_in_use_reply(const platform::FileInUse& e) {
  common::Json reply = common::Json::object();
  reply["ok"] = false;
  reply["reason"] = platform::path_to_utf8(e.path()) +
                   " 파일을 다른 프로그램(Excel 등)이 열어 두고 있어 저장하지 못했습니다. "
                   "그 프로그램에서 파일을 닫은 뒤 다시 시도해 주세요.";
  return common::json_text(reply, common::JsonChars::ascii_only);
}

template <std::string (*Route)(const common::Settings&, const common::Json&)>
std::string refusing_files_in_use(const common::Settings& settings, const common::Json& payload) {
  try {
    return Route(settings, payload);
  } catch (const platform::FileInUse& e) {
    return file_in_use_reply(e);
  }
}

// One POST route: its exact target, the largest body it reads (nothing: the body
// is never read, and the route gets the empty object), and the reply it makes.
struct PostRoute {
  std::string_view target;
  std::optional<std::size_t> body_limit;
  std::string (*reply)(const common::Settings&, const common::Json&);
};

const PostRoute* post_route(std::string_view target) {
  static const PostRoute ROUTES[] = {
      {"/feedback", MAX_REQUEST_BYTES, refusing_files_in_use<route_feedback>},
      {"/card-status", MAX_REQUEST_BYTES, refusing_files_in_use<route_card_status>},
      {"/card-assignment", MAX_REQUEST_BYTES, refusing_files_in_use<route_card_assignment>},
      {"/delete-card", MAX_REQUEST_BYTES, route_delete_card},
      {"/link-card", MAX_REQUEST_BYTES, refusing_files_in_use<route_link_card>},
      {"/unlink-card", MAX_REQUEST_BYTES, refusing_files_in_use<route_unlink_card>},
      {"/card-deadlines", MAX_REQUEST_BYTES, refusing_files_in_use<card_deadlines_reply>},
      {"/ai-chat/send", MAX_CHAT_REQUEST_BYTES, route_chat_send},
      {"/ai-chat/stop", MAX_REQUEST_BYTES, route_chat_stop},
      {"/chat-settings", MAX_REQUEST_BYTES, route_chat_settings},
      {"/chat-new", std::nullopt, route_chat_new},
  };
  for (const PostRoute& route : ROUTES) {
    if (target == route.target) return &route;
  }
  return nullptr;
}

}  // namespace

DashboardHandler::DashboardHandler(const ServerConfig& config, Connection& connection, int port)
    : config_(config), connection_(connection), port_(port) {}

void DashboardHandler::handle() {
  // The head ends at the first blank line, as the header parser sees it too.
  std::string buffer;
  std::size_t head_end = std::string::npos;
  std::size_t scanned = 0;  // no blank line begins before this
  char chunk[8192];
  while ((head_end = buffer.find("\r\n\r\n", scanned)) == std::string::npos) {
    if (buffer.size() > HEADER_LIMIT) throw DroppedRequest("request header too large");
    scanned = buffer.size() < 3 ? 0 : buffer.size() - 3;
    std::size_t n = connection_.read_some(chunk, sizeof chunk);
    if (n == 0) throw DroppedRequest("connection closed before the request header ended");
    buffer.append(chunk, n);
  }
  head_end += 4;
  if (head_end > HEADER_LIMIT) throw DroppedRequest("request header too large");
  SplitHead head = split_declared_length(std::string_view(buffer).substr(0, head_end));
  pending_ = buffer.substr(head_end);
  declared_length_ = std::move(head.declared_length);

  http::request_parser<http::empty_body> parser;
  parser.header_limit(HEADER_LIMIT);
  boost::beast::error_code ec;
  parser.put(boost::asio::buffer(head.rest), ec);
  if (ec || !parser.is_header_done()) throw DroppedRequest("malformed request: " + ec.message());
  request_ = parser.release();

  // Loopback is shared by every user of the computer: only this user's
  // programs may see or change this user's documents.
  switch (connection_.peer_owner()) {
    case platform::SocketOwner::own_user:
      break;
    case platform::SocketOwner::not_reported:
      if (config_.notice) config_.notice(OWNER_NOT_REPORTED_NOTICE);
      break;
    case platform::SocketOwner::other_user:
    case platform::SocketOwner::unknown:
      refuse_other_user();
      return;
  }
  if (!has_valid_host()) {
    if (request_.method() == http::verb::post) {
      send_json(403, ok_false("invalid host"));
    } else {
      send(403, "Forbidden", "text/plain; charset=utf-8");
    }
    return;
  }
  switch (request_.method()) {
    case http::verb::get: do_GET(); break;
    case http::verb::post: do_POST(); break;
    case http::verb::options: do_OPTIONS(); break;
    // A reply to HEAD carries no body.
    case http::verb::head: send(501, "", "text/plain; charset=utf-8"); break;
    default: send(501, "Not Implemented", "text/plain; charset=utf-8"); break;
  }
}

void DashboardHandler::refuse_other_user() {
  if (request_.method() == http::verb::post) {
    send_json(403, ok_false(OTHER_USER_TEXT));
  } else {
    send(403, request_.method() == http::verb::head ? "" : OTHER_USER_TEXT, "text/plain; charset=utf-8");
  }
}

bool DashboardHandler::has_valid_host() const {
  auto it = request_.find(http::field::host);
  if (it == request_.end()) return true;
  std::string_view host = it->value();
  const std::string port_suffix = ":" + std::to_string(port_);
  for (std::string_view name : {"127.0.0.1", "localhost", "[::1]"}) {
    if (iequals_ascii(host, name)) return true;
    if (host.size() == name.size() + port_suffix.size() && iequals_ascii(host.substr(0, name.size()), name) &&
        host.substr(name.size()) == port_suffix) {
      return true;
    }
  }
  return false;
}

// "/open" carries no token, so that the page can ask for it with a plain
// fetch; any other web page could then make the browser ask for it too (an
// image whose source is this URL) and open a file with its application. Such a
// request names its page's origin in Sec-Fetch-Site, Origin or Referer; one that
// names none of them (from an older engine, or the page's own fetch where the
// engine sends none) passes. So does an image with referrerpolicy="no-referrer"
// in an engine that sends no Sec-Fetch-Site: what is left open then is a
// request for a path the database names, which an attacker has to know.
bool DashboardHandler::comes_from_own_origin() const {
  auto header = [this](std::string_view name) -> std::optional<std::string_view> {
    auto it = request_.find(name);
    if (it == request_.end()) return std::nullopt;
    return it->value();
  };
  if (auto site = header("Sec-Fetch-Site");
      site && (iequals_ascii(*site, "cross-site") || iequals_ascii(*site, "same-site"))) {
    return false;
  }
  auto host = header("Host");
  const std::string own = "http://" + (host ? std::string(*host) : "127.0.0.1:" + std::to_string(port_));
  if (auto origin = header("Origin"); origin && !iequals_ascii(*origin, own)) return false;
  if (auto referer = header("Referer")) {
    // The origin of the referring page: scheme, "://" and the authority.
    std::size_t scheme_end = referer->find("://");
    std::size_t path_start =
        scheme_end == std::string_view::npos ? std::string_view::npos : referer->find('/', scheme_end + 3);
    if (!iequals_ascii(referer->substr(0, path_start), own)) return false;
  }
  return true;
}

void DashboardHandler::send(int status, std::string_view body, std::string_view content_type) {
  std::string head = status_line(status) + base_headers();
  head += "Content-Type: ";
  head += content_type;
  head += "\r\nCache-Control: no-store, no-cache, must-revalidate\r\nContent-Length: ";
  head += std::to_string(body.size());
  head += "\r\n\r\n";
  // The body goes out from where it lies: a page of several megabytes is not
  // copied again for a client that reads slowly.
  connection_.write_all(head, body);
}

void DashboardHandler::send_json(int status, const std::string& json_text) {
  send(status, json_text, "application/json; charset=utf-8");
}

void DashboardHandler::do_GET() {
  auto [path, query] = split_target(request_.target());
  const common::Settings& settings = config_.settings;

  if (path == "/" || path == "/dashboard.html") {
    // The page may be shared with other requests; this one holds it only
    // while its client reads it.
    Page page = render_page_in_turn(settings, config_.page_token, query_param(query, "month"));
    send(200, *page);
  } else if (path == "/api/status") {
    common::Json reply = common::Json::object();
    reply["fingerprint"] = store::status_fingerprint(settings.DB_PATH);
    send_json(200, common::json_text(reply, common::JsonChars::ascii_only));
  } else if (path == "/api/watch") {
    send_json(200, watch_reply(settings));
  } else if (path == "/open") {
    auto file = query_param(query, "path");
    if (file && comes_from_own_origin() && store::is_registered_path(settings.DB_PATH, *file)) {
      std::error_code ec;
      const std::filesystem::path target = platform::path_from_utf8(*file);
      if (std::filesystem::is_regular_file(target, ec)) {
        // An absolute path can never be taken for an option of the opener.
        platform::open_with_default_app(platform::path_to_utf8(std::filesystem::absolute(target, ec)));
      }
    }
    send(204, "");
  } else if (path == "/document-text") {
    // The text is the document's content: only the page this process served
    // may have it, like any write.
    if (!has_valid_token()) {
      send_json(403, ok_false("invalid token"));
      return;
    }
    send_json(200, document_text_reply(settings, query_param(query, "id")));
  } else {
    send(404, "Not Found", "text/plain; charset=utf-8");
  }
}

void DashboardHandler::do_OPTIONS() {
  connection_.write_all(status_line(204) + base_headers() + "\r\n", {});
}

// The header value comes without the blanks around it: the parser drops
// them, as HTTP allows (they are no part of a field value), so a token sent
// with a trailing blank still matches. Every other byte must be the token's.
bool DashboardHandler::has_valid_token() const {
  auto it = request_.find("X-Papyrn-Chat-Token");
  std::string_view given = it == request_.end() ? std::string_view() : std::string_view(it->value());
  return token_matches(given, config_.page_token);
}

std::optional<std::string> DashboardHandler::read_body(std::size_t max_bytes) {
  std::optional<std::uint64_t> declared = parse_declared_length(declared_length_);
  // Neither a negative number nor any other text can stand for a length.
  if (!declared) throw DroppedRequest("Content-Length is not a whole number");
  std::uint64_t length = *declared;
  if (length > max_bytes) {
    send_json(413, ok_false("요청이 너무 큽니다"));
    return std::nullopt;
  }
  if (length == 0) return std::string("{}");
  std::string body = pending_.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(length, pending_.size())));
  char chunk[65536];
  while (body.size() < length) {
    std::size_t want = std::min<std::size_t>(sizeof chunk, static_cast<std::size_t>(length - body.size()));
    std::size_t n = connection_.read_some(chunk, want);
    if (n == 0) break;  // the client closed early: what arrived is the body
    body.append(chunk, n);
  }
  return body;
}

void DashboardHandler::do_POST() {
  if (!has_valid_token()) {
    send_json(403, ok_false("invalid token"));
    return;
  }
  // POST routes on the whole target as received, query included.
  const PostRoute* route = post_route(request_.target());
  if (!route) {
    send(404, "Not Found", "text/plain; charset=utf-8");
    return;
  }
  common::Json payload = common::Json::object();
  if (route->body_limit) {
    auto body = read_body(*route->body_limit);
    if (!body) return;
    payload = decode_payload(*body);
  }
  send_json(200, route->reply(config_.settings, payload));
}

}  // namespace dashboard::server
