// The command-line backend: claude, codex and agy, each with its own calling
// convention. Every run works in temporary directories of its own, removed when
// the call ends on every path, and no process it started outlives it; a tool
// that writes past MAX_TOOL_OUTPUT_BYTES into its output files is ended.
#include "chat/cli_backend.hpp"

#include <locale>
#include <sstream>

#include "chat/backends.hpp"
#include "chat/chat_state.hpp"
#include "chat/reply_limit.hpp"
#include "common/utf8.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/platform.hpp"
#include "platform/process.hpp"
#include "platform/temp_dir.hpp"

namespace dashboard::chat {
namespace detail {
namespace {

// Counted in code points rather than bytes, so a message in Korean is cut between characters and
// stays valid UTF-8.
constexpr std::size_t FAILURE_OUTPUT_CHARS = 500;

std::string seconds_text(double seconds) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << seconds;
  return out.str();
}

// Files we hand to a tool are valid UTF-8 whatever bytes came from the
// database, with the platform's line ends.
void write_input(const std::filesystem::path& path, std::string_view text) {
  platform::replace_file(path, platform::with_native_line_ends(common::make_valid_utf8(text)), false);
}

std::string quoted_path(const std::filesystem::path& path) {
  return platform::shell_quoted(platform::path_to_utf8(path));
}

// With the error_code overload, a path that cannot be examined counts as no file instead of
// throwing. A relative name is looked up from the current working directory.
bool names_a_file(const std::string& command) {
  std::error_code ec;
  return std::filesystem::is_regular_file(platform::path_from_utf8(command), ec);
}

// The configured command stands in the command line as it is, so that one
// with arguments ("npx claude", "node cli.js") runs as written. Only a value
// that names an existing file is taken as one word, so that a path with spaces
// in it still runs, and made absolute, so that it still runs from the empty
// working folder.
std::string executable(const common::ChatSettings& chat) {
  const std::string& command = chat.CHAT_CLI_EXECUTABLE;
  if (!names_a_file(command)) return command;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(platform::path_from_utf8(command), ec);
  return platform::shell_word(ec ? command : platform::path_to_utf8(absolute));
}

// Returns the exit code; a run past CHAT_TIMEOUT, one the user stops, or one
// that writes too much, is killed with everything it started and reported as
// such. Too much is a failure, not an answer cut short.
int exit_code_of(const common::ChatSettings& chat, const platform::CommandResult& result) {
  if (result.stopped) throw BackendStopped();
  if (result.timed_out) {
    throw BackendTimeout("시간 초과: " + chat.CHAT_CLI_EXECUTABLE + " 명령이 " + seconds_text(chat.CHAT_TIMEOUT) +
                         "초 안에 응답하지 않아 중지했습니다.");
  }
  if (result.wrote_too_much) {
    throw BackendError(chat.CHAT_CLI_EXECUTABLE + " 명령이 출력을 너무 많이 써서(" +
                       std::to_string(MAX_TOOL_OUTPUT_BYTES / (1024 * 1024)) + "MB 넘게) 중지했습니다.");
  }
  return result.exit_code;
}

// The tool's output files are watched; `working_dir` empty: this process's own.
platform::RunOptions limits(std::vector<std::filesystem::path> output_files, std::filesystem::path working_dir = {}) {
  return platform::RunOptions{std::move(working_dir), std::move(output_files), MAX_TOOL_OUTPUT_BYTES};
}

int run_with_timeout(const common::ChatSettings& chat, const std::string& command,
                     const platform::RunOptions& options, std::stop_token stop) {
  return exit_code_of(chat, platform::run_shell(command, std::chrono::duration<double>(chat.CHAT_TIMEOUT),
                                                std::move(stop), options));
}

int run_with_timeout(const common::ChatSettings& chat, const platform::ProgramCall& call,
                     const platform::RunOptions& options, std::stop_token stop) {
  return exit_code_of(chat, platform::run_program(call, std::chrono::duration<double>(chat.CHAT_TIMEOUT),
                                                  std::move(stop), options));
}

// An empty folder in the call's own directory for a tool to work in: what it
// looks for in its working folder (project settings, instructions, files named
// by a relative path) is not there. Throws std::filesystem::filesystem_error.
std::filesystem::path empty_working_folder(const platform::TempDir& dir) {
  std::filesystem::path work = dir / WORKING_FOLDER_NAME;
  std::filesystem::create_directory(work);
  return work;
}

// `output` has to be read into memory before this call: the exception unwinds the caller, and its
// temporary directory goes with it.
[[noreturn]] void fail(std::string_view head, int exit_code, std::string_view output) {
  throw BackendError(std::string(head) + "(종료 코드 " + std::to_string(exit_code) +
                     "): " + common::take_code_points(output, FAILURE_OUTPUT_CHARS));
}

bool is_blank(std::string_view text) { return common::trim(text).empty(); }

}  // namespace

std::string render_conversation(const common::ChatSettings& chat, const common::Json& history,
                                const std::string& message, const std::string& system_prompt) {
  std::string out = "[시스템 지시] " + system_prompt;
  for (const common::Json& turn : recent_turns(chat, history)) {
    // Any role other than "user" is labelled as the AI's, so an entry without a usable role still
    // appears, as an AI turn.
    out += common::json_as_text(turn, "role") == "user" ? "\n[사용자] " : "\n[AI] ";
    out += common::json_as_text(turn, "content");
  }
  // The current message has to be added here because `history` does not hold it yet: the turn
  // stores the exchange only after the reply is in.
  out += "\n[사용자] " + message;
  out += "\n[AI]";
  return out;
}

std::string combined_input(const common::ChatSettings& chat, const common::Json& history, const std::string& message,
                           const std::string& system_prompt) {
  return std::string(CHAT_INSTRUCTION) + "\n\n대화 내용:\n" +
         render_conversation(chat, history, message, system_prompt);
}

// The text is compared by code point because the curly quotes take several bytes in UTF-8;
// dropping single bytes could damage other characters that share them.
std::string without_quote_like_chars(std::string_view text) {
  std::u32string kept;
  for (char32_t cp : common::to_u32(text)) {
    if (QUOTE_LIKE_CHARS.find(cp) == std::u32string_view::npos) kept += cp;
  }
  return common::from_u32(kept);
}

namespace {

// A tool writes UTF-8, but cmd's own messages ("'claude'은(는) 내부 또는 외부
// 명령...") come in the console's code page: each line that is not UTF-8 is
// read in that code page, and only what is valid in neither is replaced.
std::string decoded_output(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    // The line keeps its line feed, and a last line without one takes all that remains. Each pass
    // therefore removes at least one byte, which ends the loop, and line ends reach the output
    // unchanged.
    std::string_view line = bytes.substr(0, end == std::string_view::npos ? bytes.size() : end + 1);
    bytes.remove_prefix(line.size());
    if (common::is_valid_utf8(line)) {
      out += line;
    } else if (std::optional<std::string> converted = platform::from_console_code_page(line)) {
      out += *converted;
    } else {
      out += common::make_valid_utf8(line);
    }
  }
  return out;
}

}  // namespace

