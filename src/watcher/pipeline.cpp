// The steps of one file. The copy is taken first and everything is read from
// it, so the text, the hash and the kept original are of the same bytes even
// when the source changes meanwhile. The AI sees only what the filter left:
// the converted file's text and the filtered name.
#include "watcher/pipeline.hpp"

#include "common/clock.hpp"
#include "common/json_text.hpp"
#include "common/utf8.hpp"
#include "extract/extract.hpp"
#include "fields/gongmun.hpp"
#include "platform/digest.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "privacy/privacy.hpp"
#include "watcher/analysis.hpp"
#include "watcher/file_names.hpp"
#include "watcher/field_merge.hpp"
#include "watcher/next_steps.hpp"

namespace dashboard::watcher {
namespace {

namespace fs = std::filesystem;
using common::Json;

// An AI tool's failure text can be long (the start of its output): the card
// shows a few lines of it.
constexpr std::size_t MAX_ANALYSIS_ERROR_CHARS = 500;

// The last dot decides: "a.pdf.hwp" counts as hwp, "a.hwp.txt" does not, and a name without a dot
// has no extension.
bool has_document_extension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) {
    // Only ASCII capitals are lowered, so "HWPX" matches "hwpx"; the bytes of a Korean name lie
    // outside A to Z and stay as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return ext == "hwp" || ext == "hwpx" || ext == "pdf";
}

std::string fields_text(const Json& fields) { return common::json_text(fields, common::JsonChars::as_is); }

// Builds what every recorded outcome shares. Empty `fields` leave fields_json unset, and the
// converted path and detail stay unset until process_file has masked text to put there.
Outcome row(const std::string& filename, const fs::path& backup, const char* status, std::optional<std::string> summary,
            const Json& fields) {
  Outcome out;
  out.doc.filename = filename;
  out.doc.status = status;
  out.doc.summary = std::move(summary);
  out.doc.backup_path = platform::path_to_utf8(backup);
  if (!fields.empty()) out.doc.fields_json = fields_text(fields);
  return out;
}

// The converted file beside the kept copy's name; the same content always
// gives the same name, so a retry rewrites the same file.
fs::path write_converted(const fs::path& state_dir, const fs::path& backup, const std::string& masked) {
  fs::path path = state_dir / "converted" / backup.filename();
  // Appended, not swapped for the old extension: "a.hwp" gives "a.hwp.txt" and "a.pdf" gives
  // "a.pdf.txt", so the two never overwrite each other.
  path += ".txt";
  platform::create_parent_dirs(path);
  platform::replace_file(path, masked);
  return path;
}

}  // namespace

fs::path keep_original(const fs::path& state_dir, const std::string& filename, const std::string& bytes,
                       const std::string& hash) {
  // The month is that of the copying, in local time, so the same content kept again in a later
  // month gets a second copy.
  fs::path dir = state_dir / "originals" / common::local_time_text("%Y-%m");
  fs::create_directories(dir);
  // Ends at the first name that is free or already holds these very bytes; until then `clash`
  // counts up and kept_copy_name is asked again.
  for (int clash = 0;; ++clash) {
    fs::path path = dir / platform::path_from_utf8(kept_copy_name(filename, hash, clash));
    auto existing = platform::read_file(path);
    if (!existing) {
      platform::replace_file(path, bytes);
      return path;
    }
    if (*existing == bytes) return path;
  }
}

