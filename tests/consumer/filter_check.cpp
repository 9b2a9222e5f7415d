// The personal-data filter through the installed package, linked without the
// rest of the dashboard: a text with a valid resident registration number is
// withheld, in full-width digits and with a small em dash too (the Unicode
// data the filter reads the dash with comes with the libraries), a phone
// number is masked.
#include <iostream>
#include <string>
#include <vector>

#include "privacy/privacy.hpp"

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
  std::cout << (ok ? "ok   " : "FAIL ") << what << "\n";
  if (!ok) ++failures;
}

}  // namespace

int main() {
  using dashboard::privacy::sanitize_for_ai;

  auto withheld = sanitize_for_ai("신청인 주민등록번호 000000-1000003");
  check(!withheld.text.has_value(), "a resident registration number withholds the text");
  check(withheld.reasons == std::vector<std::string>{"resident_id"}, "withheld for resident_id");

  auto full_width = sanitize_for_ai("신청인 주민등록번호 ００００００\uFE58１０００００３");
  check(!full_width.text.has_value(),
        "a resident registration number in full-width digits with a small em dash withholds the text");

  auto masked = sanitize_for_ai("담당자 연락처 010-1234-5678 (교무실)");
  check(masked.text == std::string("담당자 연락처 [PHONE_MASKED] (교무실)"), "a phone number is masked");
  check(masked.reasons == std::vector<std::string>{"phone"}, "masked for phone");

  return failures == 0 ? 0 : 1;
}