std::string read_back(const std::filesystem::path& path) {
  // A missing file becomes empty text, which the callers then treat as a failed run.
  std::string text = decoded_output(platform::read_file(path, MAX_REPLY_FILE_BYTES).value_or(""));
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
      continue;
    }
    // Each CR yields one LF and swallows an LF right behind it, so "a\r\nb\rc" becomes "a\nb\nc",
    // while "\r\r\n" becomes two line feeds.
    out += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

std::string claude_command(const common::ChatSettings& chat, const std::filesystem::path& input) {
  std::string tools = chat.CHAT_CLI_TOOLS.empty() ? "--tools \"\" " + std::string(CLAUDE_NO_OUTSIDE_CONFIG)
                                                  : "--tools " + platform::shell_quoted(chat.CHAT_CLI_TOOLS) +
                                                        " --permission-mode bypassPermissions";
  std::string model = chat.CHAT_CLI_MODEL.empty() ? "" : "--model " + platform::shell_quoted(chat.CHAT_CLI_MODEL);
  return executable(chat) + " -p " + platform::shell_quoted(CHAT_INSTRUCTION) + " " + tools + " " + model + " < " +
         quoted_path(input);
}

std::string codex_command(const common::ChatSettings& chat, const std::filesystem::path& result,
                          const std::filesystem::path& input, const std::filesystem::path& log,
                          const std::filesystem::path& work) {
  return executable(chat) + " exec -s read-only --skip-git-repo-check --ephemeral --ignore-rules -o " +
         quoted_path(result) + " -C " + quoted_path(work) + " " + std::string(CODEX_NO_WEB_SEARCH) + " - < " +
         quoted_path(input) + " > " + quoted_path(log) + " 2>&1";
}

// The command is passed on unquoted, together with whether it names a file, instead of going
// through executable().
platform::FileArgumentCommand antigravity_command(const common::ChatSettings& chat, const std::filesystem::path& input,
                                                  const std::filesystem::path& output) {
  return platform::FileArgumentCommand{chat.CHAT_CLI_EXECUTABLE, names_a_file(chat.CHAT_CLI_EXECUTABLE), "-p",
                                       "--sandbox", input, output};
}