// The checks run from "no row at all" through "look again later" to "a row that says why", and the
// converted file is written only after both the name and the text have passed the filter.
Outcome process_file(const Step& step, const std::string& filename, const fs::path& backup) {
  const WatcherSettings& settings = step.settings;
  extract::Result read = extract::extract_file(backup);
  // Content nobody recognises is skipped only when the name claims no document either: a broken
  // "x.hwp" goes on and ends as a row the user can see.
  if (read.kind == extract::Kind::unknown && read.status == extract::Status::unsupported &&
      !has_document_extension(filename)) {
    Outcome out;
    out.kind = Outcome::Kind::not_document;
    out.note = read.reason;
    return out;
  }
  // Judged by content alone, so plain text named "x.hwp" is passed over here too.
  if (step.documents_only && read.kind == extract::Kind::text) {
    Outcome out;
    out.kind = Outcome::Kind::not_document;
    out.note = TEXT_NOT_TAKEN_NOTE;
    return out;
  }
  // no_text is not retried. The caller bounds the retries: Watcher::take waits 6, 12 and 24
  // seconds after the failures, then passes young = false, and the failure becomes a row.
  if (step.young && (read.status == extract::Status::failed || read.status == extract::Status::unsupported)) {
    Outcome out;
    out.kind = Outcome::Kind::try_again;
    out.note = read.reason;
    return out;
  }
  if (read.status != extract::Status::ok) {
    const char* status = read.status == extract::Status::no_text ? "no_text" : "extract_failed";
    Outcome out = row(filename, backup, status, unread_note(read), file_name_fields(filename));
    out.note = *out.doc.summary;
    return out;
  }

  // The name goes to the AI with the text, so it passes the same filter.
  if (!privacy::sanitize_for_ai(filename).text) {
    Outcome out = row(filename, backup, "blocked", BLOCKED_NAME_NOTE, file_name_fields(filename));
    out.note = BLOCKED_NAME_NOTE;
    return out;
  }
  privacy::FilterResult filtered = privacy::sanitize_for_ai(read.text);
  // The raw text is dropped here; the file, the fields and the detail below all come from the
  // masked text.
  read.text.clear();
  if (!filtered.text) {
    Outcome out = row(filename, backup, "blocked", BLOCKED_TEXT_NOTE, file_name_fields(filename));
    out.note = BLOCKED_TEXT_NOTE;
    return out;
  }
  const std::string& masked = *filtered.text;
  fs::path converted = write_converted(settings.state_dir, backup, masked);
  const fields::Reading reading = fields::read_gongmun(masked);
  const bool passed_over = step.documents_only && reading.kind == fields::Kind::other;
  const bool analyse = step.ai_on && !passed_over;
  // The status and `analyse` must agree: an "analyzing" row that is not queued would wait until
  // the next start's backlog.
  Outcome out = row(filename, backup, analyse ? "analyzing" : "disabled", std::nullopt, rule_fields(reading, filename));
  out.analyse = analyse;
  if (passed_over && step.ai_on) out.note = OTHER_NOT_ANALYSED_NOTE;
  out.converted_path = platform::path_to_utf8(converted);
  out.doc.converted_path = out.converted_path;
  // Counted in code points, since a cut by bytes could split a Korean character, which takes three
  // bytes in UTF-8.
  out.doc.detail = common::take_code_points(masked, MAX_DETAIL_CHARS);
  return out;
}

// Needs only the name and the converted file, so it works equally for a row recorded in an earlier
// run.
AnalysisOutcome analyse_processing(const WatcherSettings& settings, const std::string& filename,
                                   const fs::path& converted, std::stop_token stop) {
  AnalysisOutcome out;
  privacy::FilterResult filtered_name = privacy::sanitize_for_ai(filename);
  if (!filtered_name.text) {
    out.kind = AnalysisOutcome::Kind::withheld;
    out.failure = BLOCKED_NAME_NOTE;
    return out;
  }
  auto masked = platform::read_file(converted);
  if (!masked) {
    out.kind = AnalysisOutcome::Kind::missing;
    out.failure = "변환된 본문 파일이 없습니다: " + platform::path_to_utf8(converted);
    return out;
  }
  const fields::Reading reading = fields::read_gongmun(*masked);
  // Takes the unfiltered name, as these fields stay in the database; the AI gets the filtered
  // name.
  const Json rules = rule_fields(reading, filename);
  Analysis analysis = analyse(settings, *filtered_name.text, *masked, rule_hints(reading), stop);
  out.failure = analysis.failure;
  // Tested before `ok`, so that a call cut short by the stop is not recorded as the AI's failure.
  if (analysis.stopped) {
    out.kind = AnalysisOutcome::Kind::stopped;
    return out;
  }
  if (!analysis.ok) {
    out.kind = AnalysisOutcome::Kind::failed;
    // The card says why; the rules' fields stay.
    Json with_reason = rules;
    // Only the card's copy is cut; `failure` keeps the whole text for the console.
    with_reason["analysis_error"] = common::take_code_points(analysis.failure, MAX_ANALYSIS_ERROR_CHARS);
    out.fields_json = fields_text(with_reason);
    return out;
  }
  out.kind = AnalysisOutcome::Kind::analysed;
  out.summary = analysis.summary;
  out.fields_json = fields_text(merge_analysis(reading, rules, analysis.fields));
  return out;
}

// The text was masked when it was written, so it is not filtered again. With no result, the caller
// leaves the row's fields alone.
std::optional<std::string> reread_fields(const std::string& filename, const fs::path& converted) {
  auto masked = platform::read_file(converted);
  if (!masked) return std::nullopt;
  return fields_text(rule_fields(fields::read_gongmun(*masked), filename));
}

}  // namespace dashboard::watcher
