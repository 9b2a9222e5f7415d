// The fixture builders: a compound-file writer that lays the FAT, the
// directory and the streams out in that order, HWP's FileHeader and records,
// zlib's raw deflate, libzip writing a package into a temporary file, and a
// ZIP writer of our own for entries too large to hold.
#include "support/document_fixtures.hpp"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <stdexcept>

#include "platform/paths.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::testing {
namespace {

// Builds test documents entirely in memory as byte strings, so a test can make a file and then
// damage chosen bytes of it. For HWP, paragraph and control helpers return record bytes to be
// joined into a section, build_hwp_file compresses the sections if the flags ask for it, and
// build_compound_file wraps them. Its image keeps sector numbers beside the bytes, which
// set_fat_entry and directory_entry_offset need to find what to patch. For HWPX, build_hwpx
// assembles named parts and hands them to build_zip. Repeated text takes a separate path in which
// size, CRC and deflate data are all derived from one block. The functions share no mutable state,
// and multi-byte numbers are written low byte first.
constexpr std::size_t SECTOR = 512;
constexpr std::uint32_t END_OF_CHAIN = 0xFFFFFFFE;
constexpr std::uint32_t FAT_SECTOR = 0xFFFFFFFD;
constexpr std::uint32_t FREE = 0xFFFFFFFF;
// Equal in value to FREE but used elsewhere: this marks an absent link between directory entries,
// FREE an unused slot in the FAT.
constexpr std::uint32_t NO_STREAM = 0xFFFFFFFF;

// One directory entry while the file is being planned. The children list is never written out; it
// is turned into the child and right links, which hold indexes into the entry list.
struct DirEntry {
  std::string name;
  std::uint8_t type = 2;  // 1 storage, 2 stream, 5 root
  std::uint32_t child = NO_STREAM, right = NO_STREAM;
  // Stays at this value for storages and empty streams, which own no sectors.
  std::uint32_t start = END_OF_CHAIN;
  std::string data;
  std::vector<std::uint32_t> children;
};

// Rounds up: 0 bytes need 0 sectors, 512 need 1 and 513 need 2.
std::size_t sectors_for(std::size_t bytes) { return (bytes + SECTOR - 1) / SECTOR; }

// Overwrites in place and never grows the string, so at + 1 must already be inside it.
void put_u16(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

}  // namespace

void put_u32(std::string& bytes, std::size_t at, std::uint32_t value) {
  put_u16(bytes, at, static_cast<std::uint16_t>(value & 0xFFFF));
  put_u16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

// Plans the directory, then the sector numbers, and writes bytes last, because the header and the
// entries hold numbers known only after planning. Missing storages are created from the slashes in
// each path. Entries are numbered in order of creation, with the root as 0.
CompoundFileImage build_compound_file(const std::vector<std::pair<std::string, std::string>>& streams) {
  std::vector<DirEntry> entries(1);
  entries[0].name = "Root Entry";
  entries[0].type = 5;
  // Full storage path to entry index. The empty path is the root, so a leading slash in a stream
  // path adds no storage.
  std::map<std::string, std::uint32_t> storages{{"", 0}};
  std::vector<std::pair<std::string, std::uint32_t>> stream_entries;
  for (const auto& [path, data] : streams) {
    std::uint32_t parent = 0;
    std::size_t from = 0;
    // For "BodyText/Section0" the slash is at 8: storage "BodyText" is found or added and becomes
    // the parent, from moves to 9, and "Section0" is left as the stream's name.
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
      std::string storage = path.substr(0, slash);
      // The size before the push is the index the new entry will get. A storage already known
      // keeps its old index, so streams with the same prefix share it.
      auto [it, added] = storages.emplace(storage, static_cast<std::uint32_t>(entries.size()));
      if (added) {
        DirEntry e;
        e.name = path.substr(from, slash - from);
        e.type = 1;
        entries.push_back(e);
        // Goes through the index because push_back may have moved the entries; a reference kept
        // from before would dangle.
        entries[parent].children.push_back(it->second);
      }
      parent = it->second;
      from = slash + 1;
    }
    DirEntry e;
    e.name = path.substr(from);
    e.data = data;
    std::uint32_t index = static_cast<std::uint32_t>(entries.size());
    entries.push_back(e);
    entries[parent].children.push_back(index);
    stream_entries.emplace_back(path, index);
  }
  // Each storage's children as a chain of right siblings: a tree whose
  // in-order walk is the order they were added in.
  for (DirEntry& e : entries) {
    if (e.children.empty()) continue;
    e.child = e.children[0];
    for (std::size_t i = 0; i + 1 < e.children.size(); ++i) entries[e.children[i]].right = e.children[i + 1];
  }

  std::size_t data_sectors = 0;
  for (const DirEntry& e : entries) data_sectors += sectors_for(e.data.size());
  const std::size_t dir_sectors = sectors_for(entries.size() * 128);
  // The FAT must also describe its own sectors, so it grows until it covers them. One FAT sector
  // has 128 slots: with 1 directory and 127 data sectors the total is 129, so a second is added,
  // and 256 slots then cover 130.
  std::size_t fat_sectors = 1;
  while (fat_sectors * (SECTOR / 4) < fat_sectors + dir_sectors + data_sectors) ++fat_sectors;
  // The header has 109 slots for FAT sector numbers, from byte 76 to its end at 512, and no
  // further list is written.
  if (fat_sectors > 109) throw std::invalid_argument("fixture too large for the header's FAT list");

  const std::size_t total = fat_sectors + dir_sectors + data_sectors;
  std::vector<std::uint32_t> fat(fat_sectors * (SECTOR / 4), FREE);
  for (std::size_t i = 0; i < fat_sectors; ++i) fat[i] = FAT_SECTOR;
  // Links count consecutive sectors: chain(3, 2) sets fat[3] to 4 and fat[4] to END_OF_CHAIN. A
  // count of 0 writes nothing.
  auto chain = [&](std::uint32_t first, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) fat[first + i] = i + 1 == count ? END_OF_CHAIN : first + i + 1;
  };
  CompoundFileImage image;
  // The FAT fills sectors 0 to fat_sectors - 1, so its length is also the number of the first
  // directory sector.
  image.directory_sector = static_cast<std::uint32_t>(fat_sectors);
  chain(image.directory_sector, dir_sectors);
  std::uint32_t next = static_cast<std::uint32_t>(fat_sectors + dir_sectors);
  for (DirEntry& e : entries) {
    std::size_t n = sectors_for(e.data.size());
    if (n == 0) continue;
    e.start = next;
    chain(next, n);
    next += static_cast<std::uint32_t>(n);
  }
  // Has to follow the loop above, which assigns the start sectors. An empty stream is recorded
  // with END_OF_CHAIN, which is not a usable sector number.
  for (const auto& [path, index] : stream_entries) image.first_sector[path] = entries[index].start;

