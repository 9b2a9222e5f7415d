// The desktop's notifications: on Linux the freedesktop notification service on
// the session bus, on Windows a balloon of the program's notification-area
// icon (which Windows 10 and 11 show as a notification). Texts are plain UTF-8;
// each implementation cuts and escapes them for what its desktop takes.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace dashboard::platform {

struct Notification {
  std::string title;
  std::string body;
  // What a click on it opens: a card's key, empty for the dashboard alone.
  std::string card_key;
};

class Notifier {
 public:
  virtual ~Notifier() = default;
  // Shows it and returns at once; a desktop that cannot show it loses it,
  // which the notifier says once through its log.
  virtual void show(const Notification& notification) = 0;
};

struct NotifierHooks {
  // Called with the notification's card_key when the user clicks it, on a
  // thread of the notifier's own.
  std::function<void(const std::string& card_key)> on_click;
  // One line for the user's log, in Korean.
  std::function<void(const std::string& line)> log;
};

// The notifier of this desktop. Never throws: without a notification service
// (no session bus, no icon) it is one that shows nothing and says so once.
std::unique_ptr<Notifier> desktop_notifier(NotifierHooks hooks);

}  // namespace dashboard::platform
