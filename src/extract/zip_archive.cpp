// libzip over a buffer: a source that borrows the bytes, an archive opened
// read-only, entries read through zip_fread in chunks.
#include "extract/zip_archive.hpp"

#include <zip.h>

#include <algorithm>
#include <memory>

#include "extract/format.hpp"

namespace dashboard::extract {
namespace {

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
  return ZipArchive(archive, std::move(directory));
}

ZipArchive::~ZipArchive() {
  if (archive_ != nullptr) zip_discard(archive_);
}

ZipArchive::ZipArchive(ZipArchive&& other) noexcept : archive_(other.archive_), directory_(std::move(other.directory_)) {
  other.archive_ = nullptr;
}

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

std::optional<std::string> ZipArchive::read(std::string_view name, Hold& hold, std::size_t at_most) const {
  Budget& budget = hold.budget();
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
  // The size the archive declares is only a first guess of how much to make
  // room for, as far as the budget allows: the data itself may say otherwise.
  // One byte more shows that the data ends there without a second buffer.
  zip_stat_t stat;
  zip_stat_init(&stat);
  std::uint64_t guess = zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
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
