// The ledger: what the watcher has done with each file, in a file of its own
// beside the database (papyrn-ledger.jsonl), one JSON object a line, only ever
// appended. It makes a restart process nothing again and a killed watcher
// record every content exactly once: an intent line, flushed to the disk,
// goes before each record_document and a done line after it; an intent
// without its done line is settled at the next start against the database
// through its backup_path, which is unique to one processing.
//
// A last line cut short by a kill or a power cut is cut off when the ledger is
// opened, before anything is appended after it. REQUIRES: one watcher per
// state directory (the instance lock), since nothing else orders appends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace dashboard::watcher {

// A file as the folder showed it.
struct FileStamp {
  std::string path;  // full path: UTF-8, or on POSIX the name's own bytes when they are not
  std::uint64_t size = 0;
  std::int64_t mtime = 0;  // the file clock's count, compared only for equality
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Why a file was looked at and not processed.
inline constexpr const char* SEEN_DUPLICATE = "duplicate";
inline constexpr const char* SEEN_UNSUPPORTED = "unsupported";
inline constexpr const char* SEEN_TOO_LARGE = "too_large";
inline constexpr const char* SEEN_OLD = "old";  // left by the first start; --all takes it

struct Processing {
  FileStamp stamp;
  std::string hash;
  std::string filename;
  std::string backup_path;
  std::string converted_path;  // empty when there is no converted file
  std::string status;          // empty until done
};

class Ledger {
 public:
  // Reads the ledger at `file` (none yet: empty), first cutting off a last
  // line without its line end. Throws std::runtime_error when the file exists
  // but cannot be read or cut.
  explicit Ledger(std::filesystem::path file);

  // True iff the file, with this size and time, was processed or seen;
  // `include_old` false treats SEEN_OLD entries as not seen.
  bool knows(const FileStamp& stamp, bool include_old = true) const;
  // True iff a processing of this content exists under this name or its
  // browser-numbered form.
  bool has_content(const std::string& filename, const std::string& hash) const;
  // The backup path an earlier, unfinished processing of this content chose.
  std::optional<std::string> earlier_backup(const std::string& filename, const std::string& hash) const;
  // True iff the folder was never watched before.
  bool is_new_folder(const std::string& folder) const;

  void add_seen(const FileStamp& stamp, const std::string& hash, const char* reason);
  void add_folder(const std::string& folder);
  // Durable: on the disk when it returns.
  void add_intent(const Processing& p);
  // Durable.
  void add_done(const std::string& backup_path, const std::string& status);

  // Intents without a done line, in ledger order.
  std::vector<Processing> unsettled() const;

  const std::filesystem::path& file() const { return file_; }

 private:
  void append(const std::string& line, bool durable);
  void apply(const std::string& line);

  std::filesystem::path file_;
  std::map<std::string, std::pair<FileStamp, std::string>> seen_;  // path -> last stamp, reason ("" = processed)
  std::set<std::pair<std::string, std::string>> contents_;        // (name without copy number, hash)
  std::vector<Processing> processings_;                           // in ledger order
  std::map<std::string, std::size_t> by_backup_;                  // backup_path -> index in processings_
  std::set<std::string> folders_;
};

}  // namespace dashboard::watcher
