// The texts of a desktop notification, fitted to what every desktop takes: the
// Windows balloon holds a title of 63 UTF-16 units and a text of 255, and
// freedesktop services show no more. Pure text work, no system call, so each
// notifier and its callers cut alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/notifier.hpp"

namespace dashboard::platform {

inline constexpr std::size_t NOTIFICATION_TITLE_UNITS = 63;
inline constexpr std::size_t NOTIFICATION_BODY_UNITS = 255;

// `text` as valid UTF-8 (each bad byte a U+FFFD) of at most `max_units` UTF-16
// units: whole when it fits, else cut after a code point, white space at the
// cut dropped, and ended with "…" (one unit). REQUIRES: max_units >= 1.
std::string fit_utf16_units(std::string_view text, std::size_t max_units);

// The notification with its title and body fitted; the card key as it is.
Notification fitted_notification(Notification notification);

}  // namespace dashboard::platform