  std::string& out = image.bytes;
  // The header takes one extra sector in front, so sector n begins at byte (n + 1) * SECTOR. Zero
  // filling also pads the last sector of each stream.
  out.assign((total + 1) * SECTOR, '\0');
  out.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  put_u16(out, 24, 0x3E);
  put_u16(out, 26, 3);
  put_u16(out, 28, 0xFFFE);
  // Sector sizes are stored as powers of two: 9 gives the 512 bytes of SECTOR, and 6 below gives
  // 64-byte mini sectors.
  put_u16(out, 30, 9);
  put_u16(out, 32, 6);
  put_u32(out, 44, static_cast<std::uint32_t>(fat_sectors));
  put_u32(out, 48, image.directory_sector);
  put_u32(out, 56, 0);  // mini-stream cutoff: no stream is small
  // No mini FAT, and at byte 68 no extra sectors of FAT numbers.
  put_u32(out, 60, END_OF_CHAIN);
  put_u32(out, 68, END_OF_CHAIN);
  for (std::size_t i = 0; i < 109; ++i) put_u32(out, 76 + 4 * i, i < fat_sectors ? static_cast<std::uint32_t>(i) : FREE);
  for (std::size_t i = 0; i < fat.size(); ++i) put_u32(out, SECTOR + 4 * i, fat[i]);
  // A sector holds four 128-byte entries. Unused slots at the end get their links set too, since a
  // zero there would point to entry 0, the root.
  for (std::size_t i = 0; i < dir_sectors * 4; ++i) {
    std::size_t at = (image.directory_sector + 1) * SECTOR + i * 128;
    put_u32(out, at + 68, NO_STREAM);
    put_u32(out, at + 72, NO_STREAM);
    put_u32(out, at + 76, NO_STREAM);
    if (i >= entries.size()) continue;
    const DirEntry& e = entries[i];
    // Each byte of the name becomes one UTF-16 unit, so names should be ASCII. The field has 64
    // bytes: 31 units and a terminator.
    for (std::size_t k = 0; k < e.name.size() && k < 31; ++k) put_u16(out, at + 2 * k, static_cast<unsigned char>(e.name[k]));
    // The length is in bytes and counts the terminator: "DocInfo" has 7 letters and gives 16.
    put_u16(out, at + 64, static_cast<std::uint16_t>((std::min<std::size_t>(e.name.size(), 31) + 1) * 2));
    out[at + 66] = static_cast<char>(e.type);
    out[at + 67] = 1;
    put_u32(out, at + 72, e.right);
    put_u32(out, at + 76, e.child);
    put_u32(out, at + 116, e.start);
    put_u32(out, at + 120, static_cast<std::uint32_t>(e.data.size()));
    if (!e.data.empty()) out.replace((e.start + 1) * SECTOR, e.data.size(), e.data);
  }
  return image;
}

