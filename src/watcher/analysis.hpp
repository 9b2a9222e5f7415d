// The AI analysis of one document: one call to the configured backend (the
// chat's command-line tools or hosted APIs, with their time-out and stop),
// whose system prompt asks for one JSON object, and the lenient reading of
// what comes back.
#pragma once

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "common/json_text.hpp"
#include "watcher/watcher_settings.hpp"

namespace dashboard::watcher {

// The system prompt of the analysis call.
extern const char* const ANALYSIS_INSTRUCTION;

// How many characters of a document one call carries.
inline constexpr std::size_t MAX_INPUT_CHARS = 60'000;

// Why the watcher never analyses with agy: the tool takes its input only on
// its command line, which every process of the machine can read.
extern const char* const ANTIGRAVITY_ANALYSIS_OFF;

// What the analysis tool can still read on this computer, as the watcher's
// first lines say it: a line for codex, whose commands cannot be turned off;
// empty for claude without tools and for the hosted APIs.
std::string analysis_tool_reach(const WatcherSettings& settings);

// `text` cut to `cap` characters at character boundaries, its beginning and
// end kept (two thirds and one third) around a line that says so.
std::string cut_middle(std::string_view text, std::size_t cap);

// The fields of a reply: the first JSON object in it that has a summary text
// (code fences and any words around it ignored), each known key kept only with its expected type
// (texts, a list of texts, a list of {label, date}); nothing when there is no
// object or it has no summary text. Read in one pass over at most the first
// chat::MAX_REPLY_FILE_BYTES bytes; braces nested deeper than
// common::MAX_JSON_DEPTH are never parsed.
std::optional<common::Json> parse_analysis_reply(std::string_view reply);

struct Analysis {
  bool ok = false;
  std::string summary;
  common::Json fields;   // the AI's fields, summary removed
  std::string failure;   // why not, for the console
  bool stopped = false;  // the stop was requested during the call
};

// One call with the masked text, the name as the filter left it and the
// reader's values (`hints`, from the masked text too) for the AI to confirm or
// correct. Never throws; a failure is an Analysis with `failure` set. With agy
// it makes no call and fails with ANTIGRAVITY_ANALYSIS_OFF.
Analysis analyse(const WatcherSettings& settings, std::string_view filename, std::string_view masked_text,
                 std::string_view hints, std::stop_token stop);

}  // namespace dashboard::watcher
