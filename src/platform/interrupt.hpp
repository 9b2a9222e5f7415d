// The user's ways of ending a console program: Ctrl+C, closing the console
// window, logging off or shutting down (SIGINT, SIGTERM and SIGHUP on POSIX).
#pragma once

#include <stop_token>

namespace dashboard::platform {

// From now on each of them requests a stop on `source` instead of ending the
// process at once. Call it once, early; later calls replace the source. On
// Windows a closing console gives the program a few seconds after the stop
// before the system ends it.
void request_stop_on_interrupt(std::stop_source source);

}  // namespace dashboard::platform
