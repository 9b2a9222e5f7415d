// The 수신 cell: on its line or the next, "수신자 참조" with the list at the foot
// (on the label's line, on the next, wrapped by a PDF, or itself saying
// "수신자 참조"), 내부결재, and an empty cell.
#include "fields/recipient.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dashboard::fields {
namespace {

std::string recipient_of(const std::string& text) {
  Lines lines(text);
  std::optional<Found> r = read_recipient(lines, find_layout(lines));
  return r ? r->value + " <" + r->line + ">" : "-";
}

TEST(Recipient, TheCellOrTheListItPointsTo) {
  static const struct {
    const char* text;
    const char* recipient;
  } cases[] = {
      {"수신  각급학교장\n제목 요청", "각급학교장 <수신  각급학교장>"},
      {"수신: 수신자 참조\n제목 요청", "수신자 참조 <수신: 수신자 참조>"},
      {" 수신\n노원구청장 (건축과장)\n(경유)\n 제목\n확인요청", "노원구청장 (건축과장) <수신 노원구청장 (건축과장)>"},
      {" 수신\n수신자 참조\n(경유)\n 제목\n알림\n붙임 1. 계획 1부.  끝.\n\n마 포 소 방 서 장\n\n수신자\n현장대응단장, 염리119안전센터장",
       "현장대응단장, 염리119안전센터장 <수신자 현장대응단장, 염리119안전센터장>"},
      {"수신\n\n수신자 참조\n\n제목\n\n알림\n끝.\n\n마포소방서장\n수신자\n\n현장대응단장, 서교119안전센터장,\n상암119안전센터장\n\n이찬행",
       "현장대응단장, 서교119안전센터장, 상암119안전센터장 <수신자 현장대응단장, 서교119안전센터장,>"},
      {"수신자 참조\n수신\n수신자 참조\n제목\n요청\n끝.\n대표이사\n수신자 서울특별시교육감, 부산광역시교육감",
       "서울특별시교육감, 부산광역시교육감 <수신자 서울특별시교육감, 부산광역시교육감>"},
      {"수 신\n수신자 참조\n(경유)\n제 목\n요청\n붙임 1. 공고문.  끝.\n대표이사\n\n수신자\n수신자 참조\n\n사원",
       "수신자 참조 <수 신 수신자 참조>"},
      {"수신\n\n은평구청장(교통행정과장), 강남구청장(교통행정과장),\n송파구청장(도시교통과장)\n\n(경유)\n제목\n\n요청",
       "은평구청장(교통행정과장), 강남구청장(교통행정과장), 송파구청장(도시교통과장) <수신 은평구청장(교통행정과장), 강남구청장(교통행정과장),>"},
      {"서울시립대학교\n\n수신자\n내부결재\n(경유)\n\n제  목\n결과서", "내부결재 <수신자 내부결재>"},
      {"수신\n\n(경유)\n\n제목\n\n", "-"},
      {"제목 요청\n본문: 수신 후 처리 바랍니다.", "-"},
  };
  for (const auto& c : cases) EXPECT_EQ(recipient_of(c.text), c.recipient) << c.text;
}

TEST(Recipient, InternalApprovalHasNoAddressee) {
  Lines lines("수신자\n내부결재\n제목 결과서");
  EXPECT_TRUE(is_internal(read_recipient(lines, find_layout(lines))));
  EXPECT_FALSE(is_internal(std::nullopt));
  EXPECT_FALSE(is_internal(Found{"각급학교장", "", true}));
}

}  // namespace
}  // namespace dashboard::fields
