// Accept loop and per-connection threads over Boost.Asio. The accepting thread
// runs the one io_context; a connection is only its socket, read and written
// without blocking on a thread of its own (an idle one that served an earlier
// connection, or a new one), with every wait bounded by a deadline, so it costs
// one descriptor. Nothing escapes a server thread: a connection that cannot be
// accepted, given a thread or set up is dropped, and the server goes on.
#include "server/http_server.hpp"

#include <boost/asio.hpp>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/listen_socket.hpp"
#include "platform/platform.hpp"
#include "platform/socket_owner.hpp"
#include "platform/socket_wait.hpp"
#include "server/connection_threads.hpp"
#include "server/dashboard_port.hpp"
#include "server/render_gate.hpp"
#include "server/request_handler.hpp"

namespace dashboard::server {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// A client has this long from the accept to deliver its whole request; one
// that sends nothing, half a request or less body than it declared is dropped
// when the time runs out, so no thread waits forever.
constexpr std::chrono::seconds REQUEST_TIMEOUT{60};
// Each write of a response gets this long.
constexpr std::chrono::seconds WRITE_TIMEOUT{30};
// After a response, what the client still sends is read and dropped for at
// most this long before the socket is closed.
constexpr std::chrono::seconds LINGER_TIMEOUT{2};
// After a failed accept (out of descriptors, say) the loop pauses this long
// before it tries again, instead of spinning on the waiting connection.
constexpr std::chrono::milliseconds ACCEPT_RETRY_PAUSE{20};
// A connection thread that has finished waits 10 s for the next connection
// before it ends, and at most 8 wait at once. One that has had no connection
// for 100 ms hands the allocator's free memory back to the system first: a
// render leaves megabytes free in the allocator, and under load the next
// render on the same thread reuses them.
const ConnectionThreads::Timing CONNECTION_THREADS{std::chrono::seconds(10), 8, std::chrono::milliseconds(100),
                                                   platform::release_allocator_memory};

platform::TcpEndpoint endpoint_of(const tcp::endpoint& endpoint) {
  const asio::ip::address& address = endpoint.address();
  const asio::ip::address_v6 v6 =
      address.is_v4() ? asio::ip::make_address_v6(asio::ip::v4_mapped, address.to_v4()) : address.to_v6();
  return platform::TcpEndpoint{v6.to_bytes(), endpoint.port()};
}

class SocketConnection : public Connection {
 public:
  // Throws when the socket cannot be switched to non-blocking mode.
  explicit SocketConnection(tcp::socket socket)
      : socket_(std::move(socket)), request_deadline_(Clock::now() + REQUEST_TIMEOUT) {
    socket_.non_blocking(true);
  }

  // A client may have sent bytes that were never read: a body that a route
  // ignores or refuses, a second request. Closing with such bytes unread makes
  // the system reset the connection and throw away whatever part of the
  // response is still on its way, so a slow reader got a cut page and a large
  // refused upload no 413. After a response the socket is therefore closed
  // the lingering way: end of our stream first, then what still arrives is
  // dropped until the client closes or LINGER_TIMEOUT passes.
  ~SocketConnection() override {
    boost::system::error_code ignored;
    if (responded_) {
      socket_.shutdown(tcp::socket::shutdown_send, ignored);
      drain();
    }
    socket_.close(ignored);
  }

  platform::SocketOwner peer_owner() override {
    boost::system::error_code local_error;
    boost::system::error_code remote_error;
    const tcp::endpoint local = socket_.local_endpoint(local_error);
    const tcp::endpoint remote = socket_.remote_endpoint(remote_error);
    if (local_error || remote_error) return platform::SocketOwner::unknown;
    return platform::peer_owner(endpoint_of(local), endpoint_of(remote));
  }

  std::size_t read_some(char* buffer, std::size_t n) override {
    for (;;) {
      boost::system::error_code ec;
      std::size_t got = socket_.read_some(asio::buffer(buffer, n), ec);
      if (!ec) return got;
      if (ec == asio::error::eof) return 0;
      if (ec != asio::error::would_block && ec != asio::error::try_again) throw boost::system::system_error(ec);
      wait(platform::SocketEvent::readable, request_deadline_);
    }
  }

  void write_all(std::string_view head, std::string_view body) override {
    responded_ = true;
    const Clock::time_point deadline = Clock::now() + WRITE_TIMEOUT;
    while (!head.empty() || !body.empty()) {
      const std::array<asio::const_buffer, 2> parts{asio::buffer(head.data(), head.size()),
                                                     asio::buffer(body.data(), body.size())};
      boost::system::error_code ec;
      std::size_t sent = socket_.write_some(parts, ec);
      if (ec == asio::error::would_block || ec == asio::error::try_again) {
        wait(platform::SocketEvent::writable, deadline);
        continue;
      }
      if (ec) throw boost::system::system_error(ec);
      std::size_t from_head = std::min(sent, head.size());
      head.remove_prefix(from_head);
      body.remove_prefix(sent - from_head);
    }
  }

 private:
  void drain() noexcept {
    const Clock::time_point deadline = Clock::now() + LINGER_TIMEOUT;
    char sink[16384];
    try {
      for (;;) {
        boost::system::error_code ec;
        socket_.read_some(asio::buffer(sink), ec);
        if (!ec) continue;
        if (ec != asio::error::would_block && ec != asio::error::try_again) return;  // closed, or gone
        wait(platform::SocketEvent::readable, deadline);
      }
    } catch (...) {
      // The time is up, or waiting failed: the socket closes as it is.
    }
  }

  void wait(platform::SocketEvent event, Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 ||
        !platform::wait_socket(static_cast<std::uintptr_t>(socket_.native_handle()), event, left)) {
      throw boost::system::system_error(asio::error::timed_out);
    }
  }

