// 붙임 blocks as the extraction prints them: on the label's line with the next
// items below, the label alone with the items after it (PDF), one unnumbered
// name; and lines that only begin with the word, masked names, a broken count.
#include "fields/attachments.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dashboard::fields {
namespace {

std::string attachments_of(const std::string& text) {
  Lines lines(text);
  std::string out;
  for (const std::string& name : read_attachments(lines, find_layout(lines))) out += (out.empty() ? "" : " ; ") + name;
  return out;
}

TEST(Attachments, TheNamesOfABlock) {
  static const struct {
    const char* text;
    const char* names;
  } cases[] = {
      {"붙임  1. 훈련계획(본서) 1부.\n      2. 시나리오 1부.\n      3. 평가표 1부.  끝.", "훈련계획(본서) 1부 ; 시나리오 1부 ; 평가표 1부"},
      {"붙임\n\n1. 훈련계획 1부.\n2. 시나리오 1부.\n\n끝.\n\n마포소방서장", "훈련계획 1부 ; 시나리오 1부"},
      {"붙임  교육협력 사업 참여 신청서 1부.  끝.", "교육협력 사업 참여 신청서 1부"},
      {" 붙  임 1. 제안서 평가위원 모집 공고문\n\t         2. 평가위원 등록 신청서 등.  끝.", "제안서 평가위원 모집 공고문 ; 평가위원 등록 신청서 등"},
      {"붙임 현장체험학습 신청서 2부", "현장체험학습 신청서 2부"},
      // The items stop where the numbering does.
      {"붙임  1. 계획 1부.\n3. 다른 문단입니다.", "계획 1부"},
      // Masked names are dropped; a sentence that begins with the word names nothing.
      {"붙임  **************  끝.", ""},
      {"가. 사업 참여 학교는 붙임 서식을 작성하여 회신\n붙임 자료를 참고하여 작성해 주십시오.", ""},
      {"붙임\n\n3. 세 번째", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(attachments_of(c.text), c.names) << c.text;
}

TEST(Attachments, TheBlockBeforeTheEndMarkAndNoMoreThanTheCap) {
  // A 붙임 block of an attachment after the 결문 is not this document's.
  EXPECT_EQ(attachments_of("본문\n붙임  1. 계획 1부.  끝.\n\n시행\n교무과-1\n\n붙임 2. 다른 것 1부"), "계획 1부");
  std::string many = "붙임  1. 서식 1부.\n";
  for (int i = 2; i <= 40; ++i) many += std::to_string(i) + ". 서식 1부.\n";
  Lines lines(many);
  EXPECT_EQ(read_attachments(lines, find_layout(lines)).size(), MAX_ATTACHMENTS);
}

}  // namespace
}  // namespace dashboard::fields
