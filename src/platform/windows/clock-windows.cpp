// Calendar time on Windows: the C runtime's localtime_s and gmtime_s (their
// arguments in the other order than the POSIX twins).
#include <time.h>

#include "platform/clock.hpp"

namespace dashboard::platform {

std::tm local_calendar_time(std::time_t t) {
  std::tm tm{};
  ::localtime_s(&tm, &t);
  return tm;
}

std::tm utc_calendar_time(std::time_t t) {
  std::tm tm{};
  ::gmtime_s(&tm, &t);
  return tm;
}

}  // namespace dashboard::platform