  tcp::socket socket_;
  Clock::time_point request_deadline_;
  bool responded_ = false;  // something was written
};

void serve_connection(const ServerConfig& config, tcp::socket socket, int port) noexcept {
  try {
    SocketConnection connection(std::move(socket));
    DashboardHandler handler(config, connection, port);
    handler.handle();
  } catch (...) {
    // The request is dropped: nothing more is written, the connection closes.
  }
}

class Server : public HttpServer, public std::enable_shared_from_this<Server> {
 public:
  Server(std::shared_ptr<const ServerConfig> config, int port)
      : config_(std::move(config)),
        acceptor_(ioc_),
        port_(port),
        threads_(CONNECTION_THREADS) {}

  // Returns the reason when the address cannot be bound, else nothing.
  std::optional<BindFailure> bind(const std::string& host) {
    boost::system::error_code ec;
    auto address = asio::ip::make_address(host, ec);
    if (ec) {
      tcp::resolver resolver(ioc_);
      auto results = resolver.resolve(host, std::to_string(port_), ec);
      if (ec || results.empty()) return BindFailure::other;
      address = results.begin()->endpoint().address();
    }
    tcp::endpoint endpoint(address, static_cast<unsigned short>(port_));
    acceptor_.open(endpoint.protocol(), ec);
    if (ec) return BindFailure::other;
    if (!platform::prepare_listening_socket(static_cast<std::uintptr_t>(acceptor_.native_handle()))) {
      return BindFailure::other;
    }
    acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (!ec) return std::nullopt;
    if (ec == asio::error::address_in_use) return BindFailure::in_use;
    if (ec == asio::error::access_denied) return BindFailure::access_denied;
    return BindFailure::other;
  }

  void start_accepting() {
    auto self = shared_from_this();
    accept_next();
    std::thread([self] {
      platform::set_thread_name("dashboard-http");
      for (;;) {
        try {
          self->ioc_.run();
          return;
        } catch (...) {
          // Only starting the next accept can fail; it is tried again.
        }
        if (self->stopped_) return;
        try {
          self->accept_next();
        } catch (...) {
          std::this_thread::sleep_for(ACCEPT_RETRY_PAUSE);
        }
      }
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
    auto self = shared_from_this();
    // Accepted sockets belong to an io_context that never runs: their events
    // would only wake the accepting thread, and every wait of theirs is the
    // connection thread's own.
    acceptor_.async_accept(sockets_ioc_, [self](boost::system::error_code ec, tcp::socket socket) {
      if (self->stopped_ || !self->acceptor_.is_open()) return;
      if (ec) {
        std::this_thread::sleep_for(ACCEPT_RETRY_PAUSE);
      } else {
        try {
          // The job keeps the server, and with it the sockets' io_context,
          // alive until the connection is done.
          self->threads_.run(ConnectionThreads::Job([self, socket = std::move(socket)]() mutable {
            serve_connection(*self->config_, std::move(socket), self->port_);
          }));
        } catch (...) {
          // No thread to be had: this connection is dropped (the socket closes
          // with the handler's argument), the next one may fare better.
        }
      }
      self->accept_next();
    });
  }

  std::shared_ptr<const ServerConfig> config_;
  asio::io_context ioc_;
  asio::io_context sockets_ioc_;
  tcp::acceptor acceptor_;
  int port_;
  std::atomic<bool> stopped_{false};
  ConnectionThreads threads_;
};

}  // namespace

std::shared_ptr<HttpServer> start_server_background(std::shared_ptr<const ServerConfig> config,
                                                    const std::string& host, std::optional<int> port,
                                                    BindFailure* failure) {
  // Responses of several megabytes are held while slow clients read them.
  platform::bound_allocator_memory(render_slots());
  const common::Settings& settings = config->settings;
  const bool given = port && *port != 0;
  const std::vector<int> candidates = given ? std::vector<int>{*port} : candidate_ports(settings);
  // A port held by a program of this user (another process of ours, which
  // the watcher takes over once it is free) or by one whose user cannot be
  // told is where this user's dashboard is; only another user's program sends
  // us on to the next port.
  int settled = settings.DASHBOARD_PORT;
  BindFailure refusal = BindFailure::in_use;
  std::shared_ptr<Server> server;
  for (int candidate : candidates) {
    server = std::make_shared<Server>(config, candidate);
    std::optional<BindFailure> refused = server->bind(host);
    if (!refused) {
      settled = candidate;
      break;
    }
    server = nullptr;
    refusal = *refused;
    if (refusal != BindFailure::in_use ||
        platform::port_listener_owner(static_cast<std::uint16_t>(candidate)) != platform::SocketOwner::other_user) {
      settled = candidate;
      break;
    }
  }
  if (!given) record_dashboard_port(settings, settled);
  if (!server) {
    if (failure != nullptr) *failure = refusal;
    return nullptr;
  }
  server->start_accepting();
  return server;
}

std::string bind_failure_text(BindFailure failure, int port) {
  const std::string p = std::to_string(port);
  switch (failure) {
    case BindFailure::in_use:
      return "포트 " + p + "을 다른 프로그램이 이미 사용하고 있습니다.";
    case BindFailure::access_denied:
      return "포트 " + p +
             "은 시스템이 사용을 막은 포트입니다(Windows가 다른 용도로 예약해 둔 범위일 수 있습니다). "
             "PAPYRN_DASHBOARD_PORT로 다른 포트를 지정해 주세요.";
    case BindFailure::other:
      break;
  }
  return "포트 " + p + "에서 서버를 시작하지 못했습니다.";
}

}  // namespace dashboard::server
