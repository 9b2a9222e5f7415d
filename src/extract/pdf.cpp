// PDF: poppler reads it, never in this process. Poppler cannot be interrupted
// and may ask for any amount of memory, so a worker process (papyrn-extract
// --pdf-worker) reads the file within a memory cap and the time the budget has
// left, writes the pages' text to a file, and is killed, group and all, when
// the time is up. Every way the worker can end is a result with a reason.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "common/utf8.hpp"
#include "extract/format.hpp"
#include "extract/pdf_worker/protocol.hpp"
#include "platform/paths.hpp"
#include "platform/platform.hpp"
#include "platform/process.hpp"
#include "platform/temp_dir.hpp"

namespace dashboard::extract {
namespace {

namespace fs = std::filesystem;

constexpr bool WITH_PDF = DASHBOARD_WITH_PDF;
constexpr std::string_view WORKER_NAME = "papyrn-extract" DASHBOARD_EXECUTABLE_SUFFIX;
// The folder of one reading: the file handed to the worker and the text it writes.
constexpr std::string_view WORK_DIR_PREFIX = "papyrn-pdf-";

constexpr std::string_view REASON_NO_PDF = "PDF를 읽는 기능 없이 만든 프로그램이라 PDF를 읽을 수 없습니다";
constexpr std::string_view REASON_CUT =
    "파일이 손상되었거나 끝까지 저장되지 않았습니다 (PDF의 끝 표시 %%EOF가 없습니다)";
constexpr std::string_view REASON_LOCKED = "암호가 걸린 PDF입니다";

// A PDF ends with %%EOF; one still being written, or cut short, has none
// near its end. Poppler would repair such a file and give the pages it
// found, which a user would take for the whole document.
constexpr std::size_t EOF_MARK_WINDOW = 1024;

// Each character of text is at most four bytes of UTF-8.
constexpr std::size_t MAX_UTF8_BYTES = 4;

constexpr std::size_t MAX_LOG_BYTES = 4096;

void require_whole(std::string_view bytes) {
  std::size_t from = bytes.size() > EOF_MARK_WINDOW ? bytes.size() - EOF_MARK_WINDOW : 0;
  if (bytes.find("%%EOF", from) == std::string_view::npos) throw Failure(Status::failed, std::string(REASON_CUT));
}

fs::path worker_program(const Options& options) {
  return options.pdf_worker.empty() ? platform::app_base_dir() / WORKER_NAME : options.pdf_worker;
}

// The first `max_bytes` of the file; nothing when it cannot be read.
std::optional<std::string> read_head(const fs::path& path, std::uintmax_t size, std::size_t max_bytes) {
  std::string bytes(static_cast<std::size_t>(std::min<std::uintmax_t>(size, max_bytes)), '\0');
  std::ifstream in(path, std::ios::binary);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
  return bytes;
}

std::string memory_reason(const Limits& limits) {
  return "PDF를 읽는 데 메모리가 너무 많이 필요합니다 (" + std::to_string(limits.pdf_worker_memory_bytes >> 20) +
         "MB 한도 초과)";
}

[[noreturn]] void fail(std::string reason) { throw Failure(Status::failed, std::move(reason)); }

// The worker ended without text: the reason its exit code, or its log, gives.
[[noreturn]] void fail_for_exit(int exit_code, const platform::TempDir& dir, const Limits& limits) {
  switch (exit_code) {
    case pdf_worker::EXIT_LOCKED: throw Failure(Status::encrypted, std::string(REASON_LOCKED));
    case pdf_worker::EXIT_NOT_LOADABLE: fail_corrupt("PDF의 구조를 읽을 수 없습니다");
    case pdf_worker::EXIT_OUT_OF_MEMORY: fail(memory_reason(limits));
    case pdf_worker::EXIT_UNREADABLE: fail("PDF를 읽는 프로그램이 파일을 열지 못했습니다");
    case pdf_worker::EXIT_UNWRITABLE: fail("PDF를 읽는 프로그램이 읽은 글자를 임시 파일에 쓰지 못했습니다");
    case pdf_worker::EXIT_NO_LIMIT: fail("PDF를 읽는 프로그램의 메모리 한도를 정하지 못했습니다");
    case pdf_worker::EXIT_USAGE:
      fail("papyrn-extract가 PDF를 읽으라는 요청을 알아듣지 못했습니다 (판이 다른 프로그램일 수 있습니다)");
    default: break;
  }
  // Poppler's allocator says so on standard error, then aborts.
  fs::path log_file = dir / pdf_worker::LOG_NAME;
  std::error_code error;
  std::uintmax_t log_size = fs::file_size(log_file, error);
  std::optional<std::string> log = error ? std::nullopt : read_head(log_file, log_size, MAX_LOG_BYTES);
  if (log && log->find(pdf_worker::OUT_OF_MEMORY_MESSAGE) != std::string::npos) fail(memory_reason(limits));
  fail("PDF를 읽다가 프로그램이 비정상적으로 끝났습니다 (종료 코드 " + std::to_string(exit_code) + ")");
}

// The file the worker reads: the input's own when it lies on disk, else its
// bytes written into `dir`.
fs::path worker_input(const Input& input, const platform::TempDir& dir) {
  if (!input.path.empty()) return fs::absolute(input.path);
  fs::path copy = dir / "input.pdf";
  std::ofstream out(copy, std::ios::binary);
  out.write(input.bytes.data(), static_cast<std::streamsize>(input.bytes.size()));
  out.close();
  if (!out) fail("PDF를 읽으려고 임시 파일에 쓰지 못했습니다");
  return copy;
}

// Pages are separated by a character of their own, which ends a line.
void split_pages(RawText& raw) {
  for (char& c : raw.text) {
    if (c == pdf_worker::PAGE_SEPARATOR) {
      c = '\n';
      ++raw.units;
    }
  }
}

}  // namespace

bool sniff_pdf(std::string_view head) { return head.substr(0, 5) == "%PDF-"; }

RawText read_pdf(const Input& input, Budget& budget) {
  if constexpr (!WITH_PDF) throw Failure(Status::unsupported, std::string(REASON_NO_PDF));
  require_whole(input.bytes);
  budget.check_time();
  const Limits& limits = budget.limits();
  fs::path worker = worker_program(*input.options);
  std::error_code error;
  if (!fs::is_regular_file(worker, error)) {
    fail("PDF를 읽는 papyrn-extract가 프로그램 옆에 없습니다 (" + platform::path_to_utf8(worker) + ")");
  }

  platform::TempDir dir(WORK_DIR_PREFIX);
  fs::path output = dir / "text";
  pdf_worker::Call call{limits.pdf_worker_memory_bytes, platform::path_to_utf8(worker_input(input, dir)),
                        platform::path_to_utf8(output)};
  platform::CommandResult run;
  try {
    run = platform::run_program({platform::path_to_utf8(worker), pdf_worker::arguments(call)}, budget.time_left());
  } catch (const std::system_error& e) {
    fail("PDF를 읽는 papyrn-extract를 시작하지 못했습니다 (" + common::make_valid_utf8(e.what()) + ")");
  }
  if (run.timed_out) {
    // time_left() rounds down, so the worker's time ends up to a millisecond
    // before the budget's: let that pass for the budget to give its reason.
    std::this_thread::sleep_until(budget.deadline());
    budget.check_time();
  }
  if (run.exit_code != pdf_worker::EXIT_OK) fail_for_exit(run.exit_code, dir, limits);

  std::uintmax_t size = fs::file_size(output, error);
  if (error) fail("PDF를 읽는 프로그램이 글자를 남기지 않고 끝났습니다");
  // More bytes than four a character are more characters than the limit allows.
  if (limits.max_output_chars <= SIZE_MAX / MAX_UTF8_BYTES && size > limits.max_output_chars * MAX_UTF8_BYTES) {
    budget.add_output(limits.max_output_chars + 1);
  }
  RawText raw(budget);
  raw.hold.set(size);
  std::optional<std::string> text = read_head(output, size, SIZE_MAX);
  if (!text) fail("PDF를 읽는 프로그램이 남긴 글자를 읽지 못했습니다");
  budget.add_output(common::count_code_points(*text));
  raw.text = std::move(*text);
  split_pages(raw);
  return raw;
}

void remove_stale_work_dirs() noexcept { platform::remove_stale_temp_dirs({WORK_DIR_PREFIX}); }

}  // namespace dashboard::extract
