// libcurl transport of the hosted-API backend. Every call owns its easy handle,
// header list and buffers, so calls running at once share nothing; the one
// process-wide step, curl_global_init, runs once before the first call.
#include "chat/api_transport.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "chat/backends.hpp"
#include "chat/proxy_choice.hpp"
#include "platform/paths.hpp"
#include "platform/system_proxy.hpp"

namespace dashboard::chat::detail {
namespace {

using Clock = std::chrono::steady_clock;

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlText {
  char* text = nullptr;
  ~CurlText() { curl_free(text); }
};

const std::string CONNECT_FAILED = "API 연결 실패: ";

void init_curl_once() {
  static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!ok) throw BackendError(CONNECT_FAILED + "libcurl을 초기화하지 못했습니다");
}

std::string seconds_text(double seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", seconds);
  return buf;
}

// The same parse libcurl applies, plus: only http and https, and a host.
bool is_usable_url(const std::string& url) {
  if (url.find('\0') != std::string::npos) return false;
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  CurlText scheme, host;
  if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme.text, 0) != CURLUE_OK) return false;
  if (curl_url_get(parsed.get(), CURLUPART_HOST, &host.text, 0) != CURLUE_OK) return false;
  std::string s = scheme.text;
  return (s == "http" || s == "https") && host.text[0] != '\0';
}

struct Transfer {
  CURL* handle = nullptr;
  std::string body;
  long status = 0;
  bool body_cut = false;
  Clock::duration idle_limit{};
  Clock::time_point last_activity = Clock::now();
  curl_off_t last_up = 0;
  curl_off_t last_down = 0;
  bool idle_timeout = false;
};

bool is_success(long status) { return status >= 200 && status < 300; }

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t len = size * count;
  if (t->status == 0) curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &t->status);
  // Enough of an error body for the message, or more of an answer than any
  // answer needs: the rest is not read.
  std::size_t room = (is_success(t->status) ? MAX_REPLY_BODY_BYTES : MAX_ERROR_BODY_BYTES) - t->body.size();
  if (len >= room) {
    t->body.append(data, room);
    t->body_cut = true;
    return 0;
  }
  t->body.append(data, len);
  return len;
}

// libcurl calls this at least about once a second, also while nothing moves.
int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
  auto* t = static_cast<Transfer*>(user);
  Clock::time_point now = Clock::now();
  if (down != t->last_down || up != t->last_up) {
    t->last_down = down;
    t->last_up = up;
    t->last_activity = now;
  }
  if (now - t->last_activity > t->idle_limit) {
    t->idle_timeout = true;
    return 1;
  }
  return 0;
}

template <typename T>
void set(CURL* handle, CURLoption option, T value) {
  if (curl_easy_setopt(handle, option, value) != CURLE_OK) {
    throw BackendError(CONNECT_FAILED + "HTTP 클라이언트를 설정하지 못했습니다");
  }
}

// Runs the transfer on a multi handle of its own, so that a stop requested from
// another thread wakes the wait at once instead of at the next progress call.
// Returns the transfer's result; throws BackendStopped when it was stopped.
CURLcode perform(CURL* h, std::stop_token stop) {
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!multi || curl_multi_add_handle(multi.get(), h) != CURLM_OK) {
    throw BackendError(CONNECT_FAILED + "HTTP 클라이언트를 만들지 못했습니다");
  }
  struct Detach {
    CURLM* multi;
    CURL* handle;
    ~Detach() { curl_multi_remove_handle(multi, handle); }
  } detach{multi.get(), h};
  std::stop_callback wake(stop, [m = multi.get()] { curl_multi_wakeup(m); });
  for (int running = 1;;) {
    if (stop.stop_requested()) throw BackendStopped();
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
    if (running == 0) break;
    if (curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) break;
  }
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) return msg->data.result;
  }
  return CURLE_FAILED_INIT;
}

}  // namespace

