// The ways a program is asked to end: the user's of a console program (Ctrl+C,
// closing the console window, logging off or shutting down; SIGINT, SIGTERM and
// SIGHUP on POSIX), and the end of the program that started it and holds its
// standard input.
#pragma once

#include <stop_token>

namespace dashboard::platform {

// From now on each of them requests a stop on `source` instead of ending the
// process at once. Call it once, early; later calls replace the source. On
// Windows a closing console gives the program a few seconds after the stop
// before the system ends it.
void request_stop_on_interrupt(std::stop_source source);

// For a program whose standard input is a pipe that the program which started
// it holds (Companion of process.hpp): from now on a thread of its own reads
// that input, and its end (the other program closed it, or ended in any way,
// killed included) requests a stop on `source`; what is read is ignored. With
// no standard input at all the stop is requested at once. Call it once.
void request_stop_when_input_ends(std::stop_source source);

}  // namespace dashboard::platform
