// Fake tools on POSIX: sh scripts.
#include "support/fake_tool.hpp"
#include "support/temp_dir.hpp"

#include <stdexcept>

namespace dashboard::testing {

// Writes small sh scripts that stand in for command-line tools, makes them executable for their
// owner and returns the path as the command to start. The recording script leaves its arguments
// and standard input in files inside its own directory, and recorded_command_line later joins
// those arguments through recorded_args. The installer that takes a behaviour text throws here,
// and behaviour_text hands its text back unchanged.
std::filesystem::path install_answering_tool(const std::filesystem::path& dir, const std::string& name,
                                             const std::string& answer) {
  auto tool = dir / name;
  write_text(tool, "#!/bin/sh\ncat > /dev/null\nprintf '%s' '" + answer + "'\n");
  std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  return tool;
}

std::filesystem::path install_fake_tool(const std::filesystem::path&, const std::string&, const std::string&) {
  throw std::logic_error("fake-tool.exe exists in the Windows build only");
}

std::string behaviour_text(std::string_view text) { return std::string(text); }

namespace {

// `text` between single quotes, which sh takes as it stands.
std::string single_quoted(const std::string& text) {
  std::string out = "'";
  // A quote cannot stand inside single quotes, so it closes the string, adds an escaped quote and
  // opens the string again: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::filesystem::path install_recording_tool(const std::filesystem::path& dir, const std::string& name,
                                             const std::string& answer, int answer_arg) {
  auto tool = dir / name;
  // With answer_arg 2 this is > "${2}", a redirection into the file that the second argument
  // names. The braces keep a number such as 10 whole, which sh would otherwise read as $1 and a 0.
  std::string answer_to = answer_arg == 0 ? "" : " > \"${" + std::to_string(answer_arg) + "}\"";
  write_text(tool, "#!/bin/sh\nD=" + single_quoted(dir.string()) +
                       "\n"
                       "printf '%s\\0' \"$@\" > \"$D/args\"\n"
                       "cat > \"$D/stdin\"\n"
                       "printf '%s' " +
                       single_quoted(answer) + answer_to + "\n");
  std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  return tool;
}

std::string recorded_command_line(const std::filesystem::path& dir) {
  std::string line;
  for (const std::string& arg : recorded_args(dir)) line += (line.empty() ? "" : " ") + arg;
  return line;
}

}  // namespace dashboard::testing
