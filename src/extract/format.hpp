// What every reader of the module shares: the input it is given, the failure it
// throws, and its two entries. Each format is one file with a sniff, which looks
// at the bytes and says whether they are its kind, and a read, which turns them
// into raw text (one line per paragraph, not yet normalised). A reader throws
// Failure for anything it cannot read; extract_file turns that into a result.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "extract/budget.hpp"
#include "extract/extract.hpp"

namespace dashboard::extract {

struct Input {
  std::string_view bytes;           // the whole file
  std::string_view name;            // its name, UTF-8
  std::filesystem::path path;       // where it lies, when it lies on disk (empty for bytes alone)
  const Options* options = nullptr;
};

struct RawText {
  explicit RawText(Budget& budget) : hold(budget) {}
  std::string text;       // UTF-8, paragraphs separated by line feeds
  Hold hold;              // the text's memory; grow it with reserve_held
  std::size_t units = 1;  // pages of a PDF, sections of a word-processor document
};

// A reading that ends without text. `kind` overrides what the sniff said when
// the content turns out to be another kind (a compound file that is no HWP).
class Failure : public std::runtime_error {
 public:
  Failure(Status status, std::string reason, Kind kind = Kind::unknown, bool kind_known = false)
      : std::runtime_error(reason), status(status), reason(std::move(reason)), kind(kind), kind_known(kind_known) {}
  Status status;
  std::string reason;
  Kind kind;
  bool kind_known;
};

// The reasons more than one reader gives.
inline constexpr std::string_view REASON_CORRUPT = "파일이 손상되었습니다";
inline constexpr std::string_view REASON_ENCRYPTED = "암호가 걸린 문서입니다";

// "파일이 손상되었습니다 (<detail>)": the detail tells a maintainer where.
[[noreturn]] void fail_corrupt(std::string_view detail);

// A 덧말 (ruby text) as every reader writes it, so that the HWP and HWPX of one
// document agree: the base, then its note in parentheses when it has one, as
// "팀단위 훈련(전술훈련 30% + 현지훈련 20%)". The characters count against
// `budget` before they are copied into `out`, whose memory `hold` holds.
void append_ruby(std::string& out, Hold& hold, Budget& budget, std::string_view base, std::string_view note);

bool sniff_hwp(std::string_view head);
RawText read_hwp(const Input& input, Budget& budget);

bool sniff_hwpx(std::string_view head);
RawText read_hwpx(const Input& input, Budget& budget);

bool sniff_pdf(std::string_view head);
RawText read_pdf(const Input& input, Budget& budget);

// Plain text is recognised by its name (.txt) and by decoding cleanly: the read
// throws Failure with kind unknown when the bytes are no such text.
bool sniff_text(const Input& input);
RawText read_text(const Input& input, Budget& budget);

}  // namespace dashboard::extract
