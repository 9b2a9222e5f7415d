// The HWPX reader on any bytes. Input that starts like a ZIP archive is read
// as a whole package; anything else is the XML of a section, packed with a
// mimetype into a package whose entries are stored with their right CRCs, so
// the XML walk is reached past libzip's checks.
#include <zlib.h>

#include <cstdint>

#include "extract_checks.hpp"

namespace {

void put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// A ZIP archive of stored entries, built in memory.
std::string stored_zip(const std::vector<std::pair<std::string, std::string_view>>& entries) {
  std::string out, directory;
  for (const auto& [name, data] : entries) {
    std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    put32(out, 0x04034b50);
    put16(out, 20), put16(out, 0), put16(out, 0), put16(out, 0), put16(out, 0);
    put32(out, crc), put32(out, static_cast<std::uint32_t>(data.size())), put32(out, static_cast<std::uint32_t>(data.size()));
    put16(out, static_cast<unsigned>(name.size())), put16(out, 0);
    out += name;
    out += data;
    put32(directory, 0x02014b50);
    put16(directory, 20), put16(directory, 20), put16(directory, 0), put16(directory, 0), put16(directory, 0),
        put16(directory, 0);
    put32(directory, crc), put32(directory, static_cast<std::uint32_t>(data.size())),
        put32(directory, static_cast<std::uint32_t>(data.size()));
    put16(directory, static_cast<unsigned>(name.size())), put16(directory, 0), put16(directory, 0), put16(directory, 0),
        put16(directory, 0);
    put32(directory, 0), put32(directory, offset);
    directory += name;
  }
  std::uint32_t at = static_cast<std::uint32_t>(out.size());
  out += directory;
  put32(out, 0x06054b50);
  put16(out, 0), put16(out, 0), put16(out, static_cast<unsigned>(entries.size())),
      put16(out, static_cast<unsigned>(entries.size()));
  put32(out, static_cast<std::uint32_t>(directory.size())), put32(out, at), put16(out, 0);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dashboard;
  std::string_view input = fuzz::as_text(data, size);
  extract::Options options = fuzz::reader_options();
  if (input.substr(0, 2) == "PK") {
    fuzz::check_result(extract::extract_bytes(input, "doc.hwpx", options));
    return 0;
  }
  std::string package = stored_zip({{"mimetype", "application/hwp+zip"}, {"Contents/section0.xml", input}});
  fuzz::check_result(extract::extract_bytes(package, "doc.hwpx", options));
  return 0;
}
