// The kind each layout adds up to, and where 공고·고시, 내부결재 and a body
// alone fall: a 공고·고시 with its number and an internal document with its 시행
// cell are 공문; a 공문 that carries a form or a letter stays a 공문.
#include "fields/kind.hpp"

#include <gtest/gtest.h>

#include <string>

#include "fields/gongmun.hpp"

namespace dashboard::fields {
namespace {

TEST(Kind, EachLayoutsKind) {
  static const struct {
    const char* text;
    KindSigns signs;
    const char* kind;
  } cases[] = {
      {"보도자료\n\n헤드라인\n보도시점\n2024. 6. 21.(금) 11:00", {}, "보도자료"},
      {"본문\n끝.\n시행\n교무과-1", {true, false, false}, "공문"},
      {"본문\n끝.\n서울특별시교육감", {false, true, false}, "공문"},
      {"고용노동부 고시 제2026–218호\n운영규정", {false, false, true}, "공문"},
      {"교육 가정통신문\n학부모님께\n안내드립니다.", {}, "가정통신문"},
      {"「 범죄 예방 안내 」\n학부모님께\n2025. 10. 1.\n\n대전송림초등학교장", {}, "가정통신문"},
      // A closing by a 학교장 under a 수신 cell is a 공문 of the school's, not a letter home.
      {"수신 학부모\n제목 안내\n2025. 10. 1.\n\n대전송림초등학교장", {}, "기타"},
      {"[별지 제1호서식]\n현장체험학습 신청서\n학년\n\n반", {}, "서식"},
      {"현장체험학습 신청서\n성명\n\n신청일\n     년      월      일\n보호자            (서명 또는 인)", {}, "서식"},
      {"공문 제목: 도로점용 허가 관련 업무협조 요청\n1. 관련\n붙임 1. 신청서 1부.  끝.", {}, "공문"},
      {"회의록\n참석자 명단", {}, "기타"},
      // A 공문 with a form attached stays a 공문.
      {"[별지 제1호서식]\n신청서\n     년   월   일\n(서명 또는 인)", {true, false, false}, "공문"},
  };
  for (const auto& c : cases) {
    Lines lines(c.text);
    EXPECT_EQ(kind_name(read_kind(lines, find_layout(lines), c.signs)), c.kind) << c.text;
  }
}

TEST(Kind, KindNames) {
  EXPECT_EQ(kind_name(Kind::gongmun), "공문");
  EXPECT_EQ(kind_name(Kind::press_release), "보도자료");
  EXPECT_EQ(kind_name(Kind::home_letter), "가정통신문");
  EXPECT_EQ(kind_name(Kind::form), "서식");
  EXPECT_EQ(kind_name(Kind::other), "기타");
}

}  // namespace
}  // namespace dashboard::fields
