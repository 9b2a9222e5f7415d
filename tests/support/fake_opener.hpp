// A desktop opener that records instead of opening: every file or URL that the
// program under test asks the desktop to open becomes one line of a log file.
// On POSIX it is an xdg-open script put first on PATH; on Windows the test
// prefix's file and URL handlers are a recording program (registered once for
// the Wine prefix by the test setup) that logs where DASHBOARD_TEST_OPENED_LOG says.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace dashboard::testing {

using Environment = std::map<std::string, std::optional<std::string>>;

// The environment changes that make a child record into `log`; `bin_dir` may
// receive the opener.
Environment fake_opener_env(const std::filesystem::path& bin_dir, const std::filesystem::path& log);

// Applies those changes to this process; returns what they replaced, for
// restore_env.
Environment install_fake_opener(const std::filesystem::path& bin_dir, const std::filesystem::path& log);
void restore_env(const Environment& previous);

}  // namespace dashboard::testing
