// The local rules over Korean sentences as 공문 write them: each case a text
// and the fields it must give, nothing more.
#include "watcher/local_fields.hpp"

#include <gtest/gtest.h>

namespace dashboard::watcher {
namespace {

using common::Json;

// local_fields reads a notice's text by fixed rules, file_name_fields takes a number from the
// bracketed naming convention, and with_file_name_fields adds that number to fields already read.
TEST(LocalFields, TableOfSentences) {
  // Several rows set two candidates against each other. A number after 문서번호 beats the one after
  // 시행. With 시행 and 접수 on one line the 시행 date stays (2026. 9. 5.), but on separate lines the 접수
  // date wins (2026. 3. 4.). Two deadlines on the same date keep the first label, and a plain
  // event date such as 행사일 is no deadline.
  static const struct {
    const char* text;
    const char* fields;
  } cases[] = {
      {"", "{}"},
      {"문서번호: 교육과-5521\n시행 한빛초등학교-1782 (2026. 9. 5.)", R"j({"document_number": "교육과-5521", "receipt_date": "2026. 9. 5."})j"},
      {"시행 한빛초등학교-1782 (2026. 9. 5.)  접수 푸른중학교-33 (2026. 9. 8.)",
       R"j({"document_number": "한빛초등학교-1782", "receipt_date": "2026. 9. 5."})j"},
      {"시행 교육지원과-10 (2026. 3. 2.)\n접수 행정실-2 (2026. 3. 4.)",
       R"j({"document_number": "교육지원과-10", "receipt_date": "2026. 3. 4."})j"},
      {"관련: 교육부 제2026-118호 지침", R"j({"document_number": "2026-118"})j"},
      {"제목 제3회 독서 대회", "{}"},
      {"발신 서울특별시교육청 교육정책과\n경기도교육청", R"j({"organization": "서울특별시교육청 교육정책과"})j"},
      {"서울특별시강남서초교육지원청\n수신 각급학교장(교무부장)", R"j({"organization": "서울특별시강남서초교육지원청", "target": "각급학교장(교무부장)"})j"},
      {"본문 첫 줄\n한빛초등학교장", R"j({"organization": "한빛초등학교"})j"},
      {"이 안내는 모든 학교에 보내는 교육청의 문서로 학교", "{}"},
      {"수신자 참조\n수신날짜 2026.1.1.", "{}"},
      {"수신: 수신자 참조", R"j({"target": "수신자 참조"})j"},
      {"가. 신청서는 2026. 9. 20.(금)까지 제출",
       R"j({"deadlines": [{"label": "신청서는", "date": "2026. 9. 20.(금)"}]})j"},
      {"제출 기한: 9월 30일 18:00\n마감 2026-10-02", R"j({"deadlines": [{"label": "제출 기한", "date": "9월 30일 18:00"},
       {"label": "마감", "date": "2026-10-02"}]})j"},
      {"○ 결과 보고 2026.11.5.까지\n○ 같은 날 2026.11.5.까지 회신", R"j({"deadlines": [{"label": "결과 보고", "date": "2026.11.5."}]})j"},
      {"행사일 2026. 9. 20.(금) 10시", "{}"},
      {"2026. 9. 20. 까지", R"j({"deadlines": [{"label": "기한", "date": "2026. 9. 20."}]})j"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(local_fields(c.text), Json::parse(c.fields)) << c.text;
  }
}

TEST(LocalFields, FileNameGivesTheConventionsNumberWhereTheTextHasNone) {
  // The number is what stands between the outer bracket and the inner one; the brackets nest, so
  // the first closing bracket does not end the convention's part.
  EXPECT_EQ(file_name_fields("(한빛초등학교-1782 (첨부) 교육지원청) 서식.hwp"),
            Json::parse(R"j({"document_number": "한빛초등학교-1782"})j"));
  EXPECT_EQ(file_name_fields("서식.hwp"), Json::object());
  // A number read from the text stays, and the file name's is ignored.
  EXPECT_EQ(with_file_name_fields(Json::parse(R"j({"document_number": "교육과-1"})j"), "(학교-2 (본문) 기관) x.hwp"),
            Json::parse(R"j({"document_number": "교육과-1"})j"));
  // Other fields do not stand in the way: only a missing document_number lets the file name's
  // number in.
  EXPECT_EQ(with_file_name_fields(Json::parse(R"j({"target": "교사"})j"), "(학교-2 (본문) 기관) x.hwp"),
            Json::parse(R"j({"target": "교사", "document_number": "학교-2"})j"));
}

}  // namespace
}  // namespace dashboard::watcher
