// What the notifications have told, kept in the state folder so that a second
// start on the same day repeats nothing: the day of the last deadline digest,
// and the hours-before reminders given for deadlines not yet past.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "common/clock.hpp"

namespace dashboard::watcher {

struct NoticeRecord {
  std::string digest_date;          // YYYY-MM-DD, or empty before the first digest
  std::set<std::string> reminders;  // Reminder ids, each beginning with its deadline's date
};

// <state>/papyrn-notified.json
std::filesystem::path notice_record_path(const std::filesystem::path& state_dir);

// The record; a missing, unreadable or malformed file reads as an empty one
// (what it said may then be told once more). Never throws.
NoticeRecord read_notice_record(const std::filesystem::path& path) noexcept;

// Rewrites the file whole, leaving out reminders of days before `today`.
// Throws std::runtime_error when it cannot be written.
void write_notice_record(const std::filesystem::path& path, const NoticeRecord& record, const common::Date& today);

}  // namespace dashboard::watcher
