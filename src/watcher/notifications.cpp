// The notifications' rules and texts. Counts are of cards, not of files or of
// deadlines: a 본문 and its 첨부 are one 공문, and a card due twice in a day
// is one line of the digest. Every text is fitted by the notifier itself.
#include "watcher/notifications.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>

#include "common/utf8.hpp"

namespace dashboard::watcher {
namespace {

// Turns dashboard cards and schedule items into notifications, keeping no state: the caller passes
// in the time, the newest row seen and what was already given. Cards go through card_facts and
// new_cards to new_gongmun_notice, and newest_row then moves the mark, so it must run after
// new_cards. Schedule items feed deadline_digest directly, or reminders_of, reminders_due and
// reminder_notice in turn. Times are local minutes counted in one number across days, so comparing
// and subtracting them works over midnight.
constexpr long long MINUTES_PER_DAY = 24 * 60;

// Division in C++ cuts toward zero, which would put minute -1 in day 0; rounding down gives day
// -1, where it belongs.
long long floor_div(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// "HH:MM" as minutes of the day; 24:00 is the day's end.
std::optional<int> minute_of_day(const std::string& time) {
  // The shape is checked first, so the fixed positions below exist. "24:00" gives 1440, which
  // local_minute turns into 00:00 of the next day.
  if (time.size() != 5 || time[2] != ':') return std::nullopt;
  auto hours = common::parse_decimal_int(time.substr(0, 2));
  auto minutes = common::parse_decimal_int(time.substr(3, 2));
  if (!hours || !minutes) return std::nullopt;
  return static_cast<int>(*hours * 60 + *minutes);
}

std::optional<common::Date> iso_day(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto y = common::parse_decimal_int(text.substr(0, 4));
  auto m = common::parse_decimal_int(text.substr(5, 2));
  auto d = common::parse_decimal_int(text.substr(8, 2));
  if (!y || !m || !d || !common::is_valid_date(int(*y), int(*m), int(*d))) return std::nullopt;
  return common::Date{int(*y), int(*m), int(*d)};
}

std::string lines_of(const std::vector<std::string>& lines, std::size_t listed) {
  std::string out;
  for (std::size_t i = 0; i < lines.size() && i < listed; ++i) out += (i ? "\n" : "") + lines[i];
  // The rest is counted, not dropped silently: 7 lines with 5 listed end in "외 2건".
  if (lines.size() > listed) out += "\n외 " + std::to_string(lines.size() - listed) + "건";
  return out;
}

}  // namespace

LocalMinute local_minute(const common::Date& date, int minute_of_day) {
  return common::days_from_civil(date) * MINUTES_PER_DAY + minute_of_day;
}

common::Date date_of(LocalMinute minute) { return common::civil_from_days(floor_div(minute, MINUTES_PER_DAY)); }

std::string shown_title(const std::string& title, const std::string& filename) {
  std::string t = common::trim(title);
  if (!t.empty()) return t;
  std::size_t dot = filename.rfind('.');
  // Only the last extension goes, so "a.b.hwp" shows as "a.b"; a name whose only dot comes first,
  // such as ".hwp", stays whole.
  return common::trim(dot == std::string::npos || dot == 0 ? filename : filename.substr(0, dot));
}

std::vector<CardFacts> card_facts(const std::vector<render::DocSet>& sets) {
  std::vector<CardFacts> cards;
  cards.reserve(sets.size());
  for (const render::DocSet& set : sets) {
    const render::SetMember& primary = render::primary_of(set);
    CardFacts card;
    card.key = set.key;
    std::string title = primary.fields ? render::given_text(*primary.fields, "title") : std::string();
    card.title = shown_title(title, primary.row.filename);
    if (primary.fields) {
      card.organization = common::trim(render::given_text(*primary.fields, "organization"));
      card.other = render::given_text(*primary.fields, "kind") == "기타";
    }
    // Starts at the largest value so that the first member's id replaces it.
    card.first_id = LLONG_MAX;
    for (const render::SetMember& m : set.members) {
      card.first_id = std::min(card.first_id, m.row.id);
      card.newest_id = std::max(card.newest_id, m.row.id);
    }
    cards.push_back(std::move(card));
  }
  return cards;
}

std::vector<CardFacts> new_cards(const std::vector<CardFacts>& cards, long long seen_up_to) {
  std::vector<CardFacts> out;
  for (const CardFacts& card : cards) {
    // The card's oldest row decides: with rows up to 40 seen, a card of rows 38 and 41 is an old
    // one that gained a file and is not announced.
    if (card.first_id > seen_up_to && !card.other) out.push_back(card);
  }
  return out;
}

long long newest_row(const std::vector<CardFacts>& cards, long long floor) {
  // The given floor is the least result, so the mark never moves back when cards disappear, and no
  // cards return it unchanged.
  for (const CardFacts& card : cards) floor = std::max(floor, card.newest_id);
  return floor;
}

std::optional<platform::Notification> new_gongmun_notice(const std::vector<CardFacts>& cards) {
  if (cards.empty()) return std::nullopt;
  if (cards.size() == 1) {
    const CardFacts& card = cards.front();
    std::string body = card.title;
    if (!card.organization.empty()) body += "\n" + card.organization;
    return platform::Notification{"새 공문", body, card.key};
  }
  std::vector<std::string> titles;
  for (const CardFacts& card : cards) titles.push_back(card.title);
  // Several cards have no single one to open, so the key stays empty.
  return platform::Notification{"새 공문 " + std::to_string(cards.size()) + "건", lines_of(titles, TITLES_LISTED), ""};
}

void note_arrival(Gathering& gathering, std::chrono::steady_clock::time_point now) {
  if (!gathering.first) gathering.first = now;
  gathering.last = now;
}

bool gathering_over(const Gathering& gathering, std::chrono::steady_clock::time_point now) {
  if (!gathering.first) return false;
  // Ends after a quiet spell or at a total length, so a steady flow of arrivals cannot put the
  // notice off forever. note_arrival sets both times together.
  return now - *gathering.last >= GATHER_QUIET || now - *gathering.first >= GATHER_AT_MOST;
}

bool digest_due(LocalMinute now, const std::string& last_given) {
  const LocalMinute minute = now - floor_div(now, MINUTES_PER_DAY) * MINUTES_PER_DAY;
  // An empty last_given equals no date, so the first digest is due once the minute is reached.
  return minute >= DIGEST_MINUTE_OF_DAY && last_given != common::iso_date(date_of(now));
}

std::optional<platform::Notification> deadline_digest(const std::vector<render::ScheduleItem>& items,
                                                      const common::Date& today) {
  // Tomorrow is found through the day number, which carries over month and year ends.
  const std::string days[2] = {common::iso_date(today),
                               common::iso_date(common::civil_from_days(common::days_from_civil(today) + 1))};
  const char* names[2] = {"오늘", "내일"};
  struct Line {
    std::string key;
    int minute;  // the earliest time of the card that day; untimed after every time
    std::size_t order;
    std::string title;
  };
  std::vector<Line> per_day[2];
  for (std::size_t i = 0; i < items.size(); ++i) {
    const render::ScheduleItem& item = items[i];
    if (item.done || !item.date) continue;
    for (int d = 0; d < 2; ++d) {
      if (*item.date != days[d]) continue;
      int minute = item.time ? minute_of_day(*item.time).value_or(INT_MAX) : INT_MAX;
      // A card met again on the same day keeps its first title and takes the earlier time: 15:00
      // and then 10:00 give one line at 10:00, and a timed item replaces an untimed one's INT_MAX.
      auto same = std::find_if(per_day[d].begin(), per_day[d].end(), [&](const Line& l) { return l.key == item.group_key; });
      if (same != per_day[d].end()) {
        same->minute = std::min(same->minute, minute);
      } else {
        per_day[d].push_back({item.group_key, minute, i, shown_title(item.title, item.filename)});
      }
    }
  }
  if (per_day[0].empty() && per_day[1].empty()) return std::nullopt;
  std::string title;
  std::vector<std::string> lines;
  std::set<std::string> keys;
  for (int d = 0; d < 2; ++d) {
    std::vector<Line>& day = per_day[d];
    if (day.empty()) continue;
    // Stable, so cards with equal times, and the untimed ones at the end, keep the schedule's
    // order.
    std::stable_sort(day.begin(), day.end(), [](const Line& a, const Line& b) { return a.minute < b.minute; });
    // The word 마감 goes with the first day named: "오늘 마감 2건 · 내일 1건", or "내일 마감 1건" when today has
    // none.
    title += title.empty() ? std::string(names[d]) + " 마감 " : std::string(" · ") + names[d] + " ";
    title += std::to_string(day.size()) + "건";
    for (const Line& l : day) {
      std::string when = names[d];
      if (l.minute != INT_MAX) {
        char hhmm[32];
        std::snprintf(hhmm, sizeof hhmm, " %02d:%02d", l.minute / 60, l.minute % 60);
        when += hhmm;
      }
      lines.push_back(when + " · " + l.title);
      keys.insert(l.key);
    }
  }
  // Keys are counted, not lines, so one card due both today and tomorrow fills two lines and still
  // opens on a click.
  return platform::Notification{title, lines_of(lines, DIGEST_LINES_LISTED),
                                keys.size() == 1 ? *keys.begin() : std::string()};
}

std::vector<Reminder> reminders_of(const std::vector<render::ScheduleItem>& items) {
  std::vector<Reminder> out;
  std::set<std::string> ids;
  for (const render::ScheduleItem& item : items) {
    if (item.done || !item.date || !item.time) continue;
    std::optional<common::Date> day = iso_day(*item.date);
    std::optional<int> minute = minute_of_day(*item.time);
    if (!day || !minute) continue;
    Reminder r;
    // The date must come first, since write_notice_record prunes by the first ten characters. With
    // the time in it too, a moved deadline gets a new id and is reminded of again.
    r.id = *item.date + " " + *item.time + " " + item.group_key;
    if (!ids.insert(r.id).second) continue;
    r.due = local_minute(*day, *minute);
    r.at = r.due - REMINDER_LEAD_MINUTES;
    r.key = item.group_key;
    r.title = shown_title(item.title, item.filename);
    r.deadline_text = item.deadline_text;
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<Reminder> reminders_due(const std::vector<Reminder>& reminders, LocalMinute now,
                                    const std::set<std::string>& given) {
  std::vector<Reminder> out;
  for (const Reminder& r : reminders) {
    // The window includes its start but not the deadline itself, so a check that comes late still
    // reminds, but not once the deadline has arrived.
    if (r.at <= now && now < r.due && !given.count(r.id)) out.push_back(r);
  }
  return out;
}

platform::Notification reminder_notice(const Reminder& reminder, LocalMinute now) {
  const LocalMinute left = reminder.due - now;
  // With the full lead left the text says one hour; a later check gives the minutes that remain,
  // such as "40분 뒤 마감".
  std::string title = left >= REMINDER_LEAD_MINUTES ? "1시간 뒤 마감" : std::to_string(left) + "분 뒤 마감";
  return {title, reminder.title + "\n" + reminder.deadline_text, reminder.key};
}

}  // namespace dashboard::watcher
