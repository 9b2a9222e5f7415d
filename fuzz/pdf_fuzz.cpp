// The PDF reader on any bytes, through its real worker (papyrn-extract of this
// build, instrumented like the target). Input that starts like a PDF is read
// as a whole file; anything else becomes the content stream of a one-page PDF
// with a right cross-reference table, so poppler's text path runs over the
// fuzzer's operators instead of stopping at the file's structure. Whatever the
// worker does (crash, abort, loop, run out of memory), the reader must end in
// a result with a reason.
#include <cstdint>
#include <string>
#include <vector>

#include "extract_checks.hpp"

namespace {

std::string ten_digits(std::size_t n) {
  std::string digits = std::to_string(n);
  return std::string(10 - digits.size(), '0') + digits;
}

std::string one_page_pdf(std::string_view content) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R"
      " /Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + std::string(content) + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) out += ten_digits(offset) + " 00000 n \n";
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dashboard;
  std::string_view input = fuzz::as_text(data, size);
  std::string bytes = input.substr(0, 5) == "%PDF-" ? std::string(input) : one_page_pdf(input);
  extract::Options options;
  options.pdf_worker = DASHBOARD_PDF_WORKER;
  // A short time-out keeps the fuzzer moving past inputs that make poppler loop.
  options.limits.max_time = std::chrono::seconds(5);
  extract::Result r = extract::extract_bytes(bytes, "fuzz.pdf", options);
  fuzz::check_result(r);
  fuzz::check(r.kind == extract::Kind::pdf, "a PDF read as another kind", r.reason);
  return 0;
}
