// Accept loop and per-connection threads over Boost.Asio. Each connection owns
// an io_context of its own, so every read and write can carry a time-out while
// the handler itself stays synchronous.
#include "server/http_server.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/platform.hpp"
#include "server/request_handler.hpp"

namespace dashboard::server {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// A client has this long from the accept to deliver its whole request; one
// that sends nothing, half a request or less body than it declared is dropped
// when the time runs out, so no thread waits forever.
constexpr std::chrono::seconds REQUEST_TIMEOUT{60};
// Each write of the response gets this long.
constexpr std::chrono::seconds WRITE_TIMEOUT{30};

class SocketConnection : public Connection {
 public:
  SocketConnection(std::shared_ptr<asio::io_context> ioc, tcp::socket socket)
      : ioc_(std::move(ioc)), stream_(std::move(socket)), deadline_(std::chrono::steady_clock::now() + REQUEST_TIMEOUT) {}

  std::size_t read_some(char* buffer, std::size_t n) override {
    boost::system::error_code result;
    std::size_t got = 0;
    stream_.expires_at(deadline_);
    stream_.async_read_some(asio::buffer(buffer, n), [&](boost::system::error_code ec, std::size_t k) {
      result = ec;
      got = k;
    });
    run();
    if (result == asio::error::eof) return 0;
    if (result) throw boost::system::system_error(result);
    return got;
  }

  void write_all(std::string_view bytes) override {
    boost::system::error_code result;
    stream_.expires_after(WRITE_TIMEOUT);
    asio::async_write(stream_, asio::buffer(bytes.data(), bytes.size()),
                      [&](boost::system::error_code ec, std::size_t) { result = ec; });
    run();
    if (result) throw boost::system::system_error(result);
  }

  void close() {
    boost::system::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

 private:
  void run() {
    ioc_->restart();
    ioc_->run();
  }

  std::shared_ptr<asio::io_context> ioc_;
  boost::beast::tcp_stream stream_;
  std::chrono::steady_clock::time_point deadline_;
};

void serve_connection(std::shared_ptr<const ServerConfig> config, std::shared_ptr<asio::io_context> ioc,
                      tcp::socket socket, int port) {
  SocketConnection connection(std::move(ioc), std::move(socket));
  try {
    DashboardHandler handler(*config, connection, port);
    handler.handle();
  } catch (...) {
    // The request is dropped: nothing more is written, the connection closes.
  }
  connection.close();
}

class Server : public HttpServer, public std::enable_shared_from_this<Server> {
 public:
  Server(std::shared_ptr<const ServerConfig> config, int port)
      : config_(std::move(config)), acceptor_(ioc_), port_(port) {}

  bool bind(const std::string& host) {
    boost::system::error_code ec;
    auto address = asio::ip::make_address(host, ec);
    if (ec) {
      tcp::resolver resolver(ioc_);
      auto results = resolver.resolve(host, std::to_string(port_), ec);
      if (ec || results.empty()) return false;
      address = results.begin()->endpoint().address();
    }
    tcp::endpoint endpoint(address, static_cast<unsigned short>(port_));
    acceptor_.open(endpoint.protocol(), ec);
    if (ec) return false;
    acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    acceptor_.bind(endpoint, ec);
    if (ec) return false;
    acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    return !ec;
  }

  void start_accepting() {
    auto self = shared_from_this();
    accept_next();
    std::thread([self] {
      platform::set_thread_name("dashboard-http");
      self->ioc_.run();
    }).detach();
  }

  void stop() override {
    if (stopped_.exchange(true)) return;
    auto self = shared_from_this();
    asio::post(ioc_, [self] {
      boost::system::error_code ignored;
      self->acceptor_.close(ignored);
    });
  }

  int port() const override { return port_; }

 private:
  void accept_next() {
    auto conn_ioc = std::make_shared<asio::io_context>();
    auto self = shared_from_this();
    acceptor_.async_accept(*conn_ioc, [self, conn_ioc](boost::system::error_code ec, tcp::socket socket) {
      if (self->stopped_ || !self->acceptor_.is_open()) return;
      if (ec) {
        // Out of descriptors or a similar transient failure: pause, then go on.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      } else {
        std::thread(serve_connection, self->config_, conn_ioc, std::move(socket), self->port_).detach();
      }
      self->accept_next();
    });
  }

  std::shared_ptr<const ServerConfig> config_;
  asio::io_context ioc_;
  tcp::acceptor acceptor_;
  int port_;
  std::atomic<bool> stopped_{false};
};

}  // namespace

std::shared_ptr<HttpServer> start_server_background(std::shared_ptr<const ServerConfig> config,
                                                    const std::string& host, std::optional<int> port) {
  int chosen = port && *port != 0 ? *port : config->settings.DASHBOARD_PORT;
  auto server = std::make_shared<Server>(std::move(config), chosen);
  if (!server->bind(host)) return nullptr;
  server->start_accepting();
  return server;
}

}  // namespace dashboard::server
