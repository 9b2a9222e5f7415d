// Names by their endings and shape: the heads that sign 공문 (spaced or not,
// with a seal note), the organisations of letterheads, the titles of 공문, and
// the lines that end the same way but are an approval row, an addressee, a
// slogan, a list or a sentence.
#include "fields/names.hpp"

#include <gtest/gtest.h>

namespace dashboard::fields {
namespace {

TEST(Names, HeadsThatSignADocument) {
  for (const char* head : {"서울특별시교육감", "마 포 소 방 서 장", "○○교육지원청교육장", "(재)논산문화관광재단 대표이사",
                           "고 용 노 동 부 장 관", "대전송림초등학교장", "남 성 초 등 학 교 장", "강남세움복지관장",
                           "○    ○    과    장", "서울특별시장 (직인생략)", "중랑물재생센터장"}) {
    EXPECT_TRUE(is_head_title(head)) << head;
  }
  for (const char* other : {"행정팀장", "★주무관", "소방교", "○○초등학교장 귀하", "보수교육 실시기관의 장",
                            "현장대응단장, 염리119안전센터장", "시장", "교장", "각 부서장은 제출 바랍니다.",
                            "1. 교장", "대전유성경찰서 여성청소년과 청소년보호계([PHONE_MASKED])"}) {
    EXPECT_FALSE(is_head_title(other)) << other;
  }
}

TEST(Names, OrganisationsOfALetterhead) {
  for (const char* org : {"서울특별시", "서  울  특  별  시", "마  포  소  방  서", "(재)논산문화관광재단",
                          "서울시립대학교", "중랑물재생센터", "대외경제국", "서울특별시교육청 교육정책과"}) {
    EXPECT_TRUE(is_organization_name(org)) << org;
  }
  for (const char* other : {"2026학년도 교육협력 사업 추진 협조 요청", "마음이 모이면 서울이 됩니다. \"SEOUL MY SOUL\"",
                            "아이 키우기 좋은 도시 서울", "꿈을 키우는 행복한 학교", "마포소방서장", "수신자 참조",
                            "1. 교육청", "가", "국민건강보험공단 서울지역본부 보험급여실 급여관리부 협력팀"}) {
    EXPECT_FALSE(is_organization_name(other)) << other;
  }
}

TEST(Names, TitlesEndTheWayTitlesDo) {
  for (const char* title : {"2026학년도 교육협력 사업 추진 협조 요청", "초등학생 대상 범죄 예방 안내 (재강조)",
                            "2026년 상반기 비상조치 훈련계획 알림", "고시원 건축법령 확인요청", "「현장체험학습 신청 안내」"}) {
    EXPECT_TRUE(reads_as_title(title)) << title;
  }
  for (const char* other : {"서울특별시", "회신하여 주시기 바랍니다.", "1. 협조 요청", "요청", "수신", ""}) {
    EXPECT_FALSE(reads_as_title(other)) << other;
  }
}

TEST(Names, SpacedLettersAndSealNotes) {
  EXPECT_TRUE(letter_spaced("서 울 특 별 시 장"));
  EXPECT_FALSE(letter_spaced("서울 특별시"));
  EXPECT_FALSE(letter_spaced("서 울"));
  EXPECT_EQ(without_seal_note("서울특별시교육감 (직인생략)"), "서울특별시교육감");
  EXPECT_EQ(without_seal_note("○○초등학교장[직인생략]"), "○○초등학교장");
  EXPECT_EQ(without_seal_note("서울특별시교육감"), "서울특별시교육감");
}

}  // namespace
}  // namespace dashboard::fields
