// What the PDF reader and its worker process agree on: the worker's command
// line, where it writes, and what its exit code says. The worker reads one PDF
// and writes the text of its pages, UTF-8, one form feed between two pages, to
// the output file; any exit code not listed here is a crash.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dashboard::extract::pdf_worker {

// papyrn-extract --pdf-worker MEMORY_BYTES INPUT OUTPUT
inline constexpr std::string_view OPTION = "--pdf-worker";

inline constexpr char PAGE_SEPARATOR = '\f';

// The worker's standard error goes to this file beside the output: what
// poppler's allocator prints there before it aborts tells a memory shortage
// from a crash.
inline constexpr char LOG_NAME[] = "worker.log";
inline constexpr std::string_view OUT_OF_MEMORY_MESSAGE = "Out of memory";

enum Exit : int {
  EXIT_OK = 0,
  EXIT_USAGE = 2,
  EXIT_LOCKED = 20,         // the PDF asks for a password to be opened
  EXIT_NOT_LOADABLE = 21,   // poppler cannot load it as a PDF
  EXIT_OUT_OF_MEMORY = 22,  // an allocation failed below the memory limit
  EXIT_UNREADABLE = 23,     // the input file cannot be read
  EXIT_UNWRITABLE = 24,     // the output file cannot be written
  EXIT_NO_LIMIT = 25,       // the system refused the memory limit
};

struct Call {
  std::uint64_t memory_bytes = 0;
  std::string input;   // UTF-8 paths
  std::string output;
};

// The arguments after the program's name.
inline std::vector<std::string> arguments(const Call& call) {
  return {std::string(OPTION), std::to_string(call.memory_bytes), call.input, call.output};
}

// The call that `args` (the arguments after the program's name) make, or
// nothing when they are no such call.
inline std::optional<Call> parse(const std::vector<std::string>& args) {
  if (args.size() != 4 || args[0] != OPTION || args[2].empty() || args[3].empty()) return std::nullopt;
  Call call;
  const std::string& number = args[1];
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), call.memory_bytes);
  if (error != std::errc() || end != number.data() + number.size() || call.memory_bytes == 0) return std::nullopt;
  call.input = args[2];
  call.output = args[3];
  return call;
}

}  // namespace dashboard::extract::pdf_worker
