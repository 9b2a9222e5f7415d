// The request handler: reads one HTTP/1.0 request from a connection, checks it,
// routes it and writes at most one response. Holds no state between requests;
// everything it serves is read afresh. A request whose handling fails is dropped:
// handle() throws before anything is written, and the caller closes the connection.
#pragma once

#include <boost/beast/http.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "server/connection.hpp"
#include "server/server_config.hpp"

namespace dashboard::server {

inline constexpr std::size_t MAX_REQUEST_BYTES = 65536;
inline constexpr std::size_t MAX_CHAT_REQUEST_BYTES = 20000000;

class DashboardHandler {
 public:
  // `port` is the port the server listens on, for the Host check.
  DashboardHandler(const ServerConfig& config, Connection& connection, int port);

  // Reads, routes and answers one request. Throws when the request is dropped.
  void handle();

 private:
  using Request = boost::beast::http::request<boost::beast::http::empty_body>;

  void do_GET();
  void do_POST();
  void do_OPTIONS();
  // Writes one complete response: status line, Server, Date, Content-Type,
  // Cache-Control, Content-Length, the body.
  void send(int status, std::string_view body, std::string_view content_type = "text/html; charset=utf-8");
  void send_json(int status, const std::string& json_text);
  // 403 for a program whose user is not this process's, or cannot be told.
  void refuse_other_user();
  bool has_valid_host() const;
  // False when the request says it comes from a page of another origin.
  bool comes_from_own_origin() const;
  bool has_valid_token() const;
  // The body bytes, "{}" for an empty body; nothing after answering 413 itself.
  std::optional<std::string> read_body(std::size_t max_bytes);

  const ServerConfig& config_;
  Connection& connection_;
  int port_;
  Request request_;
  std::string pending_;  // bytes read past the end of the header
  // The first Content-Length value as received, blanks around it removed;
  // nothing when the header is missing. Only a route that reads a body looks
  // at it, so a value that is no number fails only such a request.
  std::optional<std::string> declared_length_;
};

}  // namespace dashboard::server
