// Fake tools on Windows: copies of fake-tool.exe with a behaviour file.
#include "support/fake_tool.hpp"

#include "support/temp_dir.hpp"

namespace dashboard::testing {

// Lays out a fake tool's directory, the program's copy beside its behaviour file, and reads back
// what a run recorded there. Names go through u8string, so their bytes count as UTF-8 and not as
// the system's code page. An existing program of the same name is overwritten.
std::filesystem::path install_fake_tool(const std::filesystem::path& dir, const std::string& name,
                                        const std::string& behaviour) {
  std::filesystem::create_directories(dir);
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

std::vector<std::string> recorded_args(const std::filesystem::path& dir) {
  std::string raw = read_text(dir / "args");
  std::vector<std::string> args;
  std::size_t start = 0;
  // An argument ends at its NUL, which keeps empty ones: "a\0\0b\0" gives "a", "" and "b". Bytes
  // after the last NUL are left out.
  for (std::size_t nul; (nul = raw.find('\0', start)) != std::string::npos; start = nul + 1) {
    args.push_back(raw.substr(start, nul - start));
  }
  return args;
}

std::string recorded_line(const std::filesystem::path& dir, const char* name) {
  std::string text = read_text(dir / name);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string behaviour_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Doubling the backslash keeps a literal backslash followed by n distinct from an escaped line
    // break.
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

}  // namespace dashboard::testing
