// The ledger file. Every line is compact JSON with an "op" member: "seen",
// "folder", "intent", "done" (older ledgers also hold "analysed", which the
// database now says). Reading applies the lines in order;
// a line that does not parse is skipped. A path is the key of what was seen, so
// its bytes must come back exactly: one that is not UTF-8 (a POSIX name in
// another encoding) is written as its display form beside its bytes in hex.
#include "watcher/ledger.hpp"

#include <sstream>

#include "common/json_text.hpp"
#include "common/utf8.hpp"
#include "platform/file_access.hpp"
#include "platform/files.hpp"
#include "watcher/file_names.hpp"

namespace dashboard::watcher {
namespace {

using common::Json;

constexpr char HEX[] = "0123456789abcdef";

void put_path(Json& j, const std::string& path) {
  j["path"] = path;
  if (common::is_valid_utf8(path)) return;
  std::string hex;
  for (unsigned char c : path) {
    hex += HEX[c >> 4];
    hex += HEX[c & 0xF];
  }
  j["path_hex"] = hex;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string path_of(const Json& j) {
  std::string hex = common::json_as_text(j, "path_hex");
  if (hex.empty() || hex.size() % 2 != 0) return common::json_as_text(j, "path");
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int high = hex_value(hex[i]);
    int low = hex_value(hex[i + 1]);
    if (high < 0 || low < 0) return common::json_as_text(j, "path");
    bytes += static_cast<char>(high << 4 | low);
  }
  return bytes;
}

Json stamp_json(const FileStamp& s) {
  Json j = Json::object();
  put_path(j, s.path);
  j["size"] = s.size;
  j["mtime"] = s.mtime;
  return j;
}

FileStamp stamp_of(const Json& j) {
  FileStamp s;
  s.path = path_of(j);
  if (j.contains("size") && j["size"].is_number_unsigned()) s.size = j["size"].get<std::uint64_t>();
  if (j.contains("mtime") && j["mtime"].is_number_integer()) s.mtime = j["mtime"].get<std::int64_t>();
  return s;
}

std::string base_name(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Ledger::Ledger(std::filesystem::path file) : file_(std::move(file)) {
  std::string text = platform::read_file(file_).value_or("");
  // A last line without its line end was cut short by a kill or a power cut;
  // the next append would glue to it and be lost with it. What it said is
  // settled again from the lines before it and the database.
  if (!text.empty() && text.back() != '\n') {
    std::size_t end = text.rfind('\n');
    text.resize(end == std::string::npos ? 0 : end + 1);
    platform::truncate_file(file_, text.size());
    platform::sync_file(file_);
  }
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) apply(line);
}

void Ledger::apply(const std::string& line) {
  auto parsed = common::parse_json(line);
  if (!parsed || !parsed->is_object()) return;
  const Json& j = *parsed;
  std::string op = common::json_as_text(j, "op");
  if (op == "seen") {
    FileStamp s = stamp_of(j);
    std::string hash = common::json_as_text(j, "hash");
    std::string reason = common::json_as_text(j, "reason");
    seen_[s.path] = {s, reason};
    if (reason == SEEN_DUPLICATE && !hash.empty()) contents_.insert({without_copy_number(base_name(s.path)), hash});
  } else if (op == "folder") {
    folders_.insert(path_of(j));
  } else if (op == "intent") {
    Processing p{stamp_of(j),
                 common::json_as_text(j, "hash"),
                 common::json_as_text(j, "filename"),
                 common::json_as_text(j, "backup_path"),
                 common::json_as_text(j, "converted_path"),
                 {}};
    if (p.backup_path.empty()) return;
    contents_.insert({without_copy_number(p.filename), p.hash});
    auto [it, fresh] = by_backup_.try_emplace(p.backup_path, processings_.size());
    if (fresh) {
      processings_.push_back(p);
    } else {
      processings_[it->second] = p;
    }
  } else if (op == "done") {
    auto it = by_backup_.find(common::json_as_text(j, "backup_path"));
    if (it == by_backup_.end()) return;
    Processing& p = processings_[it->second];
    std::string status = common::json_as_text(j, "status");
    p.status = status.empty() ? std::string("recorded") : std::move(status);
    seen_[p.stamp.path] = {p.stamp, ""};
  }
}

// Applies the written line with the same code that reads the file at start, so the state in memory
// matches what a restart would rebuild. The write and the sync come first, so memory does not run
// ahead of the file.
void Ledger::append(const std::string& line, bool durable) {
  platform::create_parent_dirs(file_);
  platform::append_file(file_, line + "\n");
  if (durable) platform::sync_file(file_);
  apply(line);
}

bool Ledger::knows(const FileStamp& stamp, bool include_old) const {
  auto it = seen_.find(stamp.path);
  if (it == seen_.end() || !(it->second.first == stamp)) return false;
  return include_old || it->second.second != SEEN_OLD;
}

bool Ledger::has_content(const std::string& filename, const std::string& hash) const {
  return contents_.count({without_copy_number(filename), hash}) > 0;
}

std::optional<std::string> Ledger::earlier_backup(const std::string& filename, const std::string& hash) const {
  // Searches from the newest, so a content processed more than once yields its latest copy. The
  // name is compared exactly, copy number included.
  for (auto it = processings_.rbegin(); it != processings_.rend(); ++it) {
    if (it->filename == filename && it->hash == hash) return it->backup_path;
  }
  return std::nullopt;
}

bool Ledger::is_new_folder(const std::string& folder) const { return folders_.count(folder) == 0; }

void Ledger::add_seen(const FileStamp& stamp, const std::string& hash, const char* reason) {
  Json j = Json{{"op", "seen"}};
  j.update(stamp_json(stamp));
  j["hash"] = hash;
  j["reason"] = reason;
  append(common::json_text(j), false);
}

void Ledger::add_folder(const std::string& folder) {
  Json j = Json{{"op", "folder"}};
  put_path(j, folder);
  append(common::json_text(j), false);
}

void Ledger::add_intent(const Processing& p) {
  Json j = Json{{"op", "intent"}};
  j.update(stamp_json(p.stamp));
  j["hash"] = p.hash;
  j["filename"] = p.filename;
  j["backup_path"] = p.backup_path;
  j["converted_path"] = p.converted_path;
  append(common::json_text(j), true);
}

void Ledger::add_done(const std::string& backup_path, const std::string& status) {
  append(common::json_text(Json{{"op", "done"}, {"backup_path", backup_path}, {"status", status}}), true);
}

std::vector<Processing> Ledger::unsettled() const {
  std::vector<Processing> out;
  for (const Processing& p : processings_) {
    if (p.status.empty()) out.push_back(p);
  }
  return out;
}

}  // namespace dashboard::watcher
