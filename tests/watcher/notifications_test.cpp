// The notifications' rules and texts on tables: which cards count as new (per
// card, 기타 left out), when gathered arrivals are told, the digest's texts
// and its once-a-day rule, and the hour before a timed deadline, none of them
// for a card marked 완료.
#include "watcher/notifications.hpp"

#include <gtest/gtest.h>

namespace dashboard::watcher {
namespace {

using namespace std::chrono_literals;
using common::Date;

// Builds a row that differs from the others only in id, file name and fields. The fields go in as
// raw text, so a test can also pass text that is not JSON.
store::DocumentRow row(long long id, const std::string& filename, const std::string& fields_json) {
  store::DocumentRow r;
  r.id = id;
  r.filename = filename;
  r.processed_at = "2026-09-01T10:00:00";
  r.status = "disabled";
  r.fields_json = fields_json;
  return r;
}

// Keeps the cards' order, so comparing the keys checks the sorting as well as the grouping.
std::vector<std::string> keys_of(const std::vector<CardFacts>& cards) {
  std::vector<std::string> keys;
  for (const CardFacts& c : cards) keys.push_back(c.key);
  return keys;
}

TEST(NewCards, OneCardPerSetOnlyWhenAllItsRowsAreNewAndNotOther) {
  // Rows newest first, as the dashboard reads them.
  auto sets = render::build_doc_sets(
      {row(9, "(한빛초등학교-1782 (첨부) 교육청) 붙임.hwp", "{\"kind\": \"기타\"}"),
       row(8, "(한빛초등학교-1782 (본문) 교육청) 현장체험학습 안내.hwp",
           "{\"title\": \"현장체험학습 안내\", \"organization\": \"교육청\", \"kind\": \"공문\"}"),
       row(7, "(한빛초등학교-1700 (첨부) 교육청) 서식.hwp", "{}"),
       row(6, "메뉴판.pdf", "{\"kind\": \"기타\"}"),
       row(5, "보고서.hwp", "not json"),
       row(4, "(한빛초등학교-1700 (본문) 교육청) 설문.hwp", "{\"title\": \"설문\"}")},
      {}, {}, {}, {});
  // Rows 9 and 8 share one number in their file names and rows 7 and 4 another, so each pair makes
  // one card. Rows 6 and 5 have no number and stand alone under a key made from their id. The
  // cards follow their newest rows: 9, 7, 6, 5. The 기타 card is still here; it is new_cards that
  // leaves it out.
  std::vector<CardFacts> cards = card_facts(sets);
  ASSERT_EQ(keys_of(cards), (std::vector<std::string>{"한빛초등학교-1782", "한빛초등학교-1700", "__single__6",
                                                      "__single__5"}));
  EXPECT_EQ(cards[0].title, "현장체험학습 안내");
  EXPECT_EQ(cards[0].organization, "교육청");
  EXPECT_FALSE(cards[0].other) << "the 본문 decides, not a 기타 attachment";
  // first_id is the set's lowest row id and newest_id its highest. The first decides whether a
  // card is new, the second how far the rows have been seen.
  EXPECT_EQ(cards[0].first_id, 8);
  EXPECT_EQ(cards[0].newest_id, 9);
  // Row 5's fields do not parse, which costs it neither its card nor a title: the file name
  // without its extension steps in.
  EXPECT_EQ(cards[3].title, "보고서");

  // A card is new only when its first_id is above seen_up_to. At 4, the card of rows 7 and 4 drops
  // out because its first row is 4, while row 5 still counts. At 8, the card of rows 9 and 8 is
  // old although row 9 came later.
  const struct {
    long long seen_up_to;
    std::vector<std::string> expected;
  } cases[] = {
      {0, {"한빛초등학교-1782", "한빛초등학교-1700", "__single__5"}},
      {4, {"한빛초등학교-1782", "__single__5"}},  // 1700's 본문 was there before: its 첨부 is no new 공문
      {5, {"한빛초등학교-1782"}},
      {8, {}},                                      // a late 첨부 of a card already told
      {9, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keys_of(new_cards(cards, c.seen_up_to)), c.expected) << c.seen_up_to;
  }
  // With no cards the second argument comes back as it was, so an empty list cannot pull the mark
  // back to 0 and make old cards new again.
  EXPECT_EQ(newest_row(cards, 0), 9);
  EXPECT_EQ(newest_row({}, 12), 12);
}

CardFacts card(const std::string& key, const std::string& title, const std::string& organization = "") {
  CardFacts c;
  c.key = key;
  c.title = title;
  c.organization = organization;
  return c;
}

TEST(NewGongmunNotice, OneCardByItsTitleSeveralByTheirFirstTitles) {
  // A single card gives its key to the notice; several leave the key empty, since no one card
  // stands for them all. Five cards show three titles and count the other two in a last line.
  const struct {
    std::vector<CardFacts> cards;
    std::optional<platform::Notification> expected;
  } cases[] = {
      {{}, std::nullopt},
      {{card("k1", "현장체험학습 안내", "교육청")}, platform::Notification{"새 공문", "현장체험학습 안내\n교육청", "k1"}},
      {{card("k1", "안내")}, platform::Notification{"새 공문", "안내", "k1"}},
      {{card("k1", "가"), card("k2", "나")}, platform::Notification{"새 공문 2건", "가\n나", ""}},
      {{card("k1", "가"), card("k2", "나"), card("k3", "다"), card("k4", "라"), card("k5", "마")},
       platform::Notification{"새 공문 5건", "가\n나\n다\n외 2건", ""}},
  };
  for (const auto& c : cases) {
    auto got = new_gongmun_notice(c.cards);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.cards.size();
    if (!got) continue;
    EXPECT_EQ(got->title, c.expected->title);
    EXPECT_EQ(got->body, c.expected->body);
    EXPECT_EQ(got->card_key, c.expected->card_key);
  }
}

TEST(Gathering, ToldAfterAQuietSpellOrAtMostEightSecondsAfterTheFirst) {
  // The times are made up, so nothing here sleeps. The added hour keeps an arrival at 0ms apart
  // from the clock's own zero.
  const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
  // Either of two waits ends the gathering. At 7s the burst has been quiet for 1s and is 7s old,
  // so it goes on. At 8s it has been quiet for only half a second, but the first arrival is 8s
  // back, which is enough. The paused burst ends by its 3s of quiet alone.
  const struct {
    const char* name;
    std::vector<std::chrono::milliseconds> arrivals;  // after t0
    std::chrono::milliseconds now;
    bool over;
  } cases[] = {
      {"nothing arrived", {}, 60s, false},
      {"one, just now", {0ms}, 1s, false},
      {"one, quiet since", {0ms}, 3s, true},
      {"a burst still going", {0ms, 2s, 4s, 6s}, 7s, false},
      {"a burst past the longest wait", {0ms, 2s, 4s, 6s, 7500ms}, 8s, true},
      {"a burst that paused", {0ms, 1s, 2s}, 5s, true},
  };
  for (const auto& c : cases) {
    Gathering g;
    for (auto at : c.arrivals) note_arrival(g, t0 + at);
    EXPECT_EQ(gathering_over(g, t0 + c.now), c.over) << c.name;
  }
}

render::ScheduleItem item(const std::string& key, std::optional<std::string> date, std::optional<std::string> time,
                          bool done = false, const std::string& title = "") {
  render::ScheduleItem i;
  i.group_key = key;
  i.date = std::move(date);
  i.time = std::move(time);
  i.done = done;
  i.title = title;
  i.filename = key + ".hwp";
  // Reads i.date and i.time, not the parameters, which were moved from above. An item without a
  // date shows "?" in its place.
  i.deadline_text = "제출: " + i.date.value_or("?") + (i.time ? " " + *i.time : std::string()) + "까지";
  return i;
}

TEST(DeadlineDigest, TodayAndTomorrowByCardWithTheirTitlesAndNeverADoneCard) {
  const Date today{2026, 9, 4};
  // Today's lines come before tomorrow's, and within a day timed ones before untimed, whatever the
  // order of the items. A day with nothing due is left out of the title. Seven cards give five
  // lines and a count of the other two, and only a digest of one card carries its key.
  const struct {
    const char* name;
    std::vector<render::ScheduleItem> items;
    std::optional<platform::Notification> expected;
  } cases[] = {
      {"nothing due", {item("a", "2026-09-03", {}), item("b", "2026-09-06", {}), item("c", {}, {})}, std::nullopt},
      {"only done cards due", {item("a", "2026-09-04", "17:00", true), item("b", "2026-09-05", {}, true)}, std::nullopt},
      {"today and tomorrow",
       {item("a", "2026-09-04", {}, false, "설문"), item("b", "2026-09-05", {}), item("c", "2026-09-04", "09:30"),
        item("d", "2026-09-04", "17:00", true)},
       platform::Notification{"오늘 마감 2건 · 내일 1건", "오늘 09:30 · c\n오늘 · 설문\n내일 · b", ""}},
      {"tomorrow alone, one card", {item("b", "2026-09-05", "10:00", false, "계획")},
       platform::Notification{"내일 마감 1건", "내일 10:00 · 계획", "b"}},
      {"a card due twice today counts once, at its first time",
       {item("a", "2026-09-04", "18:00"), item("a", "2026-09-04", "11:00")},
       platform::Notification{"오늘 마감 1건", "오늘 11:00 · a", "a"}},
      {"many",
       {item("a", "2026-09-04", {}), item("b", "2026-09-04", {}), item("c", "2026-09-04", {}), item("d", "2026-09-04", {}),
        item("e", "2026-09-05", {}), item("f", "2026-09-05", {}), item("g", "2026-09-05", {})},
       platform::Notification{"오늘 마감 4건 · 내일 3건", "오늘 · a\n오늘 · b\n오늘 · c\n오늘 · d\n내일 · e\n외 2건", ""}},
  };
  for (const auto& c : cases) {
    auto got = deadline_digest(c.items, today);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->title, c.expected->title) << c.name;
    EXPECT_EQ(got->body, c.expected->body) << c.name;
    EXPECT_EQ(got->card_key, c.expected->card_key) << c.name;
  }
}

TEST(DigestDue, OnceADayFrom0830) {
  const Date day{2026, 9, 4};
  // The digest is due from minute 510 of the day, that minute included, unless last_given is
  // today's date. An empty last_given means none was given yet.
  const struct {
    int minute_of_day;
    std::string last_given;
    bool due;
  } cases[] = {
      {8 * 60 + 29, "", false},            // a start before 08:30 waits for it
      {8 * 60 + 30, "", true},
      {8 * 60 + 30, "2026-09-03", true},
      {13 * 60, "2026-09-03", true},       // the first start after it
      {13 * 60, "2026-09-04", false},      // given today already
      {23 * 60 + 59, "2026-09-04", false},
      {0, "2026-09-04", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(digest_due(local_minute(day, c.minute_of_day), c.last_given), c.due)
        << c.minute_of_day << " " << c.last_given;
  }
  EXPECT_TRUE(digest_due(local_minute(Date{2026, 9, 5}, 9 * 60), "2026-09-04")) << "and again the next day";
}

TEST(Reminders, AnHourBeforeATimedDeadlineOnceAndNeverForADoneCard) {
  const Date day{2026, 9, 4};
  auto at = [&](int hour, int minute) { return local_minute(day, hour * 60 + minute); };
  std::vector<render::ScheduleItem> items = {
      item("a", "2026-09-04", "17:00", false, "설문 제출"),
      item("a", "2026-09-04", "17:00"),         // the same card and moment: one reminder
      item("b", "2026-09-04", "17:00", true),   // 완료
      item("c", "2026-09-04", {}),              // no time of day
      item("d", "2026-09-05", "00:30"),         // its hour begins the day before
      item("e", {}, "10:00"),
  };
  // Six items leave two reminders: the repeated one, the done one and those lacking a date or a
  // time make none. A reminder's at is the moment to tell it, not the deadline, so 00:30 on the
  // 5th becomes 23:30 on the 4th.
  std::vector<Reminder> reminders = reminders_of(items);
  ASSERT_EQ(reminders.size(), 2u);
  EXPECT_EQ(reminders[0].id, "2026-09-04 17:00 a");
  EXPECT_EQ(reminders[1].at, at(23, 30));

  // A reminder is due from its hour's first minute up to, but not including, the deadline: 16:00
  // counts and 17:00 does not. The ids in given keep one from being told twice; at 23:45 the first
  // is left out by time alone.
  const struct {
    LocalMinute now;
    std::set<std::string> given;
    std::vector<std::string> due;
  } cases[] = {
      {at(15, 59), {}, {}},
      {at(16, 0), {}, {"2026-09-04 17:00 a"}},
      {at(16, 40), {}, {"2026-09-04 17:00 a"}},  // a start inside the hour tells it late
      {at(16, 40), {"2026-09-04 17:00 a"}, {}},
      {at(17, 0), {}, {}},                        // past: never
      {at(23, 45), {}, {"2026-09-05 00:30 d"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> due;
    for (const Reminder& r : reminders_due(reminders, c.now, c.given)) due.push_back(r.id);
    EXPECT_EQ(due, c.due) << c.now;
  }

  // The title counts the minutes left until the deadline, not a fixed hour: 60 at 16:00 reads as
  // one hour, 20 at 16:40 as twenty minutes. The body also shows that the first of the two equal
  // items was kept, as the second has no title.
  platform::Notification on_time = reminder_notice(reminders[0], at(16, 0));
  EXPECT_EQ(on_time.title, "1시간 뒤 마감");
  EXPECT_EQ(on_time.body, "설문 제출\n제출: 2026-09-04 17:00까지");
  EXPECT_EQ(on_time.card_key, "a");
  EXPECT_EQ(reminder_notice(reminders[0], at(16, 40)).title, "20분 뒤 마감");
}

TEST(ShownTitle, TheTitleElseTheFileNameWithoutItsExtension) {
  // The title is trimmed and wins when anything is left. Otherwise only the last extension goes,
  // so "a.b.pdf" keeps "a.b", and a name that is nothing but an extension stays whole rather than
  // leave an empty title.
  const struct {
    std::string title, filename, expected;
  } cases[] = {
      {"  안내  ", "a.hwp", "안내"},
      {"", "(한빛초등학교-1782 (본문) 교육청) 안내.hwp", "(한빛초등학교-1782 (본문) 교육청) 안내"},
      {"", "README", "README"},
      {"", ".hwp", ".hwp"},
      {"", "a.b.pdf", "a.b"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown_title(c.title, c.filename), c.expected) << c.filename;
}

}  // namespace
}  // namespace dashboard::watcher
