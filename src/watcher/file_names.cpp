// File name rules. Names are UTF-8; comparisons of fixed ASCII parts ignore
// letter case, as Windows does.
#include "watcher/file_names.hpp"

#include <array>

#include "common/regex.hpp"
#include "common/utf8.hpp"
#include "platform/paths.hpp"

namespace dashboard::watcher {
namespace {

constexpr std::size_t MAX_KEPT_EXTENSION_BYTES = 16;

// Shifts only A to Z by 32, so the bytes of a Korean UTF-8 name pass through unchanged.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Where the extension starts: the last dot that is not the first character.
std::size_t extension_start(std::string_view name) {
  // A leading dot starts no extension, so ".hwp" is all stem; a name without a dot gets an empty
  // extension at its end.
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name.size() : dot;
}

}  // namespace

bool is_ignored_name(std::string_view name) {
  if (name.empty() || name.front() == '.' || name.starts_with("~$")) return true;
  // The fixed names and the endings are both tested on the lowered copy, so "A.TMP" is ignored
  // like "a.tmp".
  std::string lower = ascii_lower(name);
  if (lower == "thumbs.db" || lower == "desktop.ini") return true;
  static constexpr std::array<std::string_view, 5> PARTIAL{".tmp", ".crdownload", ".part", ".partial", ".download"};
  for (std::string_view end : PARTIAL) {
    if (ends_with(lower, end)) return true;
  }
  return false;
}

std::string without_copy_number(std::string_view name) {
  static const common::Regex copy_number(R"( \(\d{1,3}\)$)");
  std::size_t ext = extension_start(name);
  std::string_view stem = name.substr(0, ext);
  common::RegexMatch m;
  // Only the end of the stem counts: "a (1).hwp" has the stem "a (1)", matched from index 1, which
  // gives "a.hwp". Four digits, as in "plan (2026).hwp", stay.
  if (!copy_number.search(stem, m)) return std::string(name);
  return std::string(stem.substr(0, m.begin())) + std::string(name.substr(ext));
}

std::string kept_copy_name(std::string_view name, std::string_view hash, int clash) {
  std::size_t ext = extension_start(name);
  // An "extension" this long is part of the name, not a file type.
  if (name.size() - ext > MAX_KEPT_EXTENSION_BYTES) ext = name.size();
  std::string tail = ".";
  tail += hash.substr(0, 12);
  if (clash > 0) {
    tail += '~';
    tail += std::to_string(clash + 1);
  }
  tail += name.substr(ext);
  std::string_view stem = name.substr(0, ext);
  const std::size_t room = platform::MAX_FILE_NAME_LENGTH - KEPT_NAME_RESERVE;
  std::string out = std::string(stem) + tail;
  if (platform::file_name_length(out) <= room) return out;
  // Whole characters off the stem's end until it fits; the hash keeps the
  // shortened names of two contents apart.
  std::u32string chars = common::to_u32(stem);
  while (!chars.empty()) {
    chars.pop_back();
    out = common::from_u32(chars) + tail;
    if (platform::file_name_length(out) <= room) break;
  }
  return out;
}

}  // namespace dashboard::watcher
