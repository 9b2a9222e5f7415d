// The HWP reader on any bytes. Input that starts like a compound file (or an
// old HWP) is read as a whole file; anything else is a section's record
// stream, put into a well-formed HWP whose FileHeader flags come from the
// first byte (compressed, distribution), so the record walker and the
// paragraph text are reached without the fuzzer having to build a compound
// file first.
#include <cstdint>

#include "extract_checks.hpp"
#include "support/document_fixtures.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dashboard;
  std::string_view input = fuzz::as_text(data, size);
  extract::Options options = fuzz::reader_options();
  if (input.substr(0, 4) == "\xD0\xCF\x11\xE0" || input.substr(0, 4) == "HWP ") {
    fuzz::check_result(extract::extract_bytes(input, "doc.hwp", options));
    return 0;
  }
  if (input.empty()) return 0;
  testing::HwpFileSpec spec;
  spec.flags = static_cast<unsigned char>(input[0]) & 0x5;
  if (spec.flags & 0x4) spec.storage = "ViewText";
  spec.sections = {{"Section0", std::string(input.substr(1))}};
  fuzz::check_result(extract::extract_bytes(testing::build_hwp_file(spec), "doc.hwp", options));
  return 0;
}
