// The recording opener on Windows: the handlers are registered for the whole
// test prefix; a process only names its log.
#include "platform/paths.hpp"
#include "support/fake_opener.hpp"

namespace dashboard::testing {

Environment fake_opener_env(const std::filesystem::path&, const std::filesystem::path& log) {
  return {{"DASHBOARD_TEST_OPENED_LOG", platform::path_to_utf8(log)}};
}

}  // namespace dashboard::testing