// The FAT lies in one piece from sector 0, so a sector number indexes it directly. The sector must
// be one the FAT has a slot for; otherwise the write lands in the bytes after it.
void set_fat_entry(CompoundFileImage& image, std::uint32_t sector, std::uint32_t next) {
  put_u32(image.bytes, SECTOR + 4 * static_cast<std::size_t>(sector), next);
}

// The index is the order of creation. In a file from build_hwp_file, 0 is the root, 1 FileHeader,
// 2 DocInfo, 3 normally the storage and 4 the first section. With the directory at sector 1, entry
// 2 is at 2 * 512 + 256 = 1280.
std::size_t directory_entry_offset(const CompoundFileImage& image, std::uint32_t index) {
  return (image.directory_sector + 1) * SECTOR + static_cast<std::size_t>(index) * 128;
}

// Packs tag into bits 0-9, level into 10-19 and size into 20-31. Tag 66, level 0, size 22 gives
// 0x01600042. A size of 0xFFF or more puts 0xFFF in the field and the real size in four more
// bytes, so 4095 itself takes the long form. Tag and level must stay below 1024, or they spill
// into the next field.
std::string hwp_record_header(std::uint16_t tag, std::uint16_t level, std::uint32_t size) {
  std::string out(4, '\0');
  bool extended = size >= 0xFFF;
  put_u32(out, 0, static_cast<std::uint32_t>(tag) | static_cast<std::uint32_t>(level) << 10 | (extended ? 0xFFFu : size) << 20);
  if (extended) {
    out.resize(8);
    put_u32(out, 4, size);
  }
  return out;
}

std::string hwp_record(std::uint16_t tag, std::uint16_t level, std::string_view data) {
  return hwp_record_header(tag, level, static_cast<std::uint32_t>(data.size())) + std::string(data);
}

