// The watcher's desktop notifications as decisions over plain records: which
// cards are new, when arrivals gathered together are told, whether the day's
// deadline digest is due, which timed deadlines are an hour away, and the
// texts of each. No clock, no bus, no file: the notice loop brings those in.
#pragma once

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/clock.hpp"
#include "platform/notifier.hpp"
#include "render/calendar.hpp"
#include "render/doc_sets.hpp"

namespace dashboard::watcher {

inline constexpr int DIGEST_MINUTE_OF_DAY = 8 * 60 + 30;
inline constexpr int REMINDER_LEAD_MINUTES = 60;
inline constexpr std::size_t TITLES_LISTED = 3;       // in a notice of new 공문
inline constexpr std::size_t DIGEST_LINES_LISTED = 5;  // in the deadline digest
// Arrivals are told together once none came for GATHER_QUIET, and never later
// than GATHER_AT_MOST after the first.
inline constexpr std::chrono::seconds GATHER_QUIET{3};
inline constexpr std::chrono::seconds GATHER_AT_MOST{8};

// Local wall-clock time in minutes since 1970-01-01 00:00.
using LocalMinute = long long;
LocalMinute local_minute(const common::Date& date, int minute_of_day);
common::Date date_of(LocalMinute minute);

// What the notifications know of one card on the dashboard.
struct CardFacts {
  std::string key;
  std::string title;  // the 공문's title, else its file name without the extension
  std::string organization;
  long long first_id = 0;   // the oldest of its rows
  long long newest_id = 0;  // the newest of its rows
  bool other = false;       // the reader recorded its primary document as 기타
};
std::vector<CardFacts> card_facts(const std::vector<render::DocSet>& sets);

// The title a notification shows: `title` when given, else the file name
// without its extension.
std::string shown_title(const std::string& title, const std::string& filename);

// The cards every row of which came after row `seen_up_to`, in card order,
// except those recorded as 기타: a 첨부 that joins a card already shown does
// not make it new.
std::vector<CardFacts> new_cards(const std::vector<CardFacts>& cards, long long seen_up_to);
// The highest row id of the cards; `floor` when that is higher.
long long newest_row(const std::vector<CardFacts>& cards, long long floor);

// "새 공문" with the one card's title (and sender), or "새 공문 N건" with the
// first TITLES_LISTED titles; nothing for no card. One card's notice opens it.
std::optional<platform::Notification> new_gongmun_notice(const std::vector<CardFacts>& cards);

struct Gathering {
  std::optional<std::chrono::steady_clock::time_point> first;
  std::optional<std::chrono::steady_clock::time_point> last;
};
void note_arrival(Gathering& gathering, std::chrono::steady_clock::time_point now);
// True iff arrivals wait and the time to tell them has come.
bool gathering_over(const Gathering& gathering, std::chrono::steady_clock::time_point now);

// True iff it is 08:30 or later and the digest was not given today;
// `last_given` is the YYYY-MM-DD of the last one, or empty.
bool digest_due(LocalMinute now, const std::string& last_given);

// "오늘 마감 N건 · 내일 M건" (a part without cards left out) with a line per
// card, the timed ones of a day first by time; nothing when no card not
// marked 완료 has a deadline today or tomorrow.
std::optional<platform::Notification> deadline_digest(const std::vector<render::ScheduleItem>& items,
                                                      const common::Date& today);

// The hour before a deadline with a time of day, of a card not marked 완료.
struct Reminder {
  std::string id;  // "YYYY-MM-DD HH:MM <group key>": one per card and moment
  LocalMinute at = 0;
  LocalMinute due = 0;
  std::string key;
  std::string title;
  std::string deadline_text;
};
std::vector<Reminder> reminders_of(const std::vector<render::ScheduleItem>& items);
// Those whose hour has begun by `now` and whose deadline has not passed, not
// among `given`, once each.
std::vector<Reminder> reminders_due(const std::vector<Reminder>& reminders, LocalMinute now,
                                    const std::set<std::string>& given);
// "1시간 뒤 마감" (or the minutes left, when told late) with the title and the
// deadline; opens the card.
platform::Notification reminder_notice(const Reminder& reminder, LocalMinute now);

}  // namespace dashboard::watcher
