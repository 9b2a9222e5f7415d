// libzip over a buffer: a source that borrows the bytes, an archive opened
// read-only, entries read through zip_fread in chunks.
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

struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

}  // namespace

std::optional<ZipArchive> ZipArchive::open(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with the caller: libzip neither copies nor frees it, so the bytes must
  // outlive the archive.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    zip_error_fini(&error);
    return std::nullopt;
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (archive == nullptr) {
    // Only a successful open takes over the source; after a failed one it is still ours to free.
    zip_source_free(source);
    return std::nullopt;
  }
  return ZipArchive(archive);
}

ZipArchive::~ZipArchive() {
  // Discarding closes without writing anything back; the handle is null after a move.
  if (archive_ != nullptr) zip_discard(archive_);
}

ZipArchive::ZipArchive(ZipArchive&& other) noexcept : archive_(other.archive_) { other.archive_ = nullptr; }

std::vector<std::string> ZipArchive::names() const {
  std::vector<std::string> out;
  zip_int64_t n = zip_get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (name != nullptr) out.emplace_back(name);
  }
  return out;
}

bool ZipArchive::contains(std::string_view name) const {
  return zip_name_locate(archive_, std::string(name).c_str(), ZIP_FL_ENC_RAW) >= 0;
}

std::optional<std::string> ZipArchive::read(std::string_view name, Budget& budget, std::size_t at_most) const {
  const std::string entry(name);
  zip_int64_t index = zip_name_locate(archive_, entry.c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) return std::nullopt;
  std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0));
  if (!file) {
    if (zip_error_code_zip(zip_get_error(archive_)) == ZIP_ER_NOPASSWD) {
      throw Failure(Status::encrypted, std::string(REASON_ENCRYPTED));
    }
    fail_corrupt(entry + ": 압축을 풀 수 없습니다");
  }
  // The size the archive declares is only a first guess of how much to
  // make room for: the data itself may say otherwise.
  zip_stat_t stat;
  zip_stat_init(&stat);
  std::size_t guess = zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
                              (stat.valid & ZIP_STAT_SIZE)
                          ? static_cast<std::size_t>(std::min<std::uint64_t>(stat.size, CHUNK))
                          : CHUNK;
  std::string out;
  while (out.size() < at_most) {
    // The extra byte lets a rightly declared entry fit in one read: for 1000 bytes room is 1001,
    // and the next read returns 0. Past the first chunk, room equals what is already held, so the
    // buffer doubles.
    std::size_t room = std::max<std::size_t>(guess + 1, out.size());
    // One byte more than the budget has left, so that an overrun is actually read and counted, and
    // room never becomes 0, which would look like the entry's end.
    room = std::min({room, at_most - out.size(),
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
