// Small documents made in the test, each showing one rule of a format: compound
// files with chosen streams (and the offsets needed to break them on purpose),
// HWP records and sections, raw deflate, and ZIP packages with chosen entries.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dashboard::testing {

// A version-3 compound file (512-byte sectors) holding `streams`, each named
// by its path ("BodyText/Section0"; storages are made as the paths need them).
// The mini-stream cutoff is 0, so every stream lies in regular sectors, whose
// numbers `first_sector` gives; the FAT starts at sector 0.
struct CompoundFileImage {
  std::string bytes;
  std::map<std::string, std::uint32_t> first_sector;
  std::uint32_t directory_sector = 0;
};
CompoundFileImage build_compound_file(const std::vector<std::pair<std::string, std::string>>& streams);

// Sets the FAT's entry for `sector` (what follows it in its chain).
void set_fat_entry(CompoundFileImage& image, std::uint32_t sector, std::uint32_t next);
// Writes a little-endian double word at byte `at`.
void put_u32(std::string& bytes, std::size_t at, std::uint32_t value);
// Byte offset of directory entry `index` (0 is the root).
std::size_t directory_entry_offset(const CompoundFileImage& image, std::uint32_t index);

// One HWP record; data of 0xFFF bytes or more gets the extended size.
std::string hwp_record(std::uint16_t tag, std::uint16_t level, std::string_view data);
// The header alone of a record whose data is `size` bytes.
std::string hwp_record_header(std::uint16_t tag, std::uint16_t level, std::uint32_t size);
// UTF-16LE of `text`, for PARA_TEXT data; control codes go in as char16_t.
std::string utf16le(std::u16string_view text);
// A paragraph at `level`: its header, and its text when there is any.
std::string hwp_paragraph(std::uint16_t level, std::u16string_view text);
// An inline or extended control of eight units, as PARA_TEXT holds it.
std::u16string hwp_control(char16_t code);
// A control's CTRL_HEADER at `level`: its id ("tdut"), stored as HWP stores
// it, the four letters' number in little-endian order, then `data`.
std::string hwp_control_header(std::uint16_t level, std::string_view id, std::string_view data = "");
// The CTRL_HEADER of a 덧말: the base and the note, each a length and UTF-16
// units, then its place, size, option, style and alignment.
std::string hwp_ruby_header(std::uint16_t level, std::u16string_view base, std::u16string_view note);

// HWP's FileHeader stream: the signature, version major.minor.3.0, `flags`.
std::string hwp_file_header(std::uint32_t flags, std::uint8_t major = 5, std::uint8_t minor = 0);

struct HwpFileSpec {
  std::vector<std::pair<std::string, std::string>> sections;  // name below the storage ("Section0") and its records
  std::uint32_t flags = 0;                                     // FileHeader flags; bit 0 compresses the sections
  std::uint8_t major = 5, minor = 0;
  std::string storage = "BodyText";                            // ViewText for a distribution document
};
std::string build_hwp_file(const HwpFileSpec& spec);

// Raw deflate (no header) of `data`.
std::string deflate_raw(std::string_view data);

// Content too large to hold in a test, described instead: `prefix`, then
// `piece` `times` over, then `suffix`.
struct RepeatedText {
  std::string prefix;
  std::string piece;
  std::size_t times = 0;
  std::string suffix;
};
// Its raw deflate, made without the whole in memory: a block of pieces is
// deflated once and repeated, each part flushed so that none refers back
// past its start. Hundreds of megabytes deflate to some hundred kilobytes.
std::string deflate_repeated(const RepeatedText& text);

// A ZIP archive of `entries` in order, written by hand so that they may be
// large: each deflated with deflate_repeated, except empty ones and a first
// entry named "mimetype", which are stored (the latter as HWPX wants).
std::string build_repeated_zip(const std::vector<std::pair<std::string, RepeatedText>>& entries);

// A ZIP archive of `entries` in order, each deflated, except a first entry
// named "mimetype", which is stored as the HWPX package wants.
std::string build_zip(const std::vector<std::pair<std::string, std::string>>& entries);

// An HWPX package: mimetype, content.hpf whose spine lists `spine` (hrefs),
// and the given section files; no content.hpf when `spine` is empty. The
// package's own entries (content.hpf, header.xml) are named with
// `separator` between folder and file, as some writers name them with `\`.
std::string build_hwpx(const std::vector<std::pair<std::string, std::string>>& sections,
                       const std::vector<std::string>& spine, char separator = '/');

// A section's XML around `body` (hp:p elements), with the 2011 namespaces.
std::string hwpx_section(std::string_view body);

}  // namespace dashboard::testing
