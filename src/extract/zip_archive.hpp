// A ZIP archive over bytes in memory, through libzip, for the HWPX reader: the
// names it holds and the content of one entry, unpacked a chunk at a time and
// counted against the reading's budget, so an entry that claims one size and
// expands to another (a zip bomb) stops at the budget. What libzip builds of
// the central directory, and every entry read, is held against the budget.
// An entry is named as the package names it, with `/` between folders, even
// where the writer put `\`; names are keys into the package, never paths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "extract/budget.hpp"

struct zip;

namespace dashboard::extract {

// `name` with each `\` read as `/`: some writers separate folders with the
// former, which ZIP leaves to the latter.
std::string package_name(std::string_view name);

class ZipArchive {
 public:
  // Nothing when the bytes are no ZIP archive libzip can open. Throws Failure
  // when what libzip may build of its directory does not fit the budget.
  // REQUIRES: `bytes` and `budget` outlive the archive.
  static std::optional<ZipArchive> open(std::string_view bytes, Budget& budget);
  ~ZipArchive();
  ZipArchive(ZipArchive&& other) noexcept;
  ZipArchive& operator=(ZipArchive&&) = delete;
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Every entry's package name, in the archive's order.
  std::vector<std::string> names() const;
  bool contains(std::string_view name) const;
  // The entry's bytes, whose memory `hold` holds, or nothing when there is no
  // such entry. Throws Failure when it cannot be unpacked (corrupt,
  // encrypted) or passes the budget; `at_most` caps what is read of it (the
  // rest is not wanted).
  std::optional<std::string> read(std::string_view name, Hold& hold,
                                  std::size_t at_most = static_cast<std::size_t>(-1)) const;

 private:
  ZipArchive(struct zip* archive, Hold directory, Budget& budget);
  // The index of the entry whose package name is `name`: the entry of that
  // exact name, else one named with `\` (the first, when two are).
  std::optional<std::uint64_t> locate(std::string_view name) const;

  struct zip* archive_;
  Hold directory_;  // what libzip made of the central directory
  // The entries named with `\`, by package name; empty for every package
  // written as ZIP says.
  std::vector<std::pair<std::string, std::uint64_t>> backslashed_;
  Hold backslashed_hold_;
};

}  // namespace dashboard::extract
