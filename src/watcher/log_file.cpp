// The log stream. Each thread's characters gather in a line of its own until
// its line end; only then, under one lock, is the whole line appended to the
// file and written to the console, so lines of several threads never mix. A
// line is appended whole or not at all (platform::append_file), and the file
// is rotated before the line that would take it past its limit.
#include "watcher/log_file.hpp"

#include <map>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>

#include "common/clock.hpp"
#include "common/utf8.hpp"
#include "platform/files.hpp"

namespace dashboard::watcher {
namespace {

namespace fs = std::filesystem;

class LogBuffer : public std::streambuf {
 public:
  LogBuffer(fs::path path, std::ostream* console) : path_(std::move(path)), console_(console) {}
  ~LogBuffer() override {
    // What a thread left without its line end still belongs to the log.
    std::lock_guard lock(mutex_);
    for (auto& [thread, line] : pending_) write_line(line);
  }
  LogBuffer(const LogBuffer&) = delete;
  LogBuffer& operator=(const LogBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
  }

  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::lock_guard lock(mutex_);
    std::string& line = pending_[std::this_thread::get_id()];
    for (std::streamsize i = 0; i < n; ++i) {
      if (s[i] == '\n') {
        write_line(line);
        line.clear();
      } else {
        line += s[i];
      }
    }
    if (line.empty()) pending_.erase(std::this_thread::get_id());
    return n;
  }

 private:
  // REQUIRES: mutex_ held.
  void write_line(const std::string& line) {
    if (console_) *console_ << line << std::endl;
    try {
      append_to_file(common::local_time_text("%Y-%m-%d %H:%M:%S") + "  " + line + "\n");
      failing_ = false;
    } catch (const std::exception& e) {
      // Said once on the console until a line gets through again.
      if (console_ && !failing_) {
        *console_ << "로그 파일에 쓰지 못했습니다: " << common::printable_text(e.what()) << std::endl;
      }
      failing_ = true;
    }
  }

  void append_to_file(const std::string& entry) {
    const std::string data = platform::with_native_line_ends(entry);
    std::error_code ec;
    fs::create_directories(path_.parent_path(), ec);
    const std::uintmax_t size = fs::file_size(path_, ec);
    if (!ec && size > 0 && size + data.size() > LOG_FILE_LIMIT) rotate();
    platform::append_file(path_, data);
  }

  // The older file goes first, so the rename never depends on whether the
  // system replaces a target. A file that cannot be renamed (another program
  // holds it) is emptied instead: the limit holds either way.
  void rotate() {
    fs::path older = path_;
    older += ".1";
    std::error_code ec;
    fs::remove(older, ec);
    fs::rename(path_, older, ec);
    if (ec) platform::truncate_file(path_, 0);
  }

  const fs::path path_;
  std::ostream* const console_;
  std::mutex mutex_;                                  // guards everything below and both outputs
  std::map<std::thread::id, std::string> pending_;    // each thread's line so far
  bool failing_ = false;                              // the last line did not reach the file
};

class LogStream : public std::ostream {
 public:
  LogStream(fs::path path, std::ostream* console) : std::ostream(nullptr), buffer_(std::move(path), console) {
    rdbuf(&buffer_);
  }

 private:
  LogBuffer buffer_;
};

}  // namespace

fs::path log_file_path(const fs::path& state_dir) { return state_dir / "papyrn.log"; }

std::unique_ptr<std::ostream> open_log_stream(const fs::path& state_dir, std::ostream* console) {
  return std::make_unique<LogStream>(log_file_path(state_dir), console);
}

}  // namespace dashboard::watcher
