// The end of the session for a console program: one that loaded user32 (every
// one of ours does) gets no CTRL_LOGOFF_EVENT or CTRL_SHUTDOWN_EVENT; Windows
// tells only top-level windows, with WM_QUERYENDSESSION and WM_ENDSESSION.
#pragma once

#include <functional>

namespace dashboard::platform::detail {

// From now on a hidden window on a thread of its own calls `stop` when the
// session ends (WM_ENDSESSION), then holds the session's end, naming why, until
// the program has ended, which ends that thread too, or SESSION_END_WAIT_MS
// have passed. Call it once.
void stop_at_end_of_session(std::function<void()> stop);

inline constexpr unsigned long SESSION_END_WAIT_MS = 20000;

}  // namespace dashboard::platform::detail