std::string utf16le(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// The header record starts with the character count, which includes the closing carriage return:
// "ab" gives 3. Empty text gives a count of 1 and no text record. The text sits one level below
// its header.
std::string hwp_paragraph(std::uint16_t level, std::u16string_view text) {
  std::string header(22, '\0');
  put_u32(header, 0, static_cast<std::uint32_t>(text.size() + 1));
  std::string out = hwp_record(66, level, header);
  if (!text.empty()) out += hwp_record(67, level + 1, utf16le(std::u16string(text) + u'\r'));
  return out;
}

// A control fills eight UTF-16 units, with its code first and last, and all eight count towards
// the length in hwp_paragraph. The brace list keeps the zero units, where a C string would end.
std::u16string hwp_control(char16_t code) {
  return std::u16string{code, u'l', u'b', u't', u' ', 0, 0, code};
}

// The id is stored as a little-endian number, so its letters go out backwards: "tdut" becomes
// "tudt".
std::string hwp_control_header(std::uint16_t level, std::string_view id, std::string_view data) {
  std::string reversed(id.rbegin(), id.rend());
  return hwp_record(71, level, reversed + std::string(data));
}

// Each text follows its own 16-bit length, counted in UTF-16 units and not bytes, base first and
// note second. A fixed block of 20 bytes closes the data.
std::string hwp_ruby_header(std::uint16_t level, std::u16string_view base, std::u16string_view note) {
  std::string data;
  for (std::u16string_view text : {base, note}) {
    data += utf16le(std::u16string{static_cast<char16_t>(text.size())});
    data += utf16le(text);
  }
  std::string rest(20, '\0');
  put_u32(rest, 4, 50);  // the note at half the base's size
  return hwp_control_header(level, "tdut", data + rest);
}

namespace {

// One part of a deflate stream: Z_FULL_FLUSH ends it on a byte boundary with
// nothing referring back past its start, so parts may follow one another;
// Z_FINISH ends the stream.
std::string deflate_part(std::string_view data, int flush) {
  z_stream z{};
  // Negative window bits select raw deflate, with no zlib header or checksum around the data.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // Output must fit in a single call. The extra 64 bytes leave room for the flush marker.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, flush);
  out.resize(z.total_out);
  // Runs before the check so that a failure frees the state too. Its result is ignored because
  // ending after a flush alone reports an unfinished stream.
  deflateEnd(&z);
  // A finished stream returns Z_STREAM_END and a flushed one Z_OK. Input left over, or an output
  // buffer filled to the end, means the part may be cut short.
  if (rc != (flush == Z_FINISH ? Z_STREAM_END : Z_OK) || z.avail_in != 0 || z.avail_out == 0) {
    throw std::runtime_error("deflate");
  }
  return out;
}

}  // namespace

std::string deflate_raw(std::string_view data) { return deflate_part(data, Z_FINISH); }

std::string hwp_file_header(std::uint32_t flags, std::uint8_t major, std::uint8_t minor) {
  std::string header(256, '\0');
  header.replace(0, 17, "HWP Document File");
  // The version has its major number in the top byte: 5 and 1 give 0x05010300.
  put_u32(header, 32, static_cast<std::uint32_t>(major) << 24 | static_cast<std::uint32_t>(minor) << 16 | 0x0300);
  put_u32(header, 36, flags);
  return header;
}

// Bit 0 of the flags goes into the header and also decides whether sections are deflated, so the
// two agree. Other bits are just written to the header and change nothing in the sections.
std::string build_hwp_file(const HwpFileSpec& spec) {
  std::vector<std::pair<std::string, std::string>> streams{{"FileHeader", hwp_file_header(spec.flags, spec.major, spec.minor)},
                                                           {"DocInfo", ""}};
  for (const auto& [name, records] : spec.sections) {
    streams.emplace_back(spec.storage + "/" + name, (spec.flags & 1) ? deflate_raw(records) : records);
  }
  return build_compound_file(streams).bytes;
}

namespace {

constexpr std::size_t REPEATED_BLOCK = 1 << 20;

// The pieces that make one block, and how many blocks and pieces left over
// the text has.
struct Blocks {
  std::string block;
  std::size_t count = 0;
  std::size_t rest = 0;
};

// With a 3-byte piece a block holds 349525 pieces, so 1000000 times gives count 2 and rest 300950.
// Fewer repeats than one block give count 0 with everything in rest. A piece larger than the block
// size gets one block per piece.
Blocks blocks_of(const RepeatedText& text) {
  Blocks b;
  // An empty piece adds no text however often it is repeated, and would divide by zero below.
  if (text.piece.empty()) return b;
  std::size_t per_block = std::max<std::size_t>(1, REPEATED_BLOCK / text.piece.size());
  for (std::size_t i = 0; i < std::min(per_block, text.times); ++i) b.block += text.piece;
  b.count = text.times / per_block;
  b.rest = text.times % per_block;
  return b;
}

std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Computes the CRC and length of the whole text without building it: crc32_combine joins the CRCs
// of two stretches given the length of the second. The order of prefix, blocks and tail must match
// deflate_repeated.
std::uint32_t crc_of(const RepeatedText& text, std::uint64_t& size) {
  Blocks b = blocks_of(text);
  auto crc_bytes = [](std::string_view s) {
    return crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size()));
  };
  uLong crc = crc_bytes(text.prefix);
  const uLong block_crc = crc_bytes(b.block);
  for (std::size_t i = 0; i < b.count; ++i) crc = crc32_combine(crc, block_crc, static_cast<z_off_t>(b.block.size()));
  std::string tail = repeat(text.piece, b.rest) + text.suffix;
  crc = crc32_combine(crc, crc_bytes(tail), static_cast<z_off_t>(tail.size()));
  size = text.prefix.size() + std::uint64_t{b.block.size()} * b.count + tail.size();
  return static_cast<std::uint32_t>(crc);
}

