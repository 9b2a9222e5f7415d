// The record as a small JSON object, replaced whole so a reader never sees half
// of it; unknown members and values of the wrong type are ignored.
#include "watcher/notice_record.hpp"

#include "common/json_text.hpp"
#include "platform/files.hpp"

namespace dashboard::watcher {
namespace {

// Loads and saves the digest date and the reminder ids as JSON under a size limit. Reading falls
// back to an empty record, while writing lets its errors reach the caller.
constexpr std::size_t MAX_RECORD_BYTES = 1 << 20;

}  // namespace

std::filesystem::path notice_record_path(const std::filesystem::path& state_dir) {
  return state_dir / "papyrn-notified.json";
}

NoticeRecord read_notice_record(const std::filesystem::path& path) noexcept {
  NoticeRecord record;
  try {
    // One byte more than the limit is asked for, so a file of exactly 1 MiB is still parsed while
    // a longer one shows itself by its size.
    std::optional<std::string> text = platform::read_file(path, MAX_RECORD_BYTES + 1);
    if (!text || text->size() > MAX_RECORD_BYTES) return record;
    std::optional<common::Json> value = common::parse_json(*text);
    if (!value || !value->is_object()) return record;
    if (auto d = value->find("digest_date"); d != value->end() && d->is_string()) record.digest_date = *d;
    if (auto r = value->find("reminders"); r != value->end() && r->is_array()) {
      for (const common::Json& id : *r) {
        if (id.is_string()) record.reminders.insert(id.get<std::string>());
      }
    }
  } catch (...) {
    // A fresh record, so ids gathered before the exception are not returned as if they were the
    // whole list.
    return NoticeRecord{};
  }
  return record;
}

void write_notice_record(const std::filesystem::path& path, const NoticeRecord& record, const common::Date& today) {
  const std::string first_kept = common::iso_date(today);
  common::Json file = common::Json::object();
  file["digest_date"] = record.digest_date;
  common::Json reminders = common::Json::array();
  for (const std::string& id : record.reminders) {
    // Ids start with YYYY-MM-DD, so comparing text compares dates: on 2027-01-05 an id of
    // 2027-01-04 is dropped and one of the 5th stays. Only the file is pruned; the caller's record
    // keeps its ids.
    if (id.substr(0, 10) >= first_kept) reminders.push_back(id);
  }
  file["reminders"] = std::move(reminders);
  platform::create_parent_dirs(path);
  platform::replace_file(path, common::json_text(file, common::JsonChars::as_is) + "\n");
}

}  // namespace dashboard::watcher
