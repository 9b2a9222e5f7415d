// Calendar time on POSIX: the reentrant localtime_r and gmtime_r.
#include <time.h>

#include "platform/clock.hpp"

namespace dashboard::platform {

std::tm local_calendar_time(std::time_t t) {
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return tm;
}

std::tm utc_calendar_time(std::time_t t) {
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  return tm;
}

}  // namespace dashboard::platform