void append_u16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void append_u32(std::string& out, std::uint32_t v) {
  append_u16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  append_u16(out, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

// Compresses the block once and appends the same bytes count times, which works because a full
// flush leaves no references to earlier data. The tail is written even when empty, since it ends
// the stream.
std::string deflate_repeated(const RepeatedText& text) {
  Blocks b = blocks_of(text);
  std::string out = deflate_part(text.prefix, Z_FULL_FLUSH);
  const std::string block = deflate_part(b.block, Z_FULL_FLUSH);
  out.reserve(out.size() + block.size() * b.count + 64);
  for (std::size_t i = 0; i < b.count; ++i) out += block;
  out += deflate_part(repeat(text.piece, b.rest) + text.suffix, Z_FINISH);
  return out;
}

// Appends each local header and its data to out while collecting the matching central records in
// directory, which goes after the last entry.
std::string build_repeated_zip(const std::vector<std::pair<std::string, RepeatedText>>& entries) {
  std::string out, directory;
  for (const auto& entry : entries) {
    // Plain names, not a structured binding: the lambda below uses them, which clang 14 refuses.
    const std::string& name = entry.first;
    const RepeatedText& text = entry.second;
    // Stored data is taken from the prefix alone, while size and CRC cover the whole text, so a
    // "mimetype" entry must have all its content in prefix.
    const bool stored = name == "mimetype" || (text.prefix.empty() && text.times == 0 && text.suffix.empty());
    std::uint64_t size = 0;
    const std::uint32_t crc = crc_of(text, size);
    const std::string data = stored ? text.prefix : deflate_repeated(text);
    // Checked before the casts, which would silently drop the upper bits. size has been filled in
    // by crc_of.
    if (size > 0xFFFFFFFFu || out.size() > 0xFFFFFFFFu) throw std::invalid_argument("fixture too large for ZIP without zip64");
    // Taken before the local header is appended, as the central record must point to that header's
    // first byte.
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    // Local and central headers share this run of fields, so writing both here keeps their sizes,
    // CRC and method the same.
    auto header = [&](std::string& to, bool central) {
      append_u32(to, central ? 0x02014b50 : 0x04034b50);
      if (central) append_u16(to, 20);  // made by
      append_u16(to, 20);              // needed to extract
      append_u16(to, 0x0800);          // the name is UTF-8
      append_u16(to, stored ? 0 : 8);
      append_u32(to, 0);  // time and date
      append_u32(to, crc);
      append_u32(to, static_cast<std::uint32_t>(data.size()));
      append_u32(to, static_cast<std::uint32_t>(size));
      append_u16(to, static_cast<std::uint16_t>(name.size()));
      append_u16(to, 0);  // extra field
      if (central) {
        append_u16(to, 0);  // comment
        append_u16(to, 0);  // disk
        append_u16(to, 0);  // internal attributes
        append_u32(to, 0);  // external attributes
        append_u32(to, offset);
      }
      to += name;
    };
    header(out, false);
    out += data;
    header(directory, true);
  }
  const std::uint32_t directory_at = static_cast<std::uint32_t>(out.size());
  out += directory;
  append_u32(out, 0x06054b50);
  // Two 16-bit disk numbers in one write. The entry count then appears twice, for this disk and
  // for the whole archive.
  append_u32(out, 0);  // disks
  append_u16(out, static_cast<std::uint16_t>(entries.size()));
  append_u16(out, static_cast<std::uint16_t>(entries.size()));
  append_u32(out, static_cast<std::uint32_t>(directory.size()));
  append_u32(out, directory_at);
  append_u16(out, 0);  // comment
  return out;
}

// Lets libzip write a real file and reads it back. Adding a name twice fails, since overwriting is
// not requested, and throws.
std::string build_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  TempDir dir;
  const std::string path = platform::path_to_utf8(dir / "package.zip");
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("zip_open");
  for (const auto& [name, data] : entries) {
    // The buffer is not copied, and libzip reads it only in zip_close, so entries must stay alive
    // and unchanged until then.
    zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
    zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      // The archive takes over the source only when adding succeeds; after a failure it is still
      // ours to free.
      zip_source_free(source);
      zip_discard(archive);
      throw std::runtime_error("zip_file_add");
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                             name == "mimetype" ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
  }
  // This is where the package is written. A failed close leaves the archive open, so it has to be
  // discarded.
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    throw std::runtime_error("zip_close");
  }
  return read_text(dir / "package.zip");
}

