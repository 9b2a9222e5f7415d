// The notice thread wakes every second while arrivals wait to be told and
// every TICK otherwise, which is how close to 08:30 and to an hour before a
// deadline it tells them. What it tells is read afresh from the dashboard,
// as the page would show it, just before: a card marked 완료 a moment ago is
// not reminded of, a 기타 document is not announced.
#include "watcher/notice_thread.hpp"

#include "common/clock.hpp"
#include "common/utf8.hpp"
#include "platform/paths.hpp"
#include "platform/platform.hpp"
#include "platform/process.hpp"
#include "render/page.hpp"

namespace dashboard::watcher {
namespace {

using SteadyClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto TICK = 20s;
constexpr auto GATHER_LOOK = 1s;
// How old the schedule may be when the next reminder is looked for; each
// reminder is checked against a fresh read before it is shown.
constexpr auto ITEMS_FRESH_FOR = 2min;

constexpr const char* WINDOW_ENTRY = "papyrn-dashboard" DASHBOARD_EXECUTABLE_SUFFIX;

LocalMinute local_now() {
  const std::string now = common::local_iso_timestamp();  // YYYY-MM-DDTHH:MM:SS
  auto number = [&](std::size_t at, std::size_t n) {
    return static_cast<int>(common::parse_decimal_int(now.substr(at, n)).value_or(0));
  };
  return local_minute({number(0, 4), number(5, 2), number(8, 2)}, number(11, 2) * 60 + number(14, 2));
}

}  // namespace

NoticeThread::NoticeThread(const WatcherSettings& settings, Say say)
    : settings_(settings), say_(std::move(say)), record_path_(notice_record_path(settings.state_dir)) {
  record_ = read_notice_record(record_path_);
  if (read_dashboard()) seen_up_to_ = newest_row(cards_, 0);
  notifier_ = platform::desktop_notifier({[this](const std::string& key) { open_card(key); }, say_});
  thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

NoticeThread::~NoticeThread() {
  thread_.request_stop();
  thread_.join();
  // Before the map a click reads goes.
  notifier_.reset();
}

void NoticeThread::arrived() {
  std::lock_guard lock(mutex_);
  note_arrival(arrivals_, SteadyClock::now());
  wake_ = true;
  wake_cv_.notify_all();
}

void NoticeThread::caught_up() {
  std::lock_guard lock(mutex_);
  if (caught_up_) return;
  caught_up_ = true;
  wake_ = true;
  wake_cv_.notify_all();
}

void NoticeThread::run(std::stop_token stop) {
  platform::set_thread_name("papyrn-notify");
  while (!stop.stop_requested()) {
    bool caught_up = false;
    bool tell_new = false;
    {
      std::unique_lock lock(mutex_);
      wake_cv_.wait_for(lock, stop, arrivals_.first ? GATHER_LOOK : TICK, [this] { return wake_; });
      wake_ = false;
      if (stop.stop_requested()) return;
      caught_up = caught_up_;
      tell_new = caught_up && (!summary_given_ || gathering_over(arrivals_, SteadyClock::now()));
      if (tell_new) arrivals_ = {};
    }
    if (!caught_up) continue;
    if (tell_new) {
      summary_given_ = true;
      tell_new_cards();
    }
    const LocalMinute now = local_now();
    tell_digest(now);
    tell_reminders(now);
  }
}

void NoticeThread::tell_new_cards() {
  if (!read_dashboard()) {
    std::lock_guard lock(mutex_);
    note_arrival(arrivals_, SteadyClock::now());  // told once the database reads again
    return;
  }
  if (!seen_up_to_) {
    // The start could not tell which rows were there before it: none is new.
    seen_up_to_ = newest_row(cards_, 0);
    return;
  }
  std::vector<CardFacts> fresh = new_cards(cards_, *seen_up_to_);
  seen_up_to_ = newest_row(cards_, *seen_up_to_);
  if (auto notice = new_gongmun_notice(fresh)) show(*notice);
}

void NoticeThread::tell_digest(LocalMinute now) {
  const common::Date today = date_of(now);
  const std::string day = common::iso_date(today);
  if (digest_checked_ == day || !digest_due(now, record_.digest_date)) return;
  if (!read_dashboard()) return;
  digest_checked_ = day;
  if (auto digest = deadline_digest(items_, today)) {
    show(*digest);
    record_.digest_date = day;
    save_record(today);
  }
}

void NoticeThread::tell_reminders(LocalMinute now) {
  if (!items_read_at_ || SteadyClock::now() - *items_read_at_ >= ITEMS_FRESH_FOR) read_dashboard();
  if (reminders_due(reminders_of(items_), now, record_.reminders).empty() || !read_dashboard()) return;
  std::vector<Reminder> due = reminders_due(reminders_of(items_), now, record_.reminders);
  for (const Reminder& reminder : due) {
    show(reminder_notice(reminder, now));
    record_.reminders.insert(reminder.id);
  }
  if (!due.empty()) save_record(date_of(now));
}

bool NoticeThread::read_dashboard() {
  try {
    std::vector<render::DocSet> sets = render::dashboard_sets(settings_.dashboard);
    items_ = render::schedule_items(sets, common::today_local());
    cards_ = card_facts(sets);
    items_read_at_ = SteadyClock::now();
    std::lock_guard lock(clicks_mutex_);
    row_of_key_.clear();
    for (const CardFacts& card : cards_) row_of_key_[card.key] = card.newest_id;
  } catch (const std::exception& e) {
    if (!read_failing_) say_("알림에 쓸 대시보드를 읽지 못했습니다: " + common::make_valid_utf8(e.what()));
    read_failing_ = true;
    return false;
  }
  read_failing_ = false;
  return true;
}

void NoticeThread::show(const platform::Notification& notification) {
  if (notifier_) notifier_->show(notification);
}

// The window entry takes the card's newest row, not its key: a key is a file
// name's words or what the user typed, and no such text goes on a command
// line, where every process of the machine can read it.
void NoticeThread::open_card(const std::string& key) {
  platform::ProgramCall call{platform::path_to_utf8(platform::app_base_dir() / WINDOW_ENTRY), {}};
  {
    std::lock_guard lock(clicks_mutex_);
    if (auto it = row_of_key_.find(key); it != row_of_key_.end()) {
      call.args = {"--document", std::to_string(it->second)};
    }
  }
  if (!platform::start_program(call)) say_("대시보드 창을 열지 못했습니다: " + call.program);
}

void NoticeThread::save_record(const common::Date& today) {
  try {
    write_notice_record(record_path_, record_, today);
  } catch (const std::exception& e) {
    say_("알림 기록을 쓰지 못했습니다 (같은 알림이 다음 시작 때 한 번 더 올 수 있습니다): " +
         common::make_valid_utf8(e.what()));
  }
}

}  // namespace dashboard::watcher
