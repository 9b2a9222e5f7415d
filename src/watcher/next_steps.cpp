// One sentence of what to do per way a reading ends without text.
#include "watcher/next_steps.hpp"

#include <string_view>

namespace dashboard::watcher {
namespace {

// Builds the note by taking the reading's reason and adding one sentence chosen by its status, and
// within a status by the reason's words or the document's kind.
bool mentions(std::string_view reason, std::string_view word) { return reason.find(word) != std::string_view::npos; }

std::string_view next_step(const extract::Result& read) {
  switch (read.status) {
    case extract::Status::encrypted:
      // Tested before the kind, so a PDF whose reason names DRM gets the DRM advice rather than
      // the one about removing a password.
      if (mentions(read.reason, "DRM")) {
        return "보낸 곳의 시스템에서 DRM 없이 다시 내려받거나, 한글에서 열어 PDF로 저장해 이 폴더에 넣으면 읽을 수 "
               "있습니다.";
      }
      return read.kind == extract::Kind::pdf ? "PDF의 암호를 풀고 다시 저장하면 읽을 수 있습니다."
                                             : "한글에서 암호를 풀고 다시 저장하면 읽을 수 있습니다.";
    case extract::Status::unsupported:
      if (mentions(read.reason, "한글")) return "한글에서 열어 HWP나 HWPX로 다시 저장하세요.";
      return "한글에서 열어 HWP, HWPX 또는 PDF로 다시 저장하세요.";
    case extract::Status::failed: return "파일이 손상되었거나 덜 받아졌을 수 있습니다. 다시 내려받아 보세요.";
    case extract::Status::no_text: return "원본을 열어 직접 읽어 주세요.";
    // Leaves the switch for the empty view below, on which unread_note returns the reason alone.
    case extract::Status::ok: break;
  }
  return {};
}

}  // namespace

std::string unread_note(const extract::Result& read) {
  std::string note = read.reason;
  std::string_view step = next_step(read);
  if (step.empty()) return note;
  // The reason is closed as a sentence first: "A" and "A." both give "A. " before the step, and an
  // empty reason gives the step with nothing before it.
  if (!note.empty() && note.back() != '.') note += ".";
  if (!note.empty()) note += " ";
  note += step;
  return note;
}

}  // namespace dashboard::watcher
