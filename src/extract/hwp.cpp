// HWP 5.x: a compound file whose FileHeader says what the document is
// (version, compression, password, distribution, DRM) and whose sections,
// BodyText/Section0..N (ViewText/ for a distribution document), hold the
// records. Every PARA_HEADER starts a line; its PARA_TEXT fills it. A
// control's own text (table cells, text boxes, notes, headers and footers)
// is stored as paragraphs nested after its paragraph's records, so reading
// the records in order gives each paragraph's text, then what it holds. A
// 덧말's text, in its control's header, goes where the control stood.
#include <algorithm>
#include <charconv>

#include "extract/compound_file.hpp"
#include "extract/format.hpp"
#include "extract/hwp_distribution.hpp"
#include "extract/hwp_record_stream.hpp"
#include "extract/hwp_records.hpp"
#include "extract/hwp_ruby.hpp"

namespace dashboard::extract {
namespace {

constexpr std::string_view HWP_SIGNATURE = "HWP Document File";
// Hangul 97 (3.0) and older begin with this text, followed by their version.
constexpr std::string_view OLD_HWP_SIGNATURE = "HWP Document File V";

constexpr std::uint32_t FLAG_COMPRESSED = 1u << 0;
constexpr std::uint32_t FLAG_PASSWORD = 1u << 1;
constexpr std::uint32_t FLAG_DISTRIBUTION = 1u << 2;
constexpr std::uint32_t FLAG_DRM = 1u << 4;
constexpr std::uint32_t FLAG_CERTIFICATE_ENCRYPTION = 1u << 8;
constexpr std::uint32_t FLAG_CERTIFICATE_DRM = 1u << 10;

struct FileHeader {
  unsigned major = 0, minor = 0;
  std::uint32_t flags = 0;
};

FileHeader read_file_header(const CompoundFile& file) {
  std::optional<std::uint32_t> entry = file.find("FileHeader");
  if (!entry || !file.entry(*entry).is_stream) {
    // Another program's compound file (a Word .doc, say).
    throw Failure(Status::unsupported, "", Kind::unknown, true);
  }
  std::string bytes = file.read(*entry);
  if (bytes.size() < 40 || std::string_view(bytes).substr(0, HWP_SIGNATURE.size()) != HWP_SIGNATURE) {
    throw Failure(Status::unsupported, "", Kind::unknown, true);
  }
  auto byte = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])); };
  FileHeader header;
  header.major = byte(35);
  header.minor = byte(34);
  header.flags = byte(36) | byte(37) << 8 | byte(38) << 16 | byte(39) << 24;
  return header;
}

// The section streams below `storage`, in the order of their numbers.
std::vector<std::uint32_t> sections(const CompoundFile& file, std::string_view storage) {
  std::optional<std::uint32_t> dir = file.find(storage);
  if (!dir || !file.entry(*dir).is_storage) fail_corrupt(std::string(storage) + " 저장소가 없습니다");
  std::vector<std::pair<unsigned long, std::uint32_t>> numbered;
  for (std::uint32_t child : file.children(*dir)) {
    const CompoundEntry& e = file.entry(child);
    std::string_view name = e.name;
    if (!e.is_stream || name.size() <= 7 || name.substr(0, 7) != "Section") continue;
    unsigned long n = 0;
    auto [end, error] = std::from_chars(name.data() + 7, name.data() + name.size(), n);
    if (error == std::errc() && end == name.data() + name.size()) numbered.emplace_back(n, child);
  }
  if (numbered.empty()) fail_corrupt(std::string(storage) + "에 구역이 없습니다");
  std::sort(numbered.begin(), numbered.end());
  std::vector<std::uint32_t> out;
  for (const auto& [n, child] : numbered) out.push_back(child);
  return out;
}

