// How the names in a 공문 look: the 발신명의 (an organisation's head, "서울특별시
// 교육감", "마 포 소 방 서 장"), an organisation's name alone (a letterhead,
// "서  울  특  별  시", "(재)논산문화관광재단") and a 제목 ("… 협조 요청"). Each
// test is by the words a name ends with and by its length, never by a list of
// organisations.
#pragma once

#include <string_view>

namespace dashboard::fields {

// True iff `line` reads as the name of an organisation's head: it ends with a
// head's title (…교육감, …교육장, …장관, …대표이사, …학교장, …서장, …과장), it is
// short, and it is no approval row's position (팀장, 주무관) or addressee
// ("… 귀하").
bool is_head_title(std::string_view line);

// True iff `line` reads as an organisation's name alone: it ends with what such
// names end with (…청, …시, …소방서, …대학교, …재단, …센터, …과), it is short, and it
// is no sentence, title or list.
bool is_organization_name(std::string_view line);

// True iff `line` reads as a 공문's 제목: a short line that ends with a word a
// 제목 ends with (요청, 안내, 알림, 계획, 협조, 제출, …), perhaps before a remark in
// parentheses ("(재강조)").
bool reads_as_title(std::string_view line);

// True iff the letters of `line` stand one by one between blanks ("서 울 특 별 시"),
// as a 발신명의 or a letterhead is set.
bool letter_spaced(std::string_view line);

// `line` without a closing note on the seal ("(직인생략)", "[직인생략]").
std::string_view without_seal_note(std::string_view line);

}  // namespace dashboard::fields
