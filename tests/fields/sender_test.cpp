// Where the sender stands in each layout, and the lines near those places that
// are not the sender: a credit line above a 학교장, a slogan above a letterhead,
// the approval rows after an internal document's "끝.", a list of addressees.
#include "fields/sender.hpp"

#include <gtest/gtest.h>

#include <string>

#include "fields/recipient.hpp"

namespace dashboard::fields {
namespace {

std::string sender_of(const std::string& text, bool* by_name = nullptr) {
  Lines lines(text);
  Layout layout = find_layout(lines);
  Sender s = read_sender(lines, layout, is_internal(read_recipient(lines, layout)));
  if (by_name != nullptr) *by_name = s.sender_name;
  return s.found ? s.found->value : "-";
}

TEST(Sender, EachPlaceASenderStands) {
  static const struct {
    const char* text;
    const char* sender;
    bool sender_name;
  } cases[] = {
      {"서  울  특  별  시\n 수신\n종로구청장\n 제목\n요청\n붙임  1. 계획 1부.  끝.\n\n서 울 특 별 시 장\n\n주무관",
       "서 울 특 별 시 장", true},
      {"수신  각급학교장\n붙임  신청서 1부.  끝.\n발신명의  ○○교육지원청교육장\n생산등록번호  교육협력과-1234",
       "○○교육지원청교육장", true},
      {"발신 서울특별시교육청 교육정책과\n수신 각급학교장", "서울특별시교육청 교육정책과", true},
      {"붙임 1. 계획 1부.\n\n끝.\n\n마포소방서장\n수신자", "마포소방서장", true},
      {"끝.\n\n서울특별시교육감 (직인생략)\n\n수신자", "서울특별시교육감", true},
      // An internal document: approval rows after "끝.", the letterhead names the sender.
      {"서울과 함께 세계로 도약하는 서울시립대학교\n\n서울시립대학교\n\n수신자\n내부결재\n(경유)\n\n제  목\n결과서\n"
       "붙임  1. 결과보고서 1부.  끝.\n\n★주무관\n\n교무과장\n06/24",
       "서울시립대학교", false},
      // A 가정통신문's closing: the police credit line above the date is no sender.
      {"「 범죄 예방 안내 」\n학부모님께 드립니다.\n대전유성경찰서 여성청소년과 청소년보호계([PHONE_MASKED])\n"
       "2025. 10. 1.\n\n대전송림초등학교장",
       "대전송림초등학교장", false},
      {"○○ 공고 제2024-08호\n입찰공고\n위와 같이 공고함\n\n2024.   12.   13.\n\n강남세움복지관장", "강남세움복지관장", false},
      // A report's cover, a 보도자료's department.
      {"문서번호\n운영과-8357\n협조\n\n청소 계획\n\n2026. 6.\n\n중랑물재생센터\n(운영과)", "중랑물재생센터", false},
      {"보도자료\n\n헤드라인 감소\n보도시점\n2024. 6. 21.(금) 11:00\n본문.\n담당 부서\n대외경제국\n책임자", "대외경제국", false},
      {"교육부\n보도자료\n\n헤드라인 발표\n배포\n2024. 6. 21.(금)\n담당 부서\n학교안전과", "교육부", false},
      // An old letter's 두문 and its head on the last line.
      {"문서번호 교무-123\n수신 각 학년부장\n제목 협조 요청\n1. 협조 바랍니다.\n○○초등학교장", "○○초등학교장", false},
      {"수신 각 학년부장\n제목 협조 요청\n1. 협조 바랍니다.\n○○초등학교장 귀하", "-", false},
      // A slogan right above 수신, an approval row after "끝.", a list after "끝.": none of them.
      {"마음이 모이면 서울이 됩니다. \"SEOUL MY SOUL\"\n수신  각급학교장\n제목 요청\n본문.  끝.\n\n행정팀장\n홍길동", "-",
       false},
      {"수신  각급학교장\n제목 요청\n본문.  끝.\n\n현장대응단장, 염리119안전센터장", "-", false},
      {"본문만 있는 글입니다.\n2026. 3. 2.\n행사를 안내합니다.", "-", false},
  };
  for (const auto& c : cases) {
    bool by_name = false;
    EXPECT_EQ(sender_of(c.text, &by_name), c.sender) << c.text;
    EXPECT_EQ(by_name, c.sender_name) << c.text;
  }
}

TEST(Sender, TheSendersLineIsTheLineItWasReadFrom) {
  Lines lines("끝.\n\n서울특별시교육감 (직인생략)");
  Sender s = read_sender(lines, find_layout(lines), false);
  ASSERT_TRUE(s.found);
  EXPECT_EQ(s.found->line, "서울특별시교육감 (직인생략)");
  EXPECT_FALSE(s.found->labelled);
}

}  // namespace
}  // namespace dashboard::fields
