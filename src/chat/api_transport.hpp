// One POST to a hosted chat API over libcurl: a connect time-out and an idle
// time-out per wait, certificates checked (system trust store unless a test
// names a CA file), and every reply body kept only up to a cap.
#pragma once

#include <cstddef>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

namespace dashboard::chat::detail {

// How much of the body of a non-2xx reply is kept; the rest is not read.
inline constexpr std::size_t MAX_ERROR_BODY_BYTES = 64 * 1024;
// How much of the body of a 2xx reply is kept; the rest is not read. Room for
// an answer of MAX_REPLY_CHARS characters even when the JSON writes each as a
// \u escape (12 bytes for a character beyond the basic plane), and the reply
// around it, so such an answer still parses and is then cut to its limit.
inline constexpr std::size_t MAX_REPLY_BODY_BYTES = 4 * 1024 * 1024;

struct ApiRequest {
  std::string url;                   // an http:// or https:// URL
  std::vector<std::string> headers;  // "Name: value" lines, sent in this order
  std::string body;
  double timeout_seconds = 120.0;    // for connecting and for each wait
  std::filesystem::path ca_file;     // empty: the system trust store
  std::stop_token stop;              // a stop requested here ends the transfer at once
};

struct ApiReply {
  long status = 0;
  std::string body;  // at most MAX_REPLY_BODY_BYTES, for a status outside 200-299 at most MAX_ERROR_BODY_BYTES
};

// POSTs the request and returns the status with the body, whatever the status.
// Throws BackendError "API 연결 실패: <reason>" when the URL is unusable or the
// connection cannot be made or the request cannot be sent, and BackendError
// "API 응답 ..." when the answer does not come in time or breaks off, and
// BackendStopped when a stop is requested. No text thrown holds a header value.
ApiReply post_api_request(const ApiRequest& request);

}  // namespace dashboard::chat::detail