ApiReply post_api_request(const ApiRequest& request) {
  if (!is_usable_url(request.url)) {
    throw BackendError(CONNECT_FAILED + "API 주소가 사용할 수 있는 HTTP 또는 HTTPS URL이 아닙니다");
  }
  init_curl_once();
  std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) throw BackendError(CONNECT_FAILED + "HTTP 클라이언트를 만들지 못했습니다");
  CURL* h = handle.get();

  std::unique_ptr<curl_slist, SlistDeleter> headers;
  auto add_header = [&](const std::string& line) {
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (grown == nullptr) throw BackendError(CONNECT_FAILED + "요청 헤더를 만들지 못했습니다");
    (void)headers.release();
    headers.reset(grown);
  };
  for (const std::string& line : request.headers) add_header(line);
  // Without this libcurl waits for a "100 Continue" before sending a large body.
  add_header("Expect:");

  double timeout_ms = std::clamp(request.timeout_seconds * 1000.0, 1.0, 1e9);
  if (std::isnan(timeout_ms)) timeout_ms = 1.0;
  Transfer transfer;
  transfer.handle = h;
  transfer.idle_limit = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(timeout_ms));
  char error_text[CURL_ERROR_SIZE] = {};

  set(h, CURLOPT_URL, request.url.c_str());
  set(h, CURLOPT_PROTOCOLS_STR, "http,https");
  set(h, CURLOPT_NOSIGNAL, 1L);
  set(h, CURLOPT_POST, 1L);
  set(h, CURLOPT_POSTFIELDS, request.body.data());
  set(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  set(h, CURLOPT_HTTPHEADER, headers.get());
  set(h, CURLOPT_WRITEFUNCTION, &on_body);
  set(h, CURLOPT_WRITEDATA, &transfer);
  set(h, CURLOPT_NOPROGRESS, 0L);
  set(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
  set(h, CURLOPT_XFERINFODATA, &transfer);
  set(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::ceil(timeout_ms)));
  set(h, CURLOPT_ERRORBUFFER, error_text);
  set(h, CURLOPT_SSL_VERIFYPEER, 1L);
  set(h, CURLOPT_SSL_VERIFYHOST, 2L);
  // Schannel fails closed when it cannot reach the revocation servers, which
  // a school's filtering proxy often keeps it from; a certificate that is
  // known to be revoked is still refused. Other TLS backends ignore this.
  set(h, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
  if (!proxy_set_in_environment()) {
    if (std::optional<platform::SystemProxy> system = platform::system_proxy()) {
      if (auto choice = proxy_from_system(*system, request.url.starts_with("https:"))) {
        set(h, CURLOPT_PROXY, choice->proxy.c_str());
        set(h, CURLOPT_NOPROXY, choice->no_proxy.c_str());
      }
    }
  }
  // libcurl takes file names as UTF-8 text on every system.
  const std::string ca_file = platform::path_to_utf8(request.ca_file);
  if (!ca_file.empty()) {
    set(h, CURLOPT_CAINFO, ca_file.c_str());
    set(h, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  }

  CURLcode result = perform(h, request.stop);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (result == CURLE_OK || (transfer.body_cut && result == CURLE_WRITE_ERROR)) {
    return ApiReply{status, std::move(transfer.body)};
  }
  // An error status that breaks off still says what went wrong; its start will do.
  if (status != 0 && !is_success(status)) return ApiReply{status, std::move(transfer.body)};

  long header_bytes = 0;
  curl_off_t uploaded = 0;
  curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &header_bytes);
  curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &uploaded);
  bool request_sent = header_bytes > 0 && uploaded >= static_cast<curl_off_t>(request.body.size());
  std::string seconds = seconds_text(request.timeout_seconds);
  if (transfer.idle_timeout) {
    if (request_sent) throw BackendError("API 응답 대기 시간 초과: " + seconds + "초 동안 응답이 없었습니다");
    throw BackendError(CONNECT_FAILED + seconds + "초 안에 요청을 보내지 못했습니다");
  }
  std::string reason = error_text[0] != '\0' ? std::string(error_text) : std::string(curl_easy_strerror(result));
  if (request_sent) throw BackendError("API 응답 수신 실패: " + reason);
  throw BackendError(CONNECT_FAILED + reason);
}

}  // namespace dashboard::chat::detail
