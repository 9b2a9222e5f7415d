// The annotation files. Every change of a file runs under that file's change
// lock (held across threads and processes) and replaces the file through a
// temporary file and a rename, so two changes never lose one another and a
// reader sees the old or the new file whole; memos are appended, and read,
// under the same lock, and a failed append leaves the file as it was.
#include "store/annotations.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "common/clock.hpp"
#include "common/csv.hpp"
#include "platform/files.hpp"
#include "store/document_store.hpp"

namespace dashboard::store {
namespace {

namespace fs = std::filesystem;
using common::CsvRow;

const std::vector<std::string_view> FEEDBACK_HEADER = {"timestamp", "doc_key", "text"};
const std::vector<std::string_view> OLD_FEEDBACK_HEADER = {"timestamp", "text"};
const std::vector<std::string_view> CARD_STATUS_HEADER = {"doc_key", "status"};
const std::vector<std::string_view> CARD_ASSIGNMENT_HEADER = {"doc_key", "assignment"};
const std::vector<std::string_view> GROUP_LINKS_HEADER = {"filename", "group_key", "part"};
const std::vector<std::string_view> CARD_DEADLINES_HEADER = {"doc_key", "label", "date"};
const std::vector<std::string_view> SCHEDULE_HEADER = {"date", "organization", "filename", "deadline_text",
                                                       "group_key"};
constexpr std::string_view DEFAULT_PART = "첨부";
// How long a change waits for another program to let go of its file: our own
// readers hold a file for a moment only, so a file still held after this is
// open in another program, and the user is told so at once.
constexpr std::chrono::milliseconds ANNOTATION_PATIENCE{300};

// A file read as its header row and the rows below it.
struct Table {
  CsvRow header;
  std::vector<CsvRow> rows;

