// Fake tools on Windows: copies of fake-tool.exe with a behaviour file.
#include "support/fake_tool.hpp"

#include "support/temp_dir.hpp"

namespace dashboard::testing {

// Puts a copy of fake-tool.exe under the wanted name, with a behaviour file of the same name
// beside it, and returns the copy's path. The answering and recording installers both go through
// this function and differ only in the behaviour line they pass, whose answer behaviour_text has
// escaped so that it stays on one line.
std::filesystem::path install_fake_tool(const std::filesystem::path& dir, const std::string& name,
                                        const std::string& behaviour) {
  std::filesystem::create_directories(dir);
  // The name's bytes are taken as UTF-8; a path made from plain char text would be read in the
  // system's code page.
  const auto tool = dir / std::filesystem::path(std::u8string(name.begin(), name.end()) + u8".exe");
  std::filesystem::copy_file(std::filesystem::path(DASHBOARD_BIN_DIR) / "fake-tool.exe", tool,
                             std::filesystem::copy_options::overwrite_existing);
  write_text(dir / std::filesystem::path(std::u8string(name.begin(), name.end()) + u8".behaviour"), behaviour);
  return tool;
}

std::filesystem::path install_answering_tool(const std::filesystem::path& dir, const std::string& name,
                                             const std::string& answer) {
  return install_fake_tool(dir, name, "out " + behaviour_text(answer) + "\n");
}

std::filesystem::path install_recording_tool(const std::filesystem::path& dir, const std::string& name,
                                             const std::string& answer, int answer_arg) {
  return install_fake_tool(dir, name,
                           (answer_arg == 0 ? "out " : "write-arg " + std::to_string(answer_arg) + " ") +
                               behaviour_text(answer) + "\n");
}

std::string recorded_command_line(const std::filesystem::path& dir) { return read_text(dir / "command_line"); }

std::string behaviour_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Doubling backslashes keeps a real line break, written \n, distinct from a backslash and an n
    // in the text, written \\n.
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

}  // namespace dashboard::testing
