// What a document's row says when the watcher could not do its whole work: the
// reason, and what the user can do about it, in the words a teacher reads on
// the card and the console.
#pragma once

#include <string>

#include "extract/extract.hpp"

namespace dashboard::watcher {

// The reading's reason followed by what to do: unlock and save again, save in
// a newer format, download again, open the original.
std::string unread_note(const extract::Result& read);

// A withheld text: what was found, and that a copy without it will be read.
inline constexpr const char* BLOCKED_TEXT_NOTE =
    "주민등록번호로 보이는 번호가 있어 AI에 보내지 않았고 본문도 저장하지 않았습니다. 그 번호를 지운 사본을 이 "
    "폴더에 저장하면 그 사본을 읽습니다.";

// A withheld file name: the same for the name.
inline constexpr const char* BLOCKED_NAME_NOTE =
    "파일 이름에 주민등록번호로 보이는 번호가 있어 AI에 보내지 않았고 본문도 저장하지 않았습니다. 이름에서 그 번호를 "
    "지운 사본을 이 폴더에 저장하면 그 사본을 읽습니다.";

}  // namespace dashboard::watcher
