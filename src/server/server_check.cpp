// The probe is one HTTP/1.0 request over loopback with a time limit on the
// whole exchange; anything but our status JSON counts as no dashboard.
#include "server/server_check.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include "common/html.hpp"
#include "common/json_text.hpp"

namespace dashboard::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// The stream's time limit holds for asynchronous operations only, so the
// exchange runs as a chain of them on an io_context of its own.
bool dashboard_answers(int port, std::chrono::milliseconds timeout) {
  try {
    asio::io_context ioc;
    beast::tcp_stream stream(ioc);
    http::request<http::empty_body> request(http::verb::get, "/api/status", 10);
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(4096);
    bool answered = false;
    stream.expires_after(timeout);
    asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
    stream.async_connect(endpoint, [&](beast::error_code ec) {
      if (ec) return;
      http::async_write(stream, request, [&](beast::error_code ec, std::size_t) {
        if (ec) return;
        http::async_read(stream, buffer, parser, [&](beast::error_code ec, std::size_t) { answered = !ec; });
      });
    });
    ioc.run();
    if (!answered) return false;
    const auto& response = parser.get();
    if (response.result() != http::status::ok) return false;
    auto status = common::parse_json(response.body());
    if (!status || !status->is_object()) return false;
    auto fingerprint = status->find("fingerprint");
    return fingerprint != status->end() && fingerprint->is_string();
  } catch (const std::exception&) {
    return false;
  }
}

std::string server_failure_page(const std::string& reason) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"ko\">\n<head>\n<meta charset=\"utf-8\">\n<title>공문 처리 대시보드</title>\n"
      "<style>body{font-family:'Malgun Gothic',sans-serif;max-width:46em;margin:4em auto;padding:0 1.5em;"
      "line-height:1.6;color:#222;background:#fafafa}@media (prefers-color-scheme:dark){body{color:#ddd;"
      "background:#1e1e1e}}h1{font-size:1.4em}</style>\n</head>\n<body>\n"
      "<h1>대시보드가 서버를 시작하지 못했습니다</h1>\n<p>";
  page += common::escape_html(reason);
  page +=
      "</p>\n<p>그 포트를 쓰는 프로그램을 닫거나, 설정 파일(config\\papyrn_env.ps1)의 PAPYRN_DASHBOARD_PORT로 "
      "다른 포트를 지정한 뒤 대시보드를 다시 시작해 주세요.</p>\n</body>\n</html>\n";
  return page;
}

}  // namespace dashboard::server
