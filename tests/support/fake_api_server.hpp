// A hosted chat API stand-in on 127.0.0.1 for tests: plain HTTP, or HTTPS with a
// self-signed certificate made when it starts. It records every request as it
// arrived and answers each with the reply set at the time the connection came.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dashboard::testing {

struct RecordedRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
  std::string body;

  // The first value of a header (name compared without case); empty when absent.
  std::string header(const std::string& name) const;
  bool has_header(const std::string& name) const;
};

struct FakeReply {
  enum class Kind {
    answer,   // status, content type and body
    hold,     // read the request, then never answer
    silent,   // accept the connection, then neither read nor write (no TLS handshake)
    close,    // read the request, then close without an answer
    endless,  // status and headers, then `body` repeated without end
  };
  Kind kind = Kind::answer;
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
};

FakeReply json_reply(std::string body, int status = 200);

class FakeApiServer {
 public:
  enum class Tls { off, on };
  // Throws std::runtime_error for Tls::on where tls_available() is false.
  explicit FakeApiServer(Tls tls = Tls::off);
  // Whether this build's fake can serve HTTPS (it needs OpenSSL for its certificate).
  static bool tls_available();
  ~FakeApiServer();
  FakeApiServer(const FakeApiServer&) = delete;
  FakeApiServer& operator=(const FakeApiServer&) = delete;

  // "http://127.0.0.1:PORT" (or https) followed by `path`.
  std::string url(const std::string& path = "") const;
  // The PEM certificate to trust for the HTTPS server (empty for plain HTTP).
  const std::filesystem::path& ca_file() const;

  void set_reply(FakeReply reply);
  std::vector<RecordedRequest> requests() const;
  std::size_t connection_count() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace dashboard::testing
