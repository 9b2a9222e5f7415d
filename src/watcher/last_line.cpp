// The last line, under a lock of its own: the log writes it from whichever
// thread said it while the program's main thread may read it.
#include "watcher/last_line.hpp"

#include <mutex>
#include <streambuf>

namespace dashboard::watcher {

class LastLine::Buffer : public std::streambuf {
 public:
  std::string text() const {
    std::lock_guard lock(mutex_);
    return last_;
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
  }

  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::lock_guard lock(mutex_);
    for (std::streamsize i = 0; i < n; ++i) {
      if (s[i] == '\n') {
        if (!current_.empty() && current_.back() == '\r') current_.pop_back();
        last_ = std::move(current_);
        current_.clear();
      } else if (current_.size() < MOST_BYTES) {
        current_ += s[i];
      }
    }
    return n;
  }

 private:
  mutable std::mutex mutex_;  // guards current_ and last_
  std::string current_;
  std::string last_;
};

LastLine::LastLine() : std::ostream(nullptr), buffer_(std::make_unique<Buffer>()) { rdbuf(buffer_.get()); }

LastLine::~LastLine() = default;

std::string LastLine::text() const { return buffer_->text(); }

}  // namespace dashboard::watcher
