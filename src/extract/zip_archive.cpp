// libzip over a buffer: a source that borrows the bytes, an archive opened
// read-only, entries read through zip_fread in chunks, and an index of the
// entries named with `\`, which libzip's own lookup does not find by their
// package names.
#include "extract/zip_archive.hpp"

#include <zip.h>

#include <algorithm>
#include <memory>

#include "extract/format.hpp"

namespace dashboard::extract {
namespace {

// Opens a ZIP archive in place over the caller's bytes and unpacks single entries into strings.
// The archive handle made on opening has one owner, which moves with the object and ends with it.
// Listing, lookup and reading all go through that handle and match names as raw bytes. Reading
// charges the budget after every chunk, so an oversized entry stops midway.
constexpr std::size_t CHUNK = 256 * 1024;

// What libzip 1.7 makes of one central-directory entry at most, measured
// with room to spare: some 250 bytes for the entry itself; a name or comment
// turned from CP437 into UTF-8, up to three bytes a byte; and a node of its
// own for every extra field, which may be four bytes long, some seven bytes
// for each byte of the extra fields.
constexpr std::uint64_t ENTRY_MEMORY = 1024;
constexpr std::uint64_t NAME_MEMORY = 5;
constexpr std::uint64_t EXTRA_MEMORY = 16;
constexpr std::string_view CENTRAL_SIGNATURE = "PK\x01\x02";
constexpr std::size_t CENTRAL_HEADER = 46;

struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// What libzip may build of the central directory at most. Every entry it
// reads begins with the signature of one, so every such signature in the
// file, with the lengths its header gives, bounds it whatever the end record
// says.
std::uint64_t directory_memory(std::string_view bytes) {
  auto u16 = [&](std::size_t at) {
    return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
  };
  std::uint64_t total = 0;
  for (std::size_t at = bytes.find(CENTRAL_SIGNATURE); at != std::string_view::npos && at + CENTRAL_HEADER <= bytes.size();
       at = bytes.find(CENTRAL_SIGNATURE, at + 1)) {
    total += ENTRY_MEMORY + NAME_MEMORY * (u16(at + 28) + u16(at + 32)) + EXTRA_MEMORY * u16(at + 30);
  }
  return total;
}

}  // namespace

std::string package_name(std::string_view name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::optional<ZipArchive> ZipArchive::open(std::string_view bytes, Budget& budget) {
  Hold directory(budget, directory_memory(bytes));
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    zip_error_fini(&error);
    return std::nullopt;
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (archive == nullptr) {
    zip_source_free(source);
    return std::nullopt;
  }
  // Closes the archive should the index not fit the budget.
  std::unique_ptr<zip_t, decltype(&zip_discard)> owned(archive, zip_discard);
  ZipArchive opened(archive, std::move(directory), budget);
  owned.release();
  return opened;
}

ZipArchive::ZipArchive(struct zip* archive, Hold directory, Budget& budget)
    : archive_(archive), directory_(std::move(directory)), backslashed_hold_(budget) {
  // Raw names, as the archive holds them: CP949, the code page of Korean
  // names without the UTF-8 flag, has no `\` inside a double-byte letter.
  const zip_int64_t n = zip_get_num_entries(archive_, 0);
  auto backslashed = [&](zip_int64_t i) -> const char* {
    const char* raw = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    return raw != nullptr && std::string_view(raw).find('\\') != std::string_view::npos ? raw : nullptr;
  };
  std::uint64_t count = 0, name_bytes = 0;
  for (zip_int64_t i = 0; i < n; ++i) {
    if (const char* raw = backslashed(i)) {
      ++count;
      name_bytes += std::string_view(raw).size() + 1;
    }
  }
  if (count == 0) return;
  backslashed_hold_.set(count * sizeof(backslashed_[0]) + name_bytes);
  backslashed_.reserve(static_cast<std::size_t>(count));
  for (zip_int64_t i = 0; i < n; ++i) {
    if (const char* raw = backslashed(i)) backslashed_.emplace_back(package_name(raw), static_cast<std::uint64_t>(i));
  }
  // Sorted by name, then by index, so that the first of two alike is found.
  std::sort(backslashed_.begin(), backslashed_.end());
}

ZipArchive::~ZipArchive() {
  // Discarding closes without writing anything back; the handle is null after a move.
  if (archive_ != nullptr) zip_discard(archive_);
}

ZipArchive::ZipArchive(ZipArchive&& other) noexcept
    : archive_(other.archive_),
      directory_(std::move(other.directory_)),
      backslashed_(std::move(other.backslashed_)),
      backslashed_hold_(std::move(other.backslashed_hold_)) {
  other.archive_ = nullptr;
}

std::optional<std::uint64_t> ZipArchive::locate(std::string_view name) const {
  zip_int64_t exact = zip_name_locate(archive_, std::string(name).c_str(), ZIP_FL_ENC_RAW);
  if (exact >= 0) return static_cast<std::uint64_t>(exact);
  auto it = std::lower_bound(backslashed_.begin(), backslashed_.end(), name,
                             [](const auto& entry, std::string_view wanted) { return entry.first < wanted; });
  if (it == backslashed_.end() || it->first != name) return std::nullopt;
  return it->second;
}

std::vector<std::string> ZipArchive::names() const {
  std::vector<std::string> out;
  zip_int64_t n = zip_get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (name != nullptr) out.push_back(package_name(name));
  }
  return out;
}

bool ZipArchive::contains(std::string_view name) const { return locate(name).has_value(); }

std::optional<std::string> ZipArchive::read(std::string_view name, Hold& hold, std::size_t at_most) const {
  Budget& budget = hold.budget();
  const std::string entry(name);
  std::optional<std::uint64_t> found = locate(name);
  if (!found) return std::nullopt;
  const zip_uint64_t index = *found;
  std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive_, index, 0));
  if (!file) {
    if (zip_error_code_zip(zip_get_error(archive_)) == ZIP_ER_NOPASSWD) {
      throw Failure(Status::encrypted, std::string(REASON_ENCRYPTED));
    }
    fail_corrupt(entry + ": 압축을 풀 수 없습니다");
  }
  // The size the archive declares is only a first guess of how much to make
  // room for, as far as the budget allows: the data itself may say otherwise.
  // One byte more shows that the data ends there without a second buffer.
  zip_stat_t stat;
  zip_stat_init(&stat);
  std::uint64_t guess = zip_stat_index(archive_, index, 0, &stat) == 0 &&
                                (stat.valid & ZIP_STAT_SIZE)
                            ? stat.size
                            : CHUNK;
  std::string out;
  reserve_held(out, static_cast<std::size_t>(std::min<std::uint64_t>(
                        {guess + 1, at_most, budget.expanded_left() + 1, budget.held_left()})),
               hold);
  while (out.size() < at_most) {
    if (out.size() == out.capacity()) reserve_held(out, out.size() + 1, hold);
    std::size_t room = std::min({out.capacity() - out.size(), at_most - out.size(),
                                 static_cast<std::size_t>(std::min<std::uint64_t>(budget.expanded_left() + 1, SIZE_MAX))});
    std::size_t old = out.size();
    out.resize(old + room);
    zip_int64_t got = zip_fread(file.get(), out.data() + old, room);
    if (got < 0) fail_corrupt(entry + ": 압축을 풀 수 없습니다");
    out.resize(old + static_cast<std::size_t>(got));
    budget.add_expanded(static_cast<std::uint64_t>(got));
    if (got == 0) break;
    budget.check_time();
  }
  return out;
}

}  // namespace dashboard::extract
