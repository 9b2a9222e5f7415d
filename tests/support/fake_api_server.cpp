// The fake hosted API: one io_context thread runs an accept loop and one
// coroutine per connection; everything the tests read back (the reply to give,
// the recorded requests, the connection count) is guarded by State::mutex. Its
// HTTPS side makes its certificate with OpenSSL, which only the Linux build has
// (DASHBOARD_TEST_TLS); without it a server asked for HTTPS cannot start.
#include "support/fake_api_server.hpp"

#if DASHBOARD_TEST_TLS
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <boost/asio/ssl.hpp>
#endif

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "support/env.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::testing {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using asio::use_awaitable;

// Plays out one chosen reply per connection on a loopback port, from a thread that State starts in
// its constructor and joins in its destructor. accept_loop hands each socket to serve, which
// copies the current reply and picks plain or TLS transport; exchange then reads one request,
// records it and acts on the reply's kind. Tests set the reply and read the results from their own
// thread. The reply has to be set before the client connects, since a later change does not reach
// an open connection.
constexpr std::size_t MAX_REQUEST_BODY = 256u * 1024 * 1024;

// The size test comes first because std::equal is given no end for b. Only ASCII letters are
// folded.
bool iequals(const std::string& a, const std::string& b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

#if DASHBOARD_TEST_TLS
struct PemPair {
  std::string certificate;
  std::string private_key;
};

// Makes a C free function into a deleter, so that the OpenSSL objects are released also when check
// throws.
template <typename T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Freer<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Freer<X509_EXTENSION, X509_EXTENSION_free>>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

// Copied by length, because the BIO owns the memory and does not end it with a zero.
std::string bio_text(BIO* bio) {
  char* data = nullptr;
  long len = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(len));
}

// A self-signed certificate for 127.0.0.1 that is its own authority.
PemPair make_self_signed_certificate() {
  KeyPtr key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key");
  CertPtr cert(X509_new());
  check(cert != nullptr, "certificate");
  X509_set_version(cert.get(), X509_VERSION_3);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  // Has to come before the extensions: the subject key identifier is a hash of this key.
  check(X509_set_pubkey(cert.get(), key.get()) == 1, "public key");
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                             0);
  X509_set_issuer_name(cert.get(), name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
  const std::pair<int, const char*> extensions[] = {
      {NID_basic_constraints, "critical,CA:TRUE"},
      {NID_key_usage, "critical,digitalSignature,keyCertSign"},
      {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
      {NID_subject_key_identifier, "hash"},
  };
  for (const auto& [nid, value] : extensions) {
    ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    check(ext != nullptr && X509_add_ext(cert.get(), ext.get(), -1) == 1, "extension");
  }
  // Signing comes last, as the signature covers the fields set above. X509_sign returns the
  // signature's length, so success is above 0 rather than equal to 1.
  check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signature");
  BioPtr cert_bio(BIO_new(BIO_s_mem()));
  BioPtr key_bio(BIO_new(BIO_s_mem()));
  check(cert_bio && key_bio, "buffer");
  check(PEM_write_bio_X509(cert_bio.get(), cert.get()) == 1, "certificate PEM");
  check(PEM_write_bio_PrivateKey(key_bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1, "key PEM");
  return {bio_text(cert_bio.get()), bio_text(key_bio.get())};
}
#endif

asio::awaitable<void> wait_forever() {
  // Meant to outlast a test; in practice the wait ends when the server is destroyed and io drops
  // the suspended coroutine.
  asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::hours(24));
  co_await timer.async_wait(use_awaitable);
}

RecordedRequest record(const http::request<http::string_body>& request) {
  RecordedRequest out;
  out.method = std::string(request.method_string());
  out.target = std::string(request.target());
  for (const auto& field : request) out.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  out.body = request.body();
  return out;
}

}  // namespace

std::string RecordedRequest::header(const std::string& name) const {
  for (const auto& [n, v] : headers) {
    if (iequals(n, name)) return v;
  }
  return {};
}

bool RecordedRequest::has_header(const std::string& name) const {
  for (const auto& h : headers) {
    if (iequals(h.first, name)) return true;
  }
  return false;
}

