// The compound-file reader. Sector n lies at (n + 1) * sector size; the FAT
// chains the sectors of each stream, the DIFAT lists the FAT's own sectors,
// small streams live in 64-byte mini sectors inside the root's stream, and the
// directory is a red-black tree per storage. Lengths of chains are bounded by
// the sectors the file has, so no loop can run for ever.
#include "extract/compound_file.hpp"

#include <algorithm>
#include <cstring>

#include "common/utf8_codec.hpp"
#include "extract/format.hpp"

namespace dashboard::extract {
namespace {

constexpr std::uint32_t END_OF_CHAIN = 0xFFFFFFFE;
constexpr std::uint32_t MAX_REGULAR_SECTOR = 0xFFFFFFFA;
constexpr std::uint32_t NO_STREAM = 0xFFFFFFFF;
// These fill the header from offset 76 to its end: 76 + 4 * 109 = 512.
constexpr std::size_t HEADER_DIFAT_ENTRIES = 109;
constexpr std::size_t ENTRY_SIZE = 128;
// What an entry costs in memory at most: the record, and a name of up to 31
// UTF-16 units, each at most three bytes of UTF-8, on the heap.
constexpr std::size_t ENTRY_MEMORY = sizeof(CompoundEntry) + 128;

// Little-endian: the bytes FE FF read as 0xFFFE. The casts to unsigned char keep a byte above 0x7F
// from being sign-extended where char is signed. Nothing checks `at`, so callers make sure the
// bytes are there.
std::uint16_t u16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

std::uint32_t u32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(u16(b, at)) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}

std::uint64_t u64(std::string_view b, std::size_t at) {
  return static_cast<std::uint64_t>(u32(b, at)) | static_cast<std::uint64_t>(u32(b, at + 4)) << 32;
}

// The length counts bytes and is capped at the 64 the name field has, so a corrupt one cannot read
// into the fields behind it. A terminating zero ends the name early: a length of 10 gives five
// units, and "Root" with its zero yields four characters.
std::string entry_name(std::string_view raw, std::size_t length_bytes) {
  std::size_t units = std::min<std::size_t>(length_bytes, 64) / 2;
  std::string name;
  for (std::size_t i = 0; i < units; ++i) {
    char32_t unit = u16(raw, 2 * i);
    if (unit == 0) break;
    // Names are UCS-2; a surrogate alone is no character.
    common::detail::append_utf8(name, unit >= 0xD800 && unit <= 0xDFFF ? common::detail::REPLACEMENT : unit);
  }
  return name;
}

// Ignores case for ASCII letters only; other characters must match byte for byte in UTF-8.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

CompoundFile::CompoundFile(std::string_view bytes, Budget& budget) : held_(budget), bytes_(bytes) {
  // The 512 bytes cover each header field read below, the last DIFAT entry included, so those
  // reads need no check of their own.
  if (bytes.size() < 512 || bytes.substr(0, 8) != COMPOUND_FILE_MAGIC) fail_corrupt("복합 파일 머리글이 없습니다");
  std::uint16_t major = u16(bytes, 26);
  std::uint16_t shift = u16(bytes, 30);
  std::uint16_t mini_shift = u16(bytes, 32);
  // The sector size must fit the version, 512 bytes for 3 and 4096 for 4, and mini sectors are 64
  // bytes. The offsets and divisions below rest on these sizes.
  if (u16(bytes, 28) != 0xFFFE || !((major == 3 && shift == 9) || (major == 4 && shift == 12)) || mini_shift != 6) {
    fail_corrupt("복합 파일 머리글이 잘못되었습니다");
  }
  sector_size_ = std::size_t{1} << shift;
  mini_sector_size_ = std::size_t{1} << mini_shift;
  if (bytes.size() < sector_size_) fail_corrupt("복합 파일이 잘렸습니다");
  if (bytes.size() % sector_size_ != 0) {
    // A file cut inside its last sector reads as if that sector were padded
    // with zeros, so every sector is whole.
    held_.set(held_.bytes() + bytes.size() + sector_size_);
    padded_.assign(bytes);
    // With 512-byte sectors, 1300 bytes leave 276 over and grow to 1300 + 512 - 276 = 1536, three
    // whole sectors.
    padded_.resize(bytes.size() + sector_size_ - bytes.size() % sector_size_, '\0');
    bytes_ = padded_;
  }
  // The header takes the first sector's place and has no number, so a file of 1536 bytes has
  // sectors 0 and 1.
  std::size_t count = bytes_.size() / sector_size_ - 1;
  if (count > MAX_REGULAR_SECTOR) fail_corrupt("복합 파일이 너무 큽니다");
  sector_count_ = static_cast<std::uint32_t>(count);
  mini_cutoff_ = u32(bytes, 56);

  // The FAT's sectors: 109 in the header, the rest in the DIFAT chain.
  std::uint32_t fat_sectors = u32(bytes, 44);
  // Checked before the list grows, so a corrupt count cannot make the FAT larger than the file.
  if (fat_sectors > sector_count_) fail_corrupt("FAT 섹터 수가 파일보다 큽니다");
  std::vector<std::uint32_t> fat_list;
  for (std::size_t i = 0; i < HEADER_DIFAT_ENTRIES && fat_list.size() < fat_sectors; ++i) {
    fat_list.push_back(u32(bytes, 76 + 4 * i));
  }
  std::uint32_t difat = u32(bytes, 68);
  // The last four bytes of a DIFAT sector are the number of the next one, which leaves 127 entries
  // in 512 bytes.
  const std::size_t per_difat = sector_size_ / 4 - 1;
  for (std::uint32_t seen = 0; fat_list.size() < fat_sectors; ++seen) {
    if (difat > MAX_REGULAR_SECTOR || seen >= sector_count_) fail_corrupt("DIFAT 사슬이 끊겼습니다");
    std::string_view s = sector(difat);
    for (std::size_t i = 0; i < per_difat && fat_list.size() < fat_sectors; ++i) fat_list.push_back(u32(s, 4 * i));
    difat = u32(s, 4 * per_difat);
  }
  // Each FAT sector becomes as many bytes of table as it has in the file, held before the table is
  // reserved.
  held_.set(held_.bytes() + fat_list.size() * sector_size_);
  fat_.reserve(fat_list.size() * (sector_size_ / 4));
  for (std::uint32_t index : fat_list) {
    std::string_view s = sector(index);
    for (std::size_t i = 0; i < sector_size_ / 4; ++i) fat_.push_back(u32(s, 4 * i));
  }

  // The directory, read from its sectors where they lie, then the mini
  // stream and its FAT.
  std::vector<std::uint32_t> directory = chain(u32(bytes, 48), fat_, sector_count_, SIZE_MAX);
  const std::size_t per_sector = sector_size_ / ENTRY_SIZE;
  std::size_t entry_count = directory.size() * per_sector;
  if (entry_count == 0) fail_corrupt("디렉터리가 비었습니다");
  held_.set(held_.bytes() + entry_count * ENTRY_MEMORY);
  entries_.reserve(entry_count);
  for (std::size_t i = 0; i < entry_count; ++i) {
    // With four entries to a 512-byte sector, entry 5 is the second one in the directory's second
    // sector.
    std::string_view raw = sector(directory[i / per_sector]).substr(i % per_sector * ENTRY_SIZE, ENTRY_SIZE);
    CompoundEntry e;
    unsigned char type = static_cast<unsigned char>(raw[66]);
    if (i == 0 && type != 5) fail_corrupt("루트 항목이 없습니다");
    e.name = entry_name(raw, u16(raw, 64));
    // Entries of other types, unused ones among them, are neither storage nor stream but are still
    // kept: left, right and child are positions in entries_, and leaving one out would shift those
    // after it.
    e.is_storage = type == 1 || type == 5;
    e.is_stream = type == 2;
    e.left = u32(raw, 68);
    e.right = u32(raw, 72);
    e.child = u32(raw, 76);
    e.start = u32(raw, 116);
    // Version 3 files may leave garbage in the size's high half.
    e.size = major == 3 ? u32(raw, 120) : u64(raw, 120);
    entries_.push_back(std::move(e));
  }
  const CompoundEntry& root = entries_[0];
  if (root.size > 0) {
    // A size past the file is corrupt, which the read says.
    held_.set(held_.bytes() + std::min<std::uint64_t>(root.size, bytes_.size()));
    // The mini stream itself lies in regular sectors chained by the FAT. It must be loaded before
    // read_mini can serve any small stream.
    mini_stream_ = read_chain(root.start, root.size);
  }
  std::uint32_t mini_fat_sectors = u32(bytes, 64);
  if (mini_fat_sectors > 0) {
    if (mini_fat_sectors > sector_count_) fail_corrupt("미니 FAT 섹터 수가 파일보다 큽니다");
    std::vector<std::uint32_t> table = chain(u32(bytes, 60), fat_, sector_count_, mini_fat_sectors);
    if (table.size() < mini_fat_sectors) fail_corrupt("스트림이 크기보다 짧습니다");
    held_.set(held_.bytes() + table.size() * sector_size_);
    mini_fat_.reserve(table.size() * (sector_size_ / 4));
    for (std::uint32_t index : table) {
      std::string_view s = sector(index);
      for (std::size_t i = 0; i < sector_size_ / 4; ++i) mini_fat_.push_back(u32(s, 4 * i));
    }
  }
}

std::string_view CompoundFile::sector(std::uint32_t index) const {
  // Also turns away the special markers, which lie above any sector count. The index is widened
  // before 1 is added, so the sum cannot wrap in 32 bits.
  if (index >= sector_count_) fail_corrupt("섹터 번호가 파일 밖을 가리킵니다");
  return bytes_.substr((static_cast<std::size_t>(index) + 1) * sector_size_, sector_size_);
}

std::vector<std::uint32_t> CompoundFile::chain(std::uint32_t start, const std::vector<std::uint32_t>& table,
                                               std::size_t distinct, std::size_t limit) const {
  // Sized by the smaller of the two bounds, so the one check against seen.size() covers both the
  // lookup in `table` and the sector's existence. With 128 table entries and 100 sectors, number
  // 100 already fails.
  std::vector<bool> seen(std::min(table.size(), distinct), false);
  std::vector<std::uint32_t> sectors;
  // Stops at `limit` without looking at the link that follows, so a chain may run on past what is
  // wanted; one that ends early comes back shorter, and callers that need a length compare it.
  for (std::uint32_t s = start; s != END_OF_CHAIN && sectors.size() < limit;) {
    if (s >= seen.size()) fail_corrupt("섹터 사슬이 파일 밖을 가리킵니다");
    if (seen[s]) fail_corrupt("섹터 사슬이 되돌아옵니다");
    seen[s] = true;
    sectors.push_back(s);
    s = table[s];
  }
  return sectors;
}

std::string CompoundFile::read_chain(std::uint32_t start, std::uint64_t size) const {
  // Rounded up to whole sectors: 1000 bytes need (1000 + 511) / 512 = 2. The copy then takes 1024
  // bytes and the resize cuts off the unused tail.
  std::size_t wanted = (size + sector_size_ - 1) / sector_size_;
  if (wanted > sector_count_) fail_corrupt("스트림 크기가 파일보다 큽니다");
  std::vector<std::uint32_t> sectors = chain(start, fat_, sector_count_, wanted);
  if (sectors.size() < wanted) fail_corrupt("스트림이 크기보다 짧습니다");
  std::string out;
  out.reserve(sectors.size() * sector_size_);
  for (std::uint32_t s : sectors) out += sector(s);
  out.resize(static_cast<std::size_t>(size));
  return out;
}

std::string CompoundFile::read_mini(std::uint32_t start, std::uint64_t size) const {
  std::size_t wanted = (size + mini_sector_size_ - 1) / mini_sector_size_;
  // Here the chain's numbers count 64-byte pieces of mini_stream_, linked by the mini FAT, and
  // only whole pieces count. A stream of 100 bytes takes two, and number 5 starts at byte 320.
  std::vector<std::uint32_t> sectors = chain(start, mini_fat_, mini_stream_.size() / mini_sector_size_, wanted);
  if (sectors.size() < wanted) fail_corrupt("미니 스트림이 크기보다 짧습니다");
  std::string out;
  out.reserve(sectors.size() * mini_sector_size_);
  for (std::uint32_t s : sectors) {
    std::size_t at = static_cast<std::size_t>(s) * mini_sector_size_;
    if (at >= mini_stream_.size()) fail_corrupt("미니 섹터가 미니 스트림 밖을 가리킵니다");
    out.append(mini_stream_, at, mini_sector_size_);
  }
  if (out.size() < size) fail_corrupt("미니 스트림이 크기보다 짧습니다");
  out.resize(static_cast<std::size_t>(size));
  return out;
}

std::string CompoundFile::read(std::uint32_t stream) const {
  const CompoundEntry& e = entries_.at(stream);
  if (!e.is_stream) fail_corrupt("스트림이 아닌 항목입니다");
  if (e.size == 0) return {};
  // Tested before the readers round the size up, so that sum cannot wrap.
  if (e.size > bytes_.size()) fail_corrupt("스트림 크기가 파일보다 큽니다");
  // The size decides what e.start means: a mini sector below the cutoff, a regular sector from the
  // cutoff on. With a cutoff of 4096, 4095 bytes are read from the mini stream and 4096 through
  // the FAT.
  return e.size < mini_cutoff_ ? read_mini(e.start, e.size) : read_chain(e.start, e.size);
}

// Returns positions in entries_, empty for a storage without a child. The walk keeps its own
// stack, so a tree that is one long line of left links cannot exhaust the call stack.
std::vector<std::uint32_t> CompoundFile::children(std::uint32_t storage) const {
  std::vector<std::uint32_t> out;
  std::vector<bool> seen(entries_.size(), false);
  std::vector<std::uint32_t> stack;
  // In-order walk of the storage's tree: left, the node, right.
  std::uint32_t node = entries_.at(storage).child;
  while (node != NO_STREAM || !stack.empty()) {
    while (node != NO_STREAM) {
      // The range is tested before seen is indexed. An entry reached twice is a failure, which
      // bounds the walk by the number of entries.
      if (node >= entries_.size() || seen[node]) fail_corrupt("디렉터리 트리가 되돌아옵니다");
      seen[node] = true;
      stack.push_back(node);
      node = entries_[node].left;
    }
    node = stack.back();
    stack.pop_back();
    out.push_back(node);
    node = entries_[node].right;
  }
  return out;
}

// Walks down from the root, entry 0, one part of the path at a time; an empty path is the root
// itself. A missing part, or a stream where a storage is needed, gives nothing, while a corrupt
// tree on the way throws.
std::optional<std::uint32_t> CompoundFile::find(std::string_view path) const {
  std::uint32_t at = 0;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (!entries_[at].is_storage) return std::nullopt;
    std::optional<std::uint32_t> next;
    // Looks at the children one after another instead of searching the tree by name, so a tree in
    // the wrong order still gives up its entries.
    for (std::uint32_t c : children(at)) {
      if (same_name(entries_[c].name, part)) {
        next = c;
        break;
      }
    }
    if (!next) return std::nullopt;
    at = *next;
  }
  return at;
}

}  // namespace dashboard::extract
