// Internals of the command-line backend, shared with its tests. The
// conversation only ever travels in files; a command text holds fixed words,
// the configured command as it is, and configured values and the paths of our
// own files, each quoted as one word.
#pragma once

#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

#include "common/json_text.hpp"
#include "common/settings.hpp"
#include "platform/file_argument.hpp"

namespace dashboard::chat::detail {

inline constexpr std::string_view CHAT_INSTRUCTION =
    "위 대화를 이어서 [AI] 다음에 올 답변만 작성해라. 대괄호 표시나 이전 형식을 반복하지 마라.";

// Removed from the agy input: one of them inside the "-p" value breaks the
// tool's argument parsing.
inline constexpr std::u32string_view QUOTE_LIKE_CHARS = U"'\"\u2018\u2019\u201C\u201D`";

// agy takes the conversation on its command line, which has a limit of its own.
inline constexpr std::string_view ANTIGRAVITY_TOO_LONG =
    "질문과 함께 보낼 문서 내용이 antigravity CLI의 명령줄 한도(약 32,000자)를 넘어 보내지 못했습니다. 질문을 "
    "줄이거나 다른 백엔드를 선택해 주세요.";

// TempDir puts this process's id after the prefix, so that a later start can
// tell the directories of a killed process (remove_stale_call_dirs).
inline constexpr std::string_view INPUT_DIR_PREFIX = "papyrn-chat-in-";
inline constexpr std::string_view OUTPUT_DIR_PREFIX = "papyrn-chat-";
// The empty folder inside the input directory where claude without tools and
// codex run.
inline constexpr std::string_view WORKING_FOLDER_NAME = "work";

// claude without tools loads no MCP server (those of its configuration would
// bring tools of their own) and no project or local settings (hooks run
// commands); the user's own settings, which may hold the login, stay.
inline constexpr std::string_view CLAUDE_NO_OUTSIDE_CONFIG = "--strict-mcp-config --setting-sources user";
// codex's web search tool off, as a configuration value for this run.
inline constexpr std::string_view CODEX_NO_WEB_SEARCH = "-c web_search=disabled";

// The system prompt, the recent turns and this turn's text as one tagged
// block ending in "[AI]"; lines joined by line feeds, none at the end.
std::string render_conversation(const common::ChatSettings& chat, const common::Json& history,
                                const std::string& message, const std::string& system_prompt);

// CHAT_INSTRUCTION, a "대화 내용:" heading and the rendered conversation: what
// codex and agy receive.
std::string combined_input(const common::ChatSettings& chat, const common::Json& history, const std::string& message,
                           const std::string& system_prompt);

std::string without_quote_like_chars(std::string_view text);

// A file a tool wrote, as text: empty when missing, at most its first
// MAX_REPLY_FILE_BYTES bytes, every invalid UTF-8 sequence replaced by U+FFFD,
// CR LF and lone CR turned into LF. Throws std::runtime_error when the file
// exists but cannot be read.
std::string read_back(const std::filesystem::path& path);

std::string claude_command(const common::ChatSettings& chat, const std::filesystem::path& input);
// codex runs with its agent's working directory (-C) the empty `work`.
std::string codex_command(const common::ChatSettings& chat, const std::filesystem::path& result,
                          const std::filesystem::path& input, const std::filesystem::path& log,
                          const std::filesystem::path& work);
// agy gets the input file's text as its one "-p" value: on POSIX through a
// command substitution inside double quotes, on Windows through PowerShell;
// either way no interpreter parses the text.
platform::FileArgumentCommand antigravity_command(const common::ChatSettings& chat, const std::filesystem::path& input,
                                                  const std::filesystem::path& output);

// Runs `command` in `working_dir` (empty: this process's) with its standard
// output and error redirected into a file of a fresh temporary directory and
// returns that output trimmed. Throws BackendError on a non-zero exit code, an
// output of only white space or one past MAX_TOOL_OUTPUT_BYTES, BackendTimeout
// after CHAT_TIMEOUT, BackendStopped when `stop` is requested.
std::string run_redirected(const common::ChatSettings& chat, const std::string& command,
                           const std::filesystem::path& working_dir, std::stop_token stop = {});

// The agy input that fits its command line: the combined input without the
// quote-like characters, with the oldest recent turns left out until it fits.
// Throws BackendError (ANTIGRAVITY_TOO_LONG) when it does not fit even without
// any earlier turn.
std::string antigravity_input(const common::ChatSettings& chat, const platform::FileArgumentCommand& command,
                              const common::Json& history, const std::string& message,
                              const std::string& system_prompt);

std::string call_cli_claude(const common::ChatSettings& chat, const common::Json& history, const std::string& message,
                            const std::string& system_prompt, std::stop_token stop = {});
std::string call_cli_codex(const common::ChatSettings& chat, const common::Json& history, const std::string& message,
                           const std::string& system_prompt, std::stop_token stop = {});
std::string call_cli_antigravity(const common::ChatSettings& chat, const common::Json& history,
                                 const std::string& message, const std::string& system_prompt,
                                 std::stop_token stop = {});

}  // namespace dashboard::chat::detail