// A section's stream as the reader takes its records: decrypted when the
// document is a distribution document, still compressed when it is. `hold`
// holds the bytes returned.
std::string section_stream(const CompoundFile& file, std::uint32_t section, bool distribution, Hold& hold) {
  // A size past the file is corrupt, which the read says.
  hold.set(std::min<std::uint64_t>(file.entry(section).size, file.size()));
  std::string stream = file.read(section);
  if (!distribution) return stream;
  Hold decrypted_hold(hold.budget(), stream.size());
  std::string decrypted = decrypt_distribution_section(stream);
  replace_held(stream, hold, std::move(decrypted), decrypted_hold);
  return stream;
}

void append_section_text(RawText& raw, RecordStream& records, Budget& budget) {
  const std::size_t from = raw.text.size();
  HwpRubyTexts rubies(budget);
  HwpRecordHeader record;
  std::size_t count = 0;
  while (records.next(record)) {
    if (record.tag == HWPTAG_PARA_HEADER) {
      reserve_held(raw.text, raw.text.size() + 1, raw.hold);
      raw.text += '\n';
      rubies.paragraph(record.level);
    } else if (record.tag == HWPTAG_PARA_TEXT) {
      ParagraphText paragraph;
      for (std::string_view piece = records.data_piece(); !piece.empty(); piece = records.data_piece()) {
        reserve_held(raw.text, raw.text.size() + ParagraphText::room(piece.size()), raw.hold);
        budget.add_output(paragraph.append(raw.text, piece));
      }
      reserve_held(raw.text, raw.text.size() + ParagraphText::room(0), raw.hold);
      budget.add_output(paragraph.finish(raw.text));
      rubies.text(record.level, paragraph.marks());
    } else if (record.tag == HWPTAG_CTRL_HEADER) {
      rubies.control(record.level, records);
    }
    if (++count % 4096 == 0) budget.check_time();
  }
  rubies.place(raw.text, from, raw.hold);
}

}  // namespace

bool sniff_hwp(std::string_view head) {
  return head.substr(0, COMPOUND_FILE_MAGIC.size()) == COMPOUND_FILE_MAGIC ||
         head.substr(0, OLD_HWP_SIGNATURE.size()) == OLD_HWP_SIGNATURE;
}

RawText read_hwp(const Input& input, Budget& budget) {
  if (input.bytes.substr(0, OLD_HWP_SIGNATURE.size()) == OLD_HWP_SIGNATURE) {
    throw Failure(Status::unsupported, "한글 3.0 문서는 읽을 수 없습니다 (한글 97 이전 형식)");
  }
  CompoundFile file(input.bytes, budget);
  FileHeader header = read_file_header(file);
  if (header.major != 5) {
    throw Failure(Status::unsupported, "지원하지 않는 한글 문서 버전입니다 (" + std::to_string(header.major) + "." +
                                           std::to_string(header.minor) + ")");
  }
  if (header.flags & FLAG_PASSWORD) throw Failure(Status::encrypted, std::string(REASON_ENCRYPTED));
  if (header.flags & (FLAG_DRM | FLAG_CERTIFICATE_ENCRYPTION | FLAG_CERTIFICATE_DRM)) {
    throw Failure(Status::encrypted, "DRM으로 보호된 문서입니다");
  }
  const bool distribution = (header.flags & FLAG_DISTRIBUTION) != 0;
  const bool compressed = (header.flags & FLAG_COMPRESSED) != 0;
  // A distribution document's BodyText holds only a notice that the document
  // needs a newer viewer; its text is in ViewText.
  const std::string_view storage = distribution ? "ViewText" : "BodyText";
  RawText raw(budget);
  raw.units = 0;
  for (std::uint32_t section : sections(file, storage)) {
    std::string name = std::string(storage) + "/" + file.entry(section).name;
    Hold hold(budget);
    std::string stream = section_stream(file, section, distribution, hold);
    RecordStream records(stream, compressed, budget, name);
    append_section_text(raw, records, budget);
    ++raw.units;
    budget.check_time();
  }
  return raw;
}

}  // namespace dashboard::extract