FakeReply json_reply(std::string body, int status) {
  FakeReply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

struct FakeApiServer::State {
  explicit State(Tls tls_mode) : tls(tls_mode) {
    if (tls == Tls::on) {
#if DASHBOARD_TEST_TLS
      PemPair pem = make_self_signed_certificate();
      cert_dir.emplace();
      ca_file = cert_dir->path() / "ca.pem";
      write_text(ca_file, pem.certificate);
      // The certificate is its own authority, so the server presents the same PEM that clients
      // trust through ca_file.
      ssl.use_certificate_chain(asio::buffer(pem.certificate));
      ssl.use_private_key(asio::buffer(pem.private_key), asio::ssl::context::pem);
#else
      throw std::runtime_error("this build's fake API has no HTTPS side");
#endif
    }
    // A proxy from the environment must not stand between a test and this server.
    set_env("no_proxy", "127.0.0.1,localhost");
    // Port 0 lets the system pick a free port, which is read back after the bind.
    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    acceptor.open(endpoint.protocol());
    acceptor.bind(endpoint);
    acceptor.listen();
    port = acceptor.local_endpoint().port();
    // Queued before the thread calls run, which would return at once without work. The socket is
    // already listening, so a client may connect as soon as the constructor returns.
    asio::co_spawn(io, accept_loop(), asio::detached);
    thread = std::thread([this] { io.run(); });
  }

  ~State() {
    // Makes run return although the accept loop is still waiting; after the join no coroutine runs
    // and the members can be destroyed.
    io.stop();
    thread.join();
  }

  asio::awaitable<void> accept_loop() {
    for (;;) {
      tcp::socket socket = co_await acceptor.async_accept(use_awaitable);
      asio::co_spawn(io, serve(std::move(socket)), asio::detached);
    }
  }

  asio::awaitable<void> serve(tcp::socket socket) {
    FakeReply now;
    {
      // Released before the first co_await: a lock kept across a suspension would stall other
      // connections and the test thread.
      std::lock_guard<std::mutex> lock(mutex);
      ++connections;
      now = reply;
    }
    try {
      // Decided before the handshake, so a silent connection is counted but leaves no recorded
      // request.
      if (now.kind == FakeReply::Kind::silent) {
        co_await wait_forever();
#if DASHBOARD_TEST_TLS
      } else if (tls == Tls::on) {
        asio::ssl::stream<tcp::socket> stream(std::move(socket), ssl);
        co_await stream.async_handshake(asio::ssl::stream_base::server, use_awaitable);
        co_await exchange(stream, now);
#endif
      } else {
        co_await exchange(socket, now);
      }
    } catch (const std::exception&) {
      // The client went away or broke the exchange; nothing to record.
    }
  }

  template <typename Stream>
  asio::awaitable<void> exchange(Stream& stream, const FakeReply& now) {
    beast::flat_buffer buffer;
    http::request_parser<http::string_body> parser;
    // Beast's default limit for request bodies is far lower and would fail large ones.
    parser.body_limit(MAX_REQUEST_BODY);
    co_await http::async_read(stream, buffer, parser, use_awaitable);
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Recorded before an answer is sent, so a test whose client has its response already finds
      // the request in requests().
      requests.push_back(record(parser.get()));
    }
    switch (now.kind) {
      case FakeReply::Kind::hold:
        co_await wait_forever();
        break;
      case FakeReply::Kind::answer: {
        http::response<http::string_body> response;
        response.version(11);
        response.result(static_cast<unsigned>(now.status));
        response.set(http::field::content_type, now.content_type);
        response.body() = now.body;
        response.keep_alive(false);
        // Must follow the body, as Content-Length is derived from it.
        response.prepare_payload();
        co_await http::async_write(stream, response, use_awaitable);
        break;
      }
      case FakeReply::Kind::endless: {
        std::string head = "HTTP/1.1 " + std::to_string(now.status) + " Status\r\nContent-Type: " + now.content_type +
                           "\r\nContent-Length: 1000000000000\r\n\r\n";
        co_await asio::async_write(stream, asio::buffer(head), use_awaitable);
        // Holds whole copies of the body, at least 65536 bytes in all: a 3-byte body is repeated
        // 21846 times, giving 65538. An empty body becomes "x", or the loop would never end.
        std::string chunk;
        while (chunk.size() < 64 * 1024) chunk += now.body.empty() ? std::string("x") : now.body;
        for (;;) co_await asio::async_write(stream, asio::buffer(chunk), use_awaitable);
      }
      // Returning is enough for close: serve then destroys the socket. A silent reply was handled
      // in serve and does not get here.
      case FakeReply::Kind::close:
      case FakeReply::Kind::silent:
        break;
    }
  }

  Tls tls;
  std::optional<TempDir> cert_dir;
  std::filesystem::path ca_file;
#if DASHBOARD_TEST_TLS
  asio::ssl::context ssl{asio::ssl::context::tls_server};
#endif
  asio::io_context io;  // destroyed before `ssl`: it owns the streams of open connections
  tcp::acceptor acceptor{io};
  unsigned short port = 0;
  std::thread thread;

  mutable std::mutex mutex;  // guards reply, requests and connections
  FakeReply reply;
  std::vector<RecordedRequest> requests;
  std::size_t connections = 0;
};

FakeApiServer::FakeApiServer(Tls tls) : state_(std::make_unique<State>(tls)) {}

bool FakeApiServer::tls_available() {
#if DASHBOARD_TEST_TLS
  return true;
#else
  return false;
#endif
}
// Defined here because unique_ptr needs the complete State to destroy it.
FakeApiServer::~FakeApiServer() = default;

std::string FakeApiServer::url(const std::string& path) const {
  return std::string(state_->tls == Tls::on ? "https" : "http") + "://127.0.0.1:" + std::to_string(state_->port) +
         path;
}

const std::filesystem::path& FakeApiServer::ca_file() const { return state_->ca_file; }

void FakeApiServer::set_reply(FakeReply reply) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->reply = std::move(reply);
}

std::vector<RecordedRequest> FakeApiServer::requests() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Copied while the lock is held, so the caller's list does not change as more requests arrive.
  return state_->requests;
}

// Includes connections that never sent a full request.
std::size_t FakeApiServer::connection_count() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->connections;
}

}  // namespace dashboard::testing
