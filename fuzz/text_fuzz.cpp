// The plain-text reader and the normalisation on any bytes, read as a file
// named .txt: whatever the encoding guess makes of them, the result holds.
#include <cstdint>

#include "extract_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dashboard;
  extract::Result r = extract::extract_bytes(fuzz::as_text(data, size), "notes.txt");
  fuzz::check_result(r);
  fuzz::check(r.kind == extract::Kind::text || r.kind == extract::Kind::unknown || size >= 4,
              "a short input read as a document");
  return 0;
}
