// The dispatcher: reads the file within its size limit, asks each format's
// sniff in turn, lets that reader read, and makes a result of whatever comes
// back: normalised text (ok, or no_text when it holds almost no letters), or
// the reason of a failure. Nothing a reader throws gets past this file.
#include "extract/extract.hpp"

#include <array>
#include <new>
#include <system_error>

#include "common/utf8.hpp"
#include "extract/format.hpp"
#include "extract/normalize.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"

namespace dashboard::extract {
namespace {

constexpr std::string_view REASON_EMPTY = "빈 파일입니다 (0바이트)";
constexpr std::string_view REASON_UNKNOWN = "지원하지 않는 형식의 파일입니다";
constexpr std::string_view REASON_NOT_A_DOCUMENT =
    "한글이나 PDF 문서로 읽을 수 없는 내용입니다 (손상되었거나 DRM으로 보호된 파일일 수 있습니다)";
constexpr std::string_view REASON_NO_LETTERS = "문서에 글자가 없습니다 (그림만 있는 문서일 수 있습니다)";
constexpr std::string_view REASON_NO_TEXT_LAYER =
    "PDF에 글자 정보가 없습니다 (스캔했거나 글자를 그림으로 그린 PDF라 글자를 읽으려면 문자 인식이 필요합니다)";
constexpr std::string_view REASON_OUT_OF_MEMORY = "메모리가 부족해 문서를 읽지 못했습니다";

// A PDF counts as having a text layer with this many letters per page on
// average; Korean drawn as outlines leaves a handful of stray signs at most.
constexpr std::size_t PDF_LETTERS_PER_PAGE = 20;

struct Format {
  Kind kind;
  bool (*sniff)(std::string_view head);
  RawText (*read)(const Input& input, Budget& budget);
};

constexpr std::array<Format, 3> BINARY_FORMATS{{
    {Kind::hwp, sniff_hwp, read_hwp},
    {Kind::hwpx, sniff_hwpx, read_hwpx},
    {Kind::pdf, sniff_pdf, read_pdf},
}};

Result failed(Kind kind, Status status, std::string_view reason) {
  return Result{kind, status, std::string(reason), {}};
}

bool has_document_extension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext;
  for (char c : name.substr(dot + 1)) ext += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return ext == "hwp" || ext == "hwpx" || ext == "pdf";
}

Result unknown_kind(std::string_view name) {
  return failed(Kind::unknown, Status::unsupported,
                has_document_extension(name) ? REASON_NOT_A_DOCUMENT : REASON_UNKNOWN);
}

Result finished(Kind kind, RawText raw) {
  normalize_held(raw.text, raw.hold);
  Result result{kind, Status::ok, {}, std::move(raw.text)};
  std::size_t needed = kind == Kind::pdf ? PDF_LETTERS_PER_PAGE * std::max<std::size_t>(raw.units, 1) : 1;
  bool no_text = count_letters(result.text, needed) < needed;
  if (no_text) {
    result.status = Status::no_text;
    result.reason = kind == Kind::pdf ? REASON_NO_TEXT_LAYER : REASON_NO_LETTERS;
  }
  return result;
}

Result read_with(Kind kind, RawText (*read)(const Input&, Budget&), const Input& input, Budget& budget) {
  try {
    Hold file(budget, input.bytes.size());
    return finished(kind, read(input, budget));
  } catch (const Failure& failure) {
    if (failure.kind_known && failure.kind == Kind::unknown) return unknown_kind(input.name);
    return failed(failure.kind_known ? failure.kind : kind, failure.status, failure.reason);
  } catch (const std::bad_alloc&) {
    return failed(kind, Status::failed, REASON_OUT_OF_MEMORY);
  } catch (const std::exception& e) {
    return failed(kind, Status::failed, std::string(REASON_CORRUPT) + " (" + common::make_valid_utf8(e.what()) + ")");
  }
}

Result extract_input(const Input& input) {
  const Limits& limits = input.options->limits;
  if (input.bytes.empty()) return failed(Kind::unknown, Status::failed, REASON_EMPTY);
  if (input.bytes.size() > limits.max_input_bytes) {
    return failed(Kind::unknown, Status::failed,
                  "파일이 너무 큽니다 (" + std::to_string(limits.max_input_bytes >> 20) + "MB 초과)");
  }
  Budget budget(limits);
  for (const Format& format : BINARY_FORMATS) {
    if (format.sniff(input.bytes)) return read_with(format.kind, format.read, input, budget);
  }
  if (sniff_text(input)) return read_with(Kind::text, read_text, input, budget);
  return unknown_kind(input.name);
}

}  // namespace

std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::hwp: return "hwp";
    case Kind::hwpx: return "hwpx";
    case Kind::pdf: return "pdf";
    case Kind::text: return "text";
    case Kind::unknown: break;
  }
  return "unknown";
}

std::string_view status_name(Status status) {
  switch (status) {
    case Status::ok: return "ok";
    case Status::no_text: return "no_text";
    case Status::encrypted: return "encrypted";
    case Status::unsupported: return "unsupported";
    case Status::failed: break;
  }
  return "failed";
}

void fail_corrupt(std::string_view detail) {
  throw Failure(Status::failed, std::string(REASON_CORRUPT) + " (" + std::string(detail) + ")");
}

void append_ruby(std::string& out, Hold& hold, Budget& budget, std::string_view base, std::string_view note) {
  const bool noted = !note.empty();
  budget.add_output(common::count_code_points(base) + (noted ? common::count_code_points(note) + 2 : 0));
  reserve_held(out, out.size() + base.size() + (noted ? note.size() + 2 : 0), hold);
  out += base;
  if (!noted) return;
  out += '(';
  out += note;
  out += ')';
}

Result extract_bytes(std::string_view bytes, std::string_view name, const Options& options) {
  try {
    return extract_input(Input{bytes, name, {}, &options});
  } catch (const std::bad_alloc&) {
    return failed(Kind::unknown, Status::failed, REASON_OUT_OF_MEMORY);
  }
}

Result extract_file(const std::filesystem::path& path, const Options& options) {
  std::string name = platform::path_to_utf8(path.filename());
  try {
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    if (error) {
      bool missing = error == std::errc::no_such_file_or_directory;
      return failed(Kind::unknown, Status::failed, missing ? "파일이 없습니다" : "파일을 읽을 수 없습니다");
    }
    if (size > options.limits.max_input_bytes) {
      return failed(Kind::unknown, Status::failed,
                    "파일이 너무 큽니다 (" + std::to_string(options.limits.max_input_bytes >> 20) + "MB 초과)");
    }
    std::optional<std::string> bytes = platform::read_file(path);
    if (!bytes) return failed(Kind::unknown, Status::failed, "파일이 없습니다");
    return extract_input(Input{*bytes, name, path, &options});
  } catch (const std::bad_alloc&) {
    return failed(Kind::unknown, Status::failed, REASON_OUT_OF_MEMORY);
  } catch (const std::exception&) {
    return failed(Kind::unknown, Status::failed, "파일을 읽을 수 없습니다");
  }
}

}  // namespace dashboard::extract