  // Index of a header name; a name given twice reads from its last column.
  std::optional<std::size_t> column(std::string_view name) const {
    for (std::size_t i = header.size(); i-- > 0;) {
      if (header[i] == name) return i;
    }
    return std::nullopt;
  }
};

// Runs `change` again while another program holds its file, for as long as
// ANNOTATION_PATIENCE allows; then the FileInUse reaches the caller.
template <typename Change>
void patiently(Change change) {
  const auto give_up = std::chrono::steady_clock::now() + ANNOTATION_PATIENCE;
  for (;;) {
    try {
      change();
      return;
    } catch (const platform::FileInUse&) {
      if (std::chrono::steady_clock::now() >= give_up) throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::optional<Table> read_table(const fs::path& path) {
  std::optional<std::string> text = platform::read_file(path);
  if (!text) return std::nullopt;
  std::vector<CsvRow> rows = common::parse_csv(*text);
  Table table;
  if (rows.empty()) return table;
  table.header = std::move(rows.front());
  rows.erase(rows.begin());
  table.rows = std::move(rows);
  return table;
}

// The field of a row in a column, empty for a short row or a missing column.
const std::string& field(const CsvRow& row, std::optional<std::size_t> column) {
  static const std::string EMPTY;
  return column && *column < row.size() ? row[*column] : EMPTY;
}

// Puts a value under a key; an existing key keeps its place.
template <typename V>
void put(OrderedMap<V>& map, std::unordered_map<std::string, std::size_t>& index, const std::string& key, V value) {
  auto [it, inserted] = index.emplace(key, map.size());
  if (inserted) {
    map.emplace_back(key, std::move(value));
  } else {
    map[it->second].second = std::move(value);
  }
}

OrderedMap<std::string> read_key_values(const fs::path& path, std::string_view value_column) {
  OrderedMap<std::string> map;
  std::optional<Table> table = read_table(path);
  if (!table) return map;
  auto key_col = table->column("doc_key");
  auto value_col = table->column(value_column);
  std::unordered_map<std::string, std::size_t> index;
  for (const CsvRow& row : table->rows) {
    const std::string& key = field(row, key_col);
    if (!key.empty()) put(map, index, key, field(row, value_col));
  }
  return map;
}

std::string file_text(const std::vector<std::string_view>& header, const std::vector<std::vector<std::string_view>>& rows) {
  std::string out(common::UTF8_BOM);
  common::append_csv_row(out, header);
  for (const auto& row : rows) common::append_csv_row(out, row);
  return out;
}

// One attempt: a change that meets its file held by another program is run
// again whole by patiently(), its reading included.
void rewrite(const fs::path& path, const std::vector<std::string_view>& header,
             const std::vector<std::vector<std::string_view>>& rows, bool durable = true) {
  platform::create_parent_dirs(path);
  platform::replace_file(path, file_text(header, rows), durable, std::chrono::milliseconds(0));
}

void change_key_value(const fs::path& path, const std::vector<std::string_view>& header, const std::string& key,
                      const std::string& value) {
  OrderedMap<std::string> map = read_key_values(path, header[1]);
  auto it = std::find_if(map.begin(), map.end(), [&](const auto& entry) { return entry.first == key; });
  if (!value.empty()) {
    if (it != map.end()) {
      it->second = value;
    } else {
      map.emplace_back(key, value);
    }
  } else if (it != map.end()) {
    map.erase(it);
  }
  std::vector<std::vector<std::string_view>> rows;
  rows.reserve(map.size());
  for (const auto& [k, v] : map) rows.push_back({k, v});
  rewrite(path, header, rows);
}

void set_key_value(const fs::path& path, const std::vector<std::string_view>& header, const std::string& key,
                   const std::string& value) {
  platform::FileLock lock(path);
  patiently([&] { change_key_value(path, header, key, value); });
}

// The export is opened in a spreadsheet program, and its cells come from
// analysis fields that an AI wrote from documents of other organisations: a
// cell that begins like a formula is written with a leading apostrophe, which
// makes the spreadsheet take it as text. The export is never read back.
std::string spreadsheet_text(const std::string& cell) {
  if (!cell.empty() && std::string_view("=+-@").find(cell.front()) != std::string_view::npos) return "'" + cell;
  return cell;
}

void add_memo_row(const fs::path& path, std::string row) {
  std::optional<std::string> existing = platform::read_file(path);
  std::vector<CsvRow> rows = existing ? common::parse_csv(*existing) : std::vector<CsvRow>{};
  if (rows.empty()) {
    // A missing file, or one without even a header row: start it afresh.
    platform::replace_file(path, file_text(FEEDBACK_HEADER, {}) + row, true, std::chrono::milliseconds(0));
    return;
  }
  const CsvRow& header = rows.front();
  if (header.size() == 2 && header[0] == OLD_FEEDBACK_HEADER[0] && header[1] == OLD_FEEDBACK_HEADER[1]) {
    // The earlier two-column form: carry its memos over with an empty doc_key.
    std::vector<std::vector<std::string_view>> upgraded;
    upgraded.reserve(rows.size());
    for (std::size_t i = 1; i < rows.size(); ++i) upgraded.push_back({field(rows[i], 0), "", field(rows[i], 1)});
    platform::replace_file(path, file_text(FEEDBACK_HEADER, upgraded) + row, true, std::chrono::milliseconds(0));
    return;
  }
  // A hand-edited file may lack the final line end; the new row must not join
  // the last memo.
  char last = existing->back();
  if (last != '\n' && last != '\r') row.insert(0, "\r\n");
  platform::append_file(path, row);
}

void change_group_link(const common::Settings& settings, const std::string& filename, const std::string& group_key,
                       const std::string& part) {
  const fs::path& path = settings.GROUP_LINKS_CSV_PATH;
  OrderedMap<GroupLink> links = read_group_links(settings);
  auto it = std::find_if(links.begin(), links.end(), [&](const auto& entry) { return entry.first == filename; });
  if (!group_key.empty()) {
    GroupLink link{group_key, part.empty() ? std::string(DEFAULT_PART) : part};
    if (it != links.end()) {
      it->second = std::move(link);
    } else {
      links.emplace_back(filename, std::move(link));
    }
  } else if (it != links.end()) {
    links.erase(it);
  }
  std::vector<std::vector<std::string_view>> rows;
  rows.reserve(links.size());
  for (const auto& [name, link] : links) rows.push_back({name, link.group_key, link.part});
  rewrite(path, GROUP_LINKS_HEADER, rows);
}

}  // namespace

std::vector<MemoRow> read_feedback(const common::Settings& settings) {
  std::vector<MemoRow> memos;
  const fs::path& path = settings.FEEDBACK_CSV_PATH;
  std::optional<Table> table;
  std::error_code ec;
  // An append is not atomic for readers; holding the lock keeps half a memo
  // from being read. A missing file has nothing to lock, and reading creates
  // no file.
  if (fs::exists(path, ec) || ec) {
    platform::FileLock lock(path);
    table = read_table(path);
  }
  if (!table) return memos;
  memos.reserve(table->rows.size());
  for (const CsvRow& row : table->rows) {
    MemoRow memo;
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < table->header.size(); ++i) put(memo, index, table->header[i], field(row, i));
    memos.push_back(std::move(memo));
  }
  return memos;
}

void append_feedback(const common::Settings& settings, const std::string& text, const std::string& doc_key) {
  const fs::path& path = settings.FEEDBACK_CSV_PATH;
  platform::FileLock lock(path);
  std::string row;
  common::append_csv_row(row, {common::local_iso_timestamp(), doc_key, text});
  patiently([&] { add_memo_row(path, row); });
}

OrderedMap<std::string> read_card_status(const common::Settings& settings) {
  return read_key_values(settings.CARD_STATUS_CSV_PATH, CARD_STATUS_HEADER[1]);
}

void set_card_status(const common::Settings& settings, const std::string& doc_key, const std::string& status) {
  set_key_value(settings.CARD_STATUS_CSV_PATH, CARD_STATUS_HEADER, doc_key, status);
}

OrderedMap<std::string> read_card_assignment(const common::Settings& settings) {
  return read_key_values(settings.CARD_ASSIGNMENT_CSV_PATH, CARD_ASSIGNMENT_HEADER[1]);
}

void set_card_assignment(const common::Settings& settings, const std::string& doc_key,
                         const std::string& assignment) {
  set_key_value(settings.CARD_ASSIGNMENT_CSV_PATH, CARD_ASSIGNMENT_HEADER, doc_key, assignment);
}

OrderedMap<GroupLink> read_group_links(const common::Settings& settings) {
  OrderedMap<GroupLink> links;
  std::optional<Table> table = read_table(settings.GROUP_LINKS_CSV_PATH);
  if (!table) return links;
  auto name_col = table->column("filename");
  auto key_col = table->column("group_key");
  auto part_col = table->column("part");
  std::unordered_map<std::string, std::size_t> index;
  for (const CsvRow& row : table->rows) {
    const std::string& name = field(row, name_col);
    const std::string& key = field(row, key_col);
    if (name.empty() || key.empty()) continue;
    const std::string& part = field(row, part_col);
    put(links, index, name, GroupLink{key, part.empty() ? std::string(DEFAULT_PART) : part});
  }
  return links;
}

namespace {

void rewrite_group_links(const fs::path& path, const OrderedMap<GroupLink>& links) {
  std::vector<std::vector<std::string_view>> rows;
  rows.reserve(links.size());
  for (const auto& [name, link] : links) rows.push_back({name, link.group_key, link.part});
  rewrite(path, GROUP_LINKS_HEADER, rows);
}

}  // namespace

void set_group_link(const common::Settings& settings, const std::string& filename, const std::string& group_key,
                    const std::string& part) {
  platform::FileLock lock(settings.GROUP_LINKS_CSV_PATH);
  patiently([&] { change_group_link(settings, filename, group_key, part); });
}

bool remove_group_link(const common::Settings& settings, const std::string& filename) {
  const fs::path& path = settings.GROUP_LINKS_CSV_PATH;
  platform::FileLock lock(path);
  bool removed = false;
  patiently([&] {
    OrderedMap<GroupLink> links = read_group_links(settings);
    auto it = std::find_if(links.begin(), links.end(), [&](const auto& entry) { return entry.first == filename; });
    // Nothing to remove: the file is left as it is, and a missing one is not made.
    removed = it != links.end();
    if (!removed) return;
    links.erase(it);
    rewrite_group_links(path, links);
  });
  return removed;
}

namespace {

using DeadlinesByKey = OrderedMap<std::vector<CardDeadline>>;

void rewrite_card_deadlines(const fs::path& path, const DeadlinesByKey& corrections) {
  static const std::string NONE;
  std::vector<std::vector<std::string_view>> rows;
  for (const auto& [key, deadlines] : corrections) {
    if (deadlines.empty()) rows.push_back({key, NONE, NONE});
    for (const CardDeadline& d : deadlines) rows.push_back({key, d.label, d.date});
  }
  rewrite(path, CARD_DEADLINES_HEADER, rows);
}

}  // namespace

OrderedMap<std::vector<CardDeadline>> read_card_deadlines(const common::Settings& settings) {
  DeadlinesByKey corrections;
  std::optional<Table> table = read_table(settings.CARD_DEADLINES_CSV_PATH);
  if (!table) return corrections;
  auto key_col = table->column("doc_key");
  auto label_col = table->column("label");
  auto date_col = table->column("date");
  std::unordered_map<std::string, std::size_t> index;
  for (const CsvRow& row : table->rows) {
    const std::string& key = field(row, key_col);
    if (key.empty()) continue;
    auto [it, inserted] = index.emplace(key, corrections.size());
    if (inserted) corrections.emplace_back(key, std::vector<CardDeadline>{});
    // A row without a date names no deadline; it still marks the key corrected.
    const std::string& date = field(row, date_col);
    if (!date.empty()) corrections[it->second].second.push_back(CardDeadline{field(row, label_col), date});
  }
  return corrections;
}

void set_card_deadlines(const common::Settings& settings, const std::string& doc_key,
                        const std::vector<CardDeadline>& deadlines) {
  const fs::path& path = settings.CARD_DEADLINES_CSV_PATH;
  platform::FileLock lock(path);
  patiently([&] {
    DeadlinesByKey corrections = read_card_deadlines(settings);
    auto it = std::find_if(corrections.begin(), corrections.end(), [&](const auto& e) { return e.first == doc_key; });
    if (it != corrections.end()) {
      it->second = deadlines;
    } else {
      corrections.emplace_back(doc_key, deadlines);
    }
    rewrite_card_deadlines(path, corrections);
  });
}

bool remove_card_deadlines(const common::Settings& settings, const std::string& doc_key) {
  const fs::path& path = settings.CARD_DEADLINES_CSV_PATH;
  platform::FileLock lock(path);
  bool removed = false;
  patiently([&] {
    DeadlinesByKey corrections = read_card_deadlines(settings);
    auto it = std::find_if(corrections.begin(), corrections.end(), [&](const auto& e) { return e.first == doc_key; });
    removed = it != corrections.end();
    if (!removed) return;
    corrections.erase(it);
    rewrite_card_deadlines(path, corrections);
  });
  return removed;
}

void write_schedule_csv(const common::Settings& settings, const std::vector<ScheduleExportRow>& items) {
  std::vector<std::array<std::string, 5>> cells;
  cells.reserve(items.size());
  for (const auto& item : items) {
    cells.push_back({spreadsheet_text(item.date), spreadsheet_text(item.organization), spreadsheet_text(item.filename),
                     spreadsheet_text(item.deadline_text), spreadsheet_text(item.group_key)});
  }
  std::vector<std::vector<std::string_view>> rows;
  rows.reserve(cells.size());
  for (const auto& row : cells) rows.push_back({row.begin(), row.end()});
  // Rewritten whole on every render and never read back: a plain replacement,
  // without the change lock, without waiting for the disk, and tried once, so
  // that a spreadsheet program holding the export open costs a page load
  // nothing.
  rewrite(settings.SCHEDULE_CSV_PATH, SCHEDULE_HEADER, rows, false);
}

int delete_documents(const common::Settings& settings, const std::vector<std::string>& filenames) {
  return delete_by_filenames(settings.DB_PATH, filenames);
}

}  // namespace dashboard::store
