// The recording opener on POSIX: an xdg-open script that appends its argument.
#include "platform/paths.hpp"
#include "support/env.hpp"
#include "support/fake_opener.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::testing {

Environment fake_opener_env(const std::filesystem::path& bin_dir, const std::filesystem::path& log) {
  auto script = bin_dir / "xdg-open";
  write_text(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + platform::path_to_utf8(log) + "'\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  return {{"PATH", platform::path_to_utf8(bin_dir) + ":" + get_env("PATH").value_or("")}};
}

}  // namespace dashboard::testing