// The body is inserted as it is, so it must already be escaped XML. It can use the hp and hs
// prefixes declared here.
std::string hwpx_section(std::string_view body) {
  return std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>)"
                     R"(<hs:sec xmlns:hp="http://www.hancom.co.kr/hwpml/2011/paragraph" )"
                     R"(xmlns:hs="http://www.hancom.co.kr/hwpml/2011/section">)") +
         std::string(body) + "</hs:sec>";
}

// The spine and the sections are independent: the spine sets which hrefs the manifest lists and in
// what order, while section names go into the package as given. The separator changes just the
// entry names of content.hpf and header.xml, not any href. An empty spine leaves content.hpf out.
std::string build_hwpx(const std::vector<std::pair<std::string, std::string>>& sections,
                       const std::vector<std::string>& spine, char separator) {
  const std::string contents = std::string("Contents") + separator;
  // Goes in first so that mimetype is the package's first entry; build_zip stores it uncompressed.
  std::vector<std::pair<std::string, std::string>> entries{{"mimetype", "application/hwp+zip"}};
  if (!spine.empty()) {
    std::string items, refs;
    for (std::size_t i = 0; i < spine.size(); ++i) {
      // Ids s0, s1 and so on tie each spine reference to its manifest item, so an href listed
      // twice still gets two separate items.
      std::string id = "s" + std::to_string(i);
      items += "<opf:item id=\"" + id + "\" href=\"" + spine[i] + "\" media-type=\"application/xml\"/>";
      refs += "<opf:itemref idref=\"" + id + "\" linear=\"yes\"/>";
    }
    entries.emplace_back(contents + "content.hpf",
                         R"(<?xml version="1.0" encoding="UTF-8"?><opf:package xmlns:opf="http://www.idpf.org/2007/opf/">)"
                         "<opf:manifest><opf:item id=\"header\" href=\"Contents/header.xml\" media-type=\"application/xml\"/>" +
                             items + "</opf:manifest><opf:spine><opf:itemref idref=\"header\"/>" + refs +
                             "</opf:spine></opf:package>");
  }
  entries.emplace_back(contents + "header.xml", "<hh:head xmlns:hh=\"http://www.hancom.co.kr/hwpml/2011/head\"/>");
  for (const auto& section : sections) entries.push_back(section);
  return build_zip(entries);
}

}  // namespace dashboard::testing
