// A reader of compound files (the OLE2 container of HWP 5.x) over bytes in
// memory, made for files that may be hostile: every sector number, chain,
// size and directory link is checked against the file before it is used, a
// chain that loops or leaves the file is a corrupt file, and nothing is read
// past the bytes given. Throws Failure (corrupt) on any of that. The tables
// it builds, which grow with the file, are held against the reading's budget.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extract/budget.hpp"

namespace dashboard::extract {

inline constexpr std::string_view COMPOUND_FILE_MAGIC = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

struct CompoundEntry {
  std::string name;  // UTF-8
  bool is_storage = false;
  bool is_stream = false;
  std::uint32_t left = 0, right = 0, child = 0;
  std::uint32_t start = 0;
  std::uint64_t size = 0;
};

class CompoundFile {
 public:
  // REQUIRES: `bytes` and `budget` outlive this reader. Not copyable: it may
  // point into itself. Throws Failure past the budget too.
  CompoundFile(std::string_view bytes, Budget& budget);
  CompoundFile(const CompoundFile&) = delete;
  CompoundFile& operator=(const CompoundFile&) = delete;

  // The entry at "Storage/Stream" below the root (names compared without
  // regard to ASCII case, as the format wants), or nothing.
  std::optional<std::uint32_t> find(std::string_view path) const;
  // The entries directly below a storage, in the order of their tree.
  std::vector<std::uint32_t> children(std::uint32_t storage) const;
  const CompoundEntry& entry(std::uint32_t index) const { return entries_.at(index); }
  // The whole content of a stream, of its entry's size.
  std::string read(std::uint32_t stream) const;
  // The file's size in whole sectors, which no stream passes.
  std::size_t size() const { return bytes_.size(); }

 private:
  std::string_view sector(std::uint32_t index) const;
  // The sectors from `start` on, at most `limit` of them; `distinct` is how
  // many sectors there are to name. A sector met twice is a loop.
  std::vector<std::uint32_t> chain(std::uint32_t start, const std::vector<std::uint32_t>& table, std::size_t distinct,
                                   std::size_t limit) const;
  // `size` bytes of the chain from `start`.
  std::string read_chain(std::uint32_t start, std::uint64_t size) const;
  std::string read_mini(std::uint32_t start, std::uint64_t size) const;

  Hold held_;  // the tables below
  std::string_view bytes_;
  std::string padded_;  // a copy of a file whose last sector is cut short
  std::size_t sector_size_ = 512;
  std::size_t mini_sector_size_ = 64;
  std::uint32_t mini_cutoff_ = 4096;
  std::uint32_t sector_count_ = 0;
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> mini_fat_;
  std::vector<CompoundEntry> entries_;
  std::string mini_stream_;
};

}  // namespace dashboard::extract
