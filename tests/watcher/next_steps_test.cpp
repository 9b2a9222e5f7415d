// What a row says when a document could not be read: its reason and one thing
// to do, by the way the reading ended.
#include "watcher/next_steps.hpp"

#include <gtest/gtest.h>

namespace dashboard::watcher {
namespace {

using extract::Kind;
using extract::Status;

// The reason's text counts as well as kind and status: two rows are both an encrypted hwp, yet one
// wording gets the password advice and the other the DRM advice.
TEST(NextSteps, EachWayAReadingEndsSaysWhatToDo) {
  const struct {
    Kind kind;
    Status status;
    const char* reason;
    const char* note;
  } cases[] = {
      {Kind::hwp, Status::encrypted, "암호가 걸린 문서입니다", "암호가 걸린 문서입니다. 한글에서 암호를 풀고 다시 저장하면 읽을 수 있습니다."},
      {Kind::pdf, Status::encrypted, "암호가 걸린 PDF입니다", "암호가 걸린 PDF입니다. PDF의 암호를 풀고 다시 저장하면 읽을 수 있습니다."},
      {Kind::hwp, Status::encrypted, "DRM으로 보호된 문서입니다",
       "DRM으로 보호된 문서입니다. 보낸 곳의 시스템에서 DRM 없이 다시 내려받거나, 한글에서 열어 PDF로 저장해 이 폴더에 "
       "넣으면 읽을 수 있습니다."},
      {Kind::hwp, Status::unsupported, "한글 3.0 문서는 읽을 수 없습니다 (한글 97 이전 형식)",
       "한글 3.0 문서는 읽을 수 없습니다 (한글 97 이전 형식). 한글에서 열어 HWP나 HWPX로 다시 저장하세요."},
      {Kind::unknown, Status::unsupported, "문서가 아닙니다", "문서가 아닙니다. 한글에서 열어 HWP, HWPX 또는 PDF로 다시 저장하세요."},
      {Kind::hwpx, Status::failed, "압축된 본문이 깨졌습니다.",
       "압축된 본문이 깨졌습니다. 파일이 손상되었거나 덜 받아졌을 수 있습니다. 다시 내려받아 보세요."},
      {Kind::pdf, Status::no_text, "글자가 거의 없는 문서입니다", "글자가 거의 없는 문서입니다. 원본을 열어 직접 읽어 주세요."},
      {Kind::hwp, Status::failed, "", "파일이 손상되었거나 덜 받아졌을 수 있습니다. 다시 내려받아 보세요."},
      {Kind::hwp, Status::ok, "", ""},
  };
  for (const auto& c : cases) {
    extract::Result read;
    read.kind = c.kind;
    read.status = c.status;
    read.reason = c.reason;
    // The note joins reason and advice with one full stop. A reason that already ends in one, as
    // the hwpx row's does, gets no second. An empty reason on a failed reading leaves the advice
    // alone, with no stray stop before it, and a reading that ended ok gives an empty note.
    EXPECT_EQ(unread_note(read), c.note) << c.reason;
  }
}

}  // namespace
}  // namespace dashboard::watcher
