// Calendar time from the system clock's seconds: in the local time zone and in
// UTC. Thread-safe, unlike std::localtime and std::gmtime.
#pragma once

#include <ctime>

namespace dashboard::platform {

std::tm local_calendar_time(std::time_t t);

std::tm utc_calendar_time(std::time_t t);

}  // namespace dashboard::platform
