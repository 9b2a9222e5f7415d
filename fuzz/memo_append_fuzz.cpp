// A memo appended to the memo file while the disk is nearly full. Input: two
// bytes give the room left for the file (0 to 65535 bytes beyond its size, a
// write limit standing in for a full disk), the rest is the memo text, with an
// optional group key after a unit separator (0x1f). Whatever the room, the
// append either lands whole (the file reads back with one more memo, the new
// one equal to what was given) or fails and leaves the file byte for byte as it
// was, so no half row can swallow the next memo.
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "fuzz_support.hpp"
#include "platform/files.hpp"
#include "store/annotations.hpp"

namespace {

using namespace dashboard;

// The file is laid anew once it has grown past this.
constexpr std::size_t RESET_SIZE = 1 << 20;

const common::Settings& settings() {
  static const common::Settings s = common::Settings::in_directory(fuzz::ScratchDir::path() / "state");
  return s;
}

// Sets the write limit for as long as it lives; SIGXFSZ is ignored so that
// crossing it is a failed write, as a full disk is, not the end of the process.
class WriteLimit {
 public:
  explicit WriteLimit(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~WriteLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
  WriteLimit(const WriteLimit&) = delete;
  WriteLimit& operator=(const WriteLimit&) = delete;

 private:
  rlimit saved_{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto& path = settings().FEEDBACK_CSV_PATH;
  std::string before = platform::read_file(path).value_or("");
  if (before.empty() || before.size() > RESET_SIZE) {
    platform::create_parent_dirs(path);
    platform::replace_file(path, "\xEF\xBB\xBFtimestamp,doc_key,text\r\n2026-09-05T10:00:00,K,\"첫, 메모\"\r\n", false);
    before = platform::read_file(path).value();
  }
  const std::size_t memos_before = store::read_feedback(settings()).size();
  std::size_t room = static_cast<std::size_t>(data[0]) << 8 | data[1];
  std::string_view rest = fuzz::as_text(data + 2, size - 2);
  std::size_t separator = rest.find('\x1f');
  std::string text(rest.substr(0, separator));
  std::string key(separator == std::string_view::npos ? std::string_view() : rest.substr(separator + 1));

  bool appended = true;
  {
    WriteLimit limit(before.size() + room);
    try {
      store::append_feedback(settings(), text, key);
    } catch (const std::runtime_error&) {
      appended = false;
    }
  }
  if (!appended) {
    fuzz::check(platform::read_file(path).value_or("") == before, "a failed append changed the memo file", text);
    return 0;
  }
  auto memos = store::read_feedback(settings());
  fuzz::check(memos.size() == memos_before + 1, "an append did not add exactly one memo", text);
  fuzz::check(memos.back().size() == 3 && memos.back()[1].second == key && memos.back()[2].second == text,
              "the appended memo does not read back as given", text);
  return 0;
}
