// The card annotation files: memos, card status, card assignment, manual set
// links and deadline corrections, each a small CSV file in the spreadsheet
// dialect, plus the schedule
// export written on every page render. Missing files read as empty. Changes of
// one file are serialised by its change lock, within the process and across
// processes, and every rewrite replaces the file atomically, so no reader ever
// sees a partly written file. I/O failures are thrown as std::runtime_error; a
// change whose file another program still holds open after a short wait (a
// spreadsheet program, on Windows) throws platform::FileInUse, naming the file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/settings.hpp"

namespace dashboard::store {

// An insertion-ordered map: a key keeps the place of its first occurrence.
template <typename V>
using OrderedMap = std::vector<std::pair<std::string, V>>;

// One memo row, keyed by the file's own header names ("timestamp", "doc_key", "text").
using MemoRow = OrderedMap<std::string>;

struct GroupLink {
  std::string group_key;
  std::string part;  // "첨부" when the file left it empty
};

// One deadline as the user wrote it in place of what the document gave.
struct CardDeadline {
  std::string label;  // what is due; empty reads as the plain "기한"
  std::string date;   // free text, as the calendar reads any deadline's date
  friend bool operator==(const CardDeadline&, const CardDeadline&) = default;
};

struct ScheduleExportRow {
  std::string date;  // YYYY-MM-DD or empty
  std::string organization;
  std::string filename;
  std::string deadline_text;
  std::string group_key;
};

std::vector<MemoRow> read_feedback(const common::Settings& settings);
void append_feedback(const common::Settings& settings, const std::string& text, const std::string& doc_key = "");

OrderedMap<std::string> read_card_status(const common::Settings& settings);
void set_card_status(const common::Settings& settings, const std::string& doc_key, const std::string& status);

OrderedMap<std::string> read_card_assignment(const common::Settings& settings);
void set_card_assignment(const common::Settings& settings, const std::string& doc_key, const std::string& assignment);

OrderedMap<GroupLink> read_group_links(const common::Settings& settings);
void set_group_link(const common::Settings& settings, const std::string& filename, const std::string& group_key,
                    const std::string& part);

// Removes the manual link of `filename`, under the file's change lock. Returns
// true iff the file held a link for it.
bool remove_group_link(const common::Settings& settings, const std::string& filename);

// The corrected deadlines by group key: keys in the order of their first row,
// each key's deadlines in file order. A key whose rows carry no date (the row
// with empty label and date that stands for "no deadline") maps to an empty
// list: the set has no deadline.
OrderedMap<std::vector<CardDeadline>> read_card_deadlines(const common::Settings& settings);

// Replaces every row of `doc_key` by one row per deadline, or by the one empty
// row of "no deadline" when `deadlines` is empty; the key keeps the place of its
// first row, a new key goes last.
void set_card_deadlines(const common::Settings& settings, const std::string& doc_key,
                        const std::vector<CardDeadline>& deadlines);

// Removes every row of `doc_key`, so the set shows its own deadlines again.
// Returns true iff the file held a row of it; with none, the file is left as it is.
bool remove_card_deadlines(const common::Settings& settings, const std::string& doc_key);

void write_schedule_csv(const common::Settings& settings, const std::vector<ScheduleExportRow>& items);

// Forwards to delete_by_filenames; returns the number of rows deleted.
int delete_documents(const common::Settings& settings, const std::vector<std::string>& filenames);

}  // namespace dashboard::store
