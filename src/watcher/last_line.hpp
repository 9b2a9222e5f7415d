// A stream that keeps only the last whole line written to it: what a program
// without a console shows in a message box when the watcher refuses to start,
// the same line the log file got.
#pragma once

#include <memory>
#include <ostream>
#include <string>

namespace dashboard::watcher {

class LastLine : public std::ostream {
 public:
  LastLine();
  ~LastLine() override;
  LastLine(const LastLine&) = delete;
  LastLine& operator=(const LastLine&) = delete;

  // The last line that ended, without its line end; empty before the first.
  // Safe to call while another thread writes.
  std::string text() const;

  // Lines longer than this keep their beginning only.
  static constexpr std::size_t MOST_BYTES = 64 * 1024;

 private:
  class Buffer;
  std::unique_ptr<Buffer> buffer_;
};

}  // namespace dashboard::watcher
