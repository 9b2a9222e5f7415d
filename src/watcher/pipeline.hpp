// What happens to one complete file, as steps that know nothing of folders,
// events or the ledger: keep a copy of the source, read its text from that
// copy, filter it, write the masked text, read its fields, and say what row to
// record; later, once the row is in, ask the AI. The watcher records both.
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
  };
  Kind kind = Kind::record;
  store::NewDocument doc;
  std::string converted_path;  // empty when none was written
  std::string note;            // why, for the console line (a failure's reason)
  // `doc` waits for the AI: it is recorded "analyzing", and its analysis is
  // to be queued once it is in the database.
  bool analyse = false;
};

struct Step {
  const WatcherSettings& settings;
  bool ai_on = false;
  // The file changed so recently that a failed read may be a write not yet
  // finished by its writer.
  bool young = false;
  // A folder that holds whatever the user downloads (the Downloads default):
  // a plain text file is no document there, and a document that reads as no
  // kind of 공문 (기타) is recorded without going to the AI.
  bool documents_only = false;
};

// Why a plain text file is passed over in the Downloads folder, and why a
// 기타 document there is not summarised.
inline constexpr const char* TEXT_NOT_TAKEN_NOTE = "다운로드 폴더에서는 한글(HWP, HWPX)과 PDF 문서만 읽습니다";
inline constexpr const char* OTHER_NOT_ANALYSED_NOTE = "공문으로 보이지 않아(기타) AI로 요약하지 않습니다";

// Processes the kept copy at `backup` of the file named `filename` (valid
// UTF-8; a name the filter withholds makes the document "blocked" as a text
// would). The row holds what the reader of a 공문 found; with the AI on it is
// "analyzing", and the AI's part comes later (analyse_processing); a 기타
// document of a documents_only step is "disabled". Never throws
// for the document's sake (a broken file is a row); throws std::runtime_error
// only when the converted file cannot be written.
Outcome process_file(const Step& step, const std::string& filename, const std::filesystem::path& backup);

// The AI's analysis of a recorded processing, from the masked text of its
// converted file, merged with the reader's fields read again from it.
struct AnalysisOutcome {
  enum class Kind {
    analysed,  // status "ok" with `summary` and `fields_json`
    failed,    // status "ai_failed"; `fields_json` is the reader's
    stopped,   // the stop came during the call: the row stays as it is
    withheld,  // the file name holds what the filter withholds: never sent
    missing,   // the converted file is gone: nothing to send
  };
  Kind kind = Kind::failed;
  std::string summary;
  std::string fields_json;
  std::string failure;  // why not, for the console
};
AnalysisOutcome analyse_processing(const WatcherSettings& settings, const std::string& filename,
                                   const std::filesystem::path& converted, std::stop_token stop);

// The reader's fields of a recorded processing, read again from its converted
// file; nothing when the file is gone.
std::optional<std::string> reread_fields(const std::string& filename, const std::filesystem::path& converted);

}  // namespace dashboard::watcher
