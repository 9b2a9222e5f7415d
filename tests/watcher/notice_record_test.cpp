// The record of what was told: read back as written, reminders of days gone
// dropped on the next write, and a file that is missing, torn or of the wrong
// shape read as an empty record rather than an error.
#include "watcher/notice_record.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace dashboard::watcher {
namespace {

TEST(NoticeRecord, ReadsBackWhatWasWrittenWithoutDaysGone) {
  testing::TempDir dir;
  const auto path = notice_record_path(dir / "state");
  EXPECT_EQ(path.filename(), "papyrn-notified.json");
  EXPECT_TRUE(read_notice_record(path).digest_date.empty()) << "missing";
  NoticeRecord record{"2026-09-04", {"2026-09-03 17:00 a", "2026-09-04 17:00 b", "2026-09-05 09:00 한빛초등학교-1782"}};
  write_notice_record(path, record, {2026, 9, 4});
  NoticeRecord back = read_notice_record(path);
  EXPECT_EQ(back.digest_date, "2026-09-04");
  EXPECT_EQ(back.reminders, (std::set<std::string>{"2026-09-04 17:00 b", "2026-09-05 09:00 한빛초등학교-1782"}));
}

TEST(NoticeRecord, AnUnreadableFileIsAnEmptyRecord) {
  const struct {
    const char* name;
    std::string text;
    std::string digest_date;
    std::size_t reminders;
  } cases[] = {
      {"torn", "{\"digest_date\": \"2026-09-0", "", 0},
      {"not an object", "[\"2026-09-04\"]", "", 0},
      {"wrong types", "{\"digest_date\": 20260904, \"reminders\": [1, \"2026-09-04 17:00 a\", null]}", "", 1},
      {"not UTF-8", "{\"digest_date\": \"\xff\"}", "", 0},
      {"empty", "", "", 0},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    testing::write_text(dir / "papyrn-notified.json", c.text);
    NoticeRecord record = read_notice_record(dir / "papyrn-notified.json");
    EXPECT_EQ(record.digest_date, c.digest_date) << c.name;
    EXPECT_EQ(record.reminders.size(), c.reminders) << c.name;
  }
}

}  // namespace
}  // namespace dashboard::watcher
