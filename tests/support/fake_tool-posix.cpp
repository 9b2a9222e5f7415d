// Fake tools on POSIX: sh scripts.
#include "support/fake_tool.hpp"
#include "support/temp_dir.hpp"

#include <stdexcept>

namespace dashboard::testing {

// Installs an executable sh script that gives a fixed answer in place of a real tool; the
// Windows-only installer throws here.
std::filesystem::path install_answering_tool(const std::filesystem::path& dir, const std::string& name,
                                             const std::string& answer) {
  auto tool = dir / name;
  // The script drains its input first, so the caller can write all of it. The answer sits in
  // single quotes and must contain none.
  write_text(tool, "#!/bin/sh\ncat > /dev/null\nprintf '%s' '" + answer + "'\n");
  std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  return tool;
}

std::filesystem::path install_fake_tool(const std::filesystem::path&, const std::string&, const std::string&) {
  throw std::logic_error("fake-tool.exe exists in the Windows build only");
}

std::string behaviour_text(std::string_view text) { return std::string(text); }

}  // namespace dashboard::testing
