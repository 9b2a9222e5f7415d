// The watcher's desktop notifications, on a thread of their own: new 공문 a few
// seconds after their cards (gathered, and one summary for a start's catch-up),
// the morning's deadline digest once a day, and the hour before a timed
// deadline. Only the watcher that holds the state's lock makes one, so only it
// notifies; a click starts the window entry at the card.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/notifier.hpp"
#include "render/calendar.hpp"
#include "watcher/notice_record.hpp"
#include "watcher/notifications.hpp"
#include "watcher/watcher_settings.hpp"

namespace dashboard::watcher {

class NoticeThread {
 public:
  using Say = std::function<void(const std::string& line)>;

  // Reads which rows the dashboard holds, so that only later ones count as
  // new, and starts the thread. `say` writes one line of the watcher's log.
  NoticeThread(const WatcherSettings& settings, Say say);
  ~NoticeThread();  // ends the thread and the notifier
  NoticeThread(const NoticeThread&) = delete;
  NoticeThread& operator=(const NoticeThread&) = delete;

  // A document was recorded.
  void arrived();
  // The start's backlog is done: what it recorded is told as one summary,
  // and the digest and the reminders may begin.
  void caught_up();

 private:
  void run(std::stop_token stop);
  void tell_new_cards();
  void tell_digest(LocalMinute now);
  void tell_reminders(LocalMinute now);
  // The dashboard's cards read afresh, the clicks' map and the items renewed;
  // false (said once until a read succeeds) when the database cannot be read.
  bool read_dashboard();
  void show(const platform::Notification& notification);
  void open_card(const std::string& key);
  void save_record(const common::Date& today);

  const WatcherSettings& settings_;
  Say say_;
  std::unique_ptr<platform::Notifier> notifier_;
  const std::filesystem::path record_path_;

  std::mutex mutex_;  // guards arrivals_, caught_up_ and wake_
  std::condition_variable_any wake_cv_;
  Gathering arrivals_;
  bool caught_up_ = false;
  bool wake_ = false;

  std::mutex clicks_mutex_;                   // guards row_of_key_
  std::map<std::string, long long> row_of_key_;  // the newest row of each card, for a click

  // The notice thread's alone:
  std::optional<long long> seen_up_to_;  // the newest row already told of, once known
  bool summary_given_ = false;
  bool read_failing_ = false;
  std::vector<CardFacts> cards_;
  std::vector<render::ScheduleItem> items_;
  std::optional<std::chrono::steady_clock::time_point> items_read_at_;
  std::string digest_checked_;  // the day the digest was last decided
  NoticeRecord record_;

  std::jthread thread_;
};

}  // namespace dashboard::watcher
