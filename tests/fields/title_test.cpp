// The title in each layout: the 제목 cell (same line, next line, empty), a
// 보도자료's headline, a 공고·고시's title line or the name its notice sentence
// quotes, a report cover's, a 가정통신문's bracketed title, a form's name, and an
// unlabelled first line that reads as a 제목.
#include "fields/title.hpp"

#include <gtest/gtest.h>

#include <string>

#include "fields/gongmun.hpp"

namespace dashboard::fields {
namespace {

std::string title_of(const std::string& text, bool* labelled = nullptr) {
  Lines lines(text);
  std::size_t notice = NONE;
  for (std::size_t i = 0; i < 3 && i < lines.size(); ++i) {
    if (lines[i].find("고시 제") != std::string_view::npos || lines[i].find("공고 제") != std::string_view::npos) notice = i;
  }
  std::optional<Found> t = read_title(lines, find_layout(lines), notice);
  if (labelled != nullptr) *labelled = t && t->labelled;
  return t ? t->value : "-";
}

TEST(Title, EachLayoutsTitle) {
  static const struct {
    const char* text;
    const char* title;
    bool labelled;
  } cases[] = {
      {"수신 각급학교장\n제목 2026학년도 현장체험학습 안전 관리 안내\n1. 관련", "2026학년도 현장체험학습 안전 관리 안내", true},
      {" 수신\n종로구청장\n(경유)\n\n 제목\n공무용차량 주정차관련 협조 요청\n  2. 본문", "공무용차량 주정차관련 협조 요청", true},
      {"공문 제목: 도로점용 허가 관련 업무협조 요청\n\n1. 관련: 도로과-9012호", "도로점용 허가 관련 업무협조 요청", true},
      // A PDF wraps a long title within its block; a line of another block is no part of it.
      {"수신\n\n수신자 참조\n\n제목\n\n2026년 상반기 중대산업재해 발생 대비 비상조치 훈련계획\n알림\n\n1. 관련근거",
       "2026년 상반기 중대산업재해 발생 대비 비상조치 훈련계획 알림", true},
      {"제목\n\n2026년 상반기 중대산업재해 발생 대비 비상조치 훈련계획 알림\n\n1. 관련근거\n\n",
       "2026년 상반기 중대산업재해 발생 대비 비상조치 훈련계획 알림", true},
      {"제목\n2026년 상반기 중대산업재해 발생 대비 비상조치 훈련계획\n관련근거\n", "2026년 상반기 중대산업재해 발생 대비 비상조치 훈련계획",
       true},
      // An empty 제목 cell: the 본문's first item is no title.
      {"수신\n\n(경유)\n제목\n\n1. 관련: 교육과-12호\n2. 회신 바랍니다.", "-", false},
      {"보도자료\n\n‘24년 1분기 해외직접투자는 150.9억 달러로 감소\n보도시점\n2024. 6. 21.(금) 11:00",
       "‘24년 1분기 해외직접투자는 150.9억 달러로 감소", false},
      {"보도자료\n보도시점\n2024. 6. 21.(금) 11:00\n배포\n2024. 6. 21.(금) 09:00\n- 부제\n학교 안전 대책 발표",
       "학교 안전 대책 발표", false},
      {"강남세움복지관 공고 제 2024-08호\n\n2025년 시설관리원 용역업체 선정 입찰공고\n\n1. 입찰에 부치는 사항",
       "2025년 시설관리원 용역업체 선정 입찰공고", false},
      {"고용노동부고시 제2026 – 219호\n｢직업훈련 생계비 대부 규정｣을 다음과 같이 개정․고시합니다.\n20026년  5월  11일",
       "직업훈련 생계비 대부 규정", false},
      {"문서번호\n운영과-8357\n협조\n\n3처리장 차염투입시설 청소 계획\n\n2026. 6.\n\n중랑물재생센터", "3처리장 차염투입시설 청소 계획",
       false},
      {"「 초등학생 대상 범죄 예방 안내 (재강조)」\n솔숲 교육 소식\n담당: 안전교육", "초등학생 대상 범죄 예방 안내 (재강조)", false},
      {"[별지 제1호서식]\n현장체험학습 신청서\n학년\n\n반", "현장체험학습 신청서", false},
      {"2026학년도 교육협력 사업 추진 협조 요청\n수신  각급학교장\n1. 관련", "2026학년도 교육협력 사업 추진 협조 요청", false},
      {"1. 귀 기관의 무궁한 발전을 기원합니다.\n본문의 둘째 문단입니다.", "-", false},
  };
  for (const auto& c : cases) {
    bool labelled = false;
    EXPECT_EQ(title_of(c.text, &labelled), c.title) << c.text;
    EXPECT_EQ(labelled, c.labelled) << c.text;
  }
}

}  // namespace
}  // namespace dashboard::fields
