// The text of the documents a school receives: HWP 5.x, HWPX, PDF and plain
// text, recognised by their content, never by their names. One entry reads a
// file whole and says what it is, its text, and whether that worked; a hostile
// or broken file is a result with a Korean reason, never an exception, a crash
// or a hang: every reader works within the limits below.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace dashboard::extract {

enum class Kind { hwp, hwpx, pdf, text, unknown };
enum class Status { ok, no_text, encrypted, unsupported, failed };

// "hwp", "hwpx", "pdf", "text", "unknown".
std::string_view kind_name(Kind kind);
// "ok", "no_text", "encrypted", "unsupported", "failed".
std::string_view status_name(Status status);

// What one file may cost. A real document stays far below each of them.
struct Limits {
  std::uint64_t max_input_bytes = 100ull << 20;      // the file itself
  std::size_t max_output_chars = 20'000'000;         // characters of text
  std::uint64_t max_expanded_bytes = 512ull << 20;   // inflated streams and unpacked entries, all together
  std::uint64_t max_held_bytes = 512ull << 20;       // memory held at once: the file and all that is made of it
  std::chrono::milliseconds max_time{30'000};        // wall time, the PDF reader's child included
  std::size_t max_xml_depth = 1'000;                 // nesting of an HWPX section's elements
  std::uint64_t pdf_worker_memory_bytes = 1ull << 30;  // address space of the PDF reader's child
};

struct Options {
  Limits limits;
  // The program that reads a PDF in a child process of its own
  // (papyrn-extract --pdf-worker); empty: papyrn-extract beside the running
  // executable.
  std::filesystem::path pdf_worker;
};

struct Result {
  Kind kind = Kind::unknown;
  Status status = Status::failed;
  std::string reason;  // Korean, for the user; empty when the status is ok
  // Valid UTF-8 in NFC, one line per paragraph, no run of blank lines, no
  // line end at the end. Set for ok and no_text (what little there is).
  std::string text;
};

// Reads the file at `path`. Never throws: whatever goes wrong (a missing
// file, a broken or hostile one, a limit reached) is a result with a reason.
Result extract_file(const std::filesystem::path& path, const Options& options = {});

// The same over bytes already in memory; `name` is the file's name, which only
// tells whether a file that is no document may be read as plain text (.txt).
Result extract_bytes(std::string_view bytes, std::string_view name, const Options& options = {});

// Removes the temporary folders in which a process of this user that has since
// ended (killed, or its machine switched off) was reading a PDF: the document's
// text stands in them before any filter. A running reading's folder stays.
// Never throws.
void remove_stale_work_dirs() noexcept;

}  // namespace dashboard::extract
