// What happens to one complete file, as steps that know nothing of folders,
// events or the ledger: keep a copy of the source, read its text from that
// copy, filter it, write the masked text, find the local fields, ask the AI,
// and say what row to record. The watcher records it.
#pragma once

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

#include "store/document_store.hpp"
#include "watcher/watcher_settings.hpp"

namespace dashboard::watcher {

// The most of a document's text that goes into its row (the converted file
// keeps all of it): the page carries every detail in its search text.
inline constexpr std::size_t MAX_DETAIL_CHARS = 200'000;

// Why a document whose file name holds a resident registration number was not
// sent to the AI.
inline constexpr const char* BLOCKED_NAME_NOTE = "파일 이름에 주민등록번호가 있어 AI에 보내지 않았습니다";

// Copies `bytes` into <state>/originals/<yyyy-mm>/ under kept_copy_name and
// returns the copy's full path; a copy of the same content already there is
// used as it is, a file of another content under that name gets a suffix.
// Throws std::runtime_error when the copy cannot be written.
std::filesystem::path keep_original(const std::filesystem::path& state_dir, const std::string& filename,
                                    const std::string& bytes, const std::string& hash);

struct Outcome {
  enum class Kind {
    record,       // record `doc`
    not_document, // no document by its content: skip the file
    try_again,    // a young file that does not read yet: look again later
    stopped,      // the stop came during the AI call: nothing to record
  };
  Kind kind = Kind::record;
  store::NewDocument doc;
  std::string converted_path;  // empty when none was written
  std::string note;            // why, for the console line (a failure's reason)
};

struct Step {
  const WatcherSettings& settings;
  bool ai_on = false;
  // The file changed so recently that a failed read may be a write not yet
  // finished by its writer.
  bool young = false;
};

// Processes the kept copy at `backup` of the file named `filename` (valid
// UTF-8; the AI gets it as the filter leaves it, and a name the filter
// withholds makes the document "blocked" as a text would). Never
// throws for the document's sake (a broken file is a row); throws
// std::runtime_error only when the converted file cannot be written.
Outcome process_file(const Step& step, const std::string& filename, const std::filesystem::path& backup,
                     std::stop_token stop);

// The analysis again, for a row that was recorded "ai_failed": the local
// fields and the AI's from the converted file's masked text.
struct Reanalysis {
  bool ok = false;
  bool stopped = false;
  bool withheld = false;  // the file name holds what the filter withholds: never sent
  std::string summary;
  std::string fields_json;
  std::string failure;
};
Reanalysis reanalyse(const WatcherSettings& settings, const std::string& filename,
                     const std::filesystem::path& converted, std::stop_token stop);

}  // namespace dashboard::watcher