std::string run_redirected(const common::ChatSettings& chat, const std::string& command,
                           const std::filesystem::path& working_dir, std::stop_token stop) {
  platform::TempDir dir(OUTPUT_DIR_PREFIX);
  const std::filesystem::path out_path = dir / "out.txt";
  int exit_code = run_with_timeout(chat, command + " > " + quoted_path(out_path) + " 2>&1",
                                   limits({out_path}, working_dir), std::move(stop));
  std::string output = read_back(out_path);
  if (exit_code != 0 || is_blank(output)) fail(chat.CHAT_CLI_PROVIDER + " CLI 호출 실패", exit_code, output);
  return limit_reply(common::trim(output));
}

std::string call_cli_claude(const common::ChatSettings& chat, const common::Json& history, const std::string& message,
                            const std::string& system_prompt, std::stop_token stop) {
  std::string conversation = render_conversation(chat, history, message, system_prompt);
  platform::TempDir dir(INPUT_DIR_PREFIX);
  const std::filesystem::path input = dir / "in.txt";
  write_input(input, conversation);
  // With tools the user chose them, and where they work.
  const std::filesystem::path work = chat.CHAT_CLI_TOOLS.empty() ? empty_working_folder(dir) : std::filesystem::path();
  return run_redirected(chat, claude_command(chat, input), work, std::move(stop));
}

std::string call_cli_codex(const common::ChatSettings& chat, const common::Json& history, const std::string& message,
                           const std::string& system_prompt, std::stop_token stop) {
  std::string combined = combined_input(chat, history, message, system_prompt);
  platform::TempDir dir(INPUT_DIR_PREFIX);
  const std::filesystem::path input = dir / "in.txt";
  const std::filesystem::path result_path = dir / "result.txt";
  const std::filesystem::path log_path = dir / "log.txt";
  write_input(input, combined);
  const std::filesystem::path work = empty_working_folder(dir);
  int exit_code = run_with_timeout(chat, codex_command(chat, result_path, input, log_path, work),
                                   limits({result_path, log_path}, work), std::move(stop));
  std::string result = read_back(result_path);
  std::string log = read_back(log_path);
  if (exit_code != 0 || is_blank(result)) fail("codex 호출 실패", exit_code, result.empty() ? log : result);
  return limit_reply(common::trim(result));
}

std::string antigravity_input(const common::ChatSettings& chat, const platform::FileArgumentCommand& command,
                              const common::Json& history, const std::string& message,
                              const std::string& system_prompt) {
  common::Json turns = recent_turns(chat, history);
  for (;;) {
    std::string text = without_quote_like_chars(combined_input(chat, turns, message, system_prompt));
    // The fit is measured with native line ends because write_input stores the text that way, and
    // where a line end is CR LF the stored text is longer than the one returned here.
    if (platform::file_argument_fits(command, platform::with_native_line_ends(text))) return text;
    if (turns.empty()) throw BackendError(std::string(ANTIGRAVITY_TOO_LONG));
    // One entry goes per pass, not a question with its answer, so the oldest one left may be an AI
    // turn. With four earlier entries the text is built at most five times: with 4, 3, 2, 1 and 0
    // of them.
    turns.erase(turns.begin());
  }
}

std::string call_cli_antigravity(const common::ChatSettings& chat, const common::Json& history,
                                 const std::string& message, const std::string& system_prompt,
                                 std::stop_token stop) {
  platform::TempDir dir(INPUT_DIR_PREFIX);
  const std::filesystem::path input = dir / "in.txt";
  const std::filesystem::path output_path = dir / "out.txt";
  const platform::FileArgumentCommand command = antigravity_command(chat, input, output_path);
  write_input(input, antigravity_input(chat, command, history, message, system_prompt));
  int exit_code =
      run_with_timeout(chat, platform::file_argument_call(command), limits({output_path}), std::move(stop));
  std::string output = read_back(output_path);
  if (exit_code != 0 || is_blank(output)) fail("antigravity CLI 호출 실패", exit_code, output);
  return limit_reply(common::trim(output));
}

}  // namespace detail

void remove_stale_call_dirs() noexcept {
  platform::remove_stale_temp_dirs({detail::INPUT_DIR_PREFIX, detail::OUTPUT_DIR_PREFIX});
}

std::string call_cli(const common::ChatSettings& chat, const common::Json& history, const std::string& message,
                     const std::string& system_prompt, std::stop_token stop) {
  if (chat.CHAT_CLI_PROVIDER == "codex") {
    return detail::call_cli_codex(chat, history, message, system_prompt, std::move(stop));
  }
  if (chat.CHAT_CLI_PROVIDER == "antigravity") {
    return detail::call_cli_antigravity(chat, history, message, system_prompt, std::move(stop));
  }
  // The provider is compared exactly, so any value other than "codex" or "antigravity", even one
  // differing only in case, runs in the claude manner.
  return detail::call_cli_claude(chat, history, message, system_prompt, std::move(stop));
}

}  // namespace dashboard::chat
