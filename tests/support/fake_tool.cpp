// Reading what a fake tool recorded, the same on every system.
#include "support/fake_tool.hpp"

#include "support/temp_dir.hpp"

namespace dashboard::testing {

// Reads back the files a fake tool left in its directory. Arguments end at a NUL, so a, NUL, NUL,
// b, NUL gives a, an empty argument and b; line records lose their trailing line ends.
std::vector<std::string> recorded_args(const std::filesystem::path& dir) {
  std::string raw = read_text(dir / "args");
  std::vector<std::string> args;
  std::size_t start = 0;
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

}  // namespace dashboard::testing
