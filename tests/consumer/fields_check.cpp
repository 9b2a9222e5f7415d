// The reader of a 공문 through the installed package, linked without the rest
// of the dashboard: the fields of a small 시행문, each with the line it came from.
#include <iostream>
#include <string>

#include "fields/gongmun.hpp"

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
  std::cout << (ok ? "ok   " : "FAIL ") << what << "\n";
  if (!ok) ++failures;
}

}  // namespace

int main() {
  using namespace dashboard::fields;
  const Reading r = read_gongmun(
      "서울특별시교육청\n수신 각급학교장\n제목 현장체험학습 안전 관리 안내\n"
      "1. 신청서는 2026. 9. 20.(금)까지 제출하여 주시기 바랍니다.  끝.\n"
      "서울특별시교육감\n시행\n교육지원과-1234\n(\n2026. 9. 5.\n)\n");
  check(r.document_number && r.document_number->value == "교육지원과-1234", "the 시행 number");
  check(r.title && r.title->value == "현장체험학습 안전 관리 안내", "the title");
  check(r.kind == Kind::gongmun && kind_name(r.kind) == "공문", "read as a 공문");
  check(!r.deadlines.empty() && r.deadlines[0].date.starts_with("2026. 9. 20."), "the deadline with its year");
  const auto json = reading_json(r);
  check(json.contains("sources") && json["sources"].is_array(), "the fields with their sources");
  return failures == 0 ? 0 : 1;
}
