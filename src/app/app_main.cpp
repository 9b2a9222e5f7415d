// papyrn-dashboard: the window entry. Starts the server in the background and,
// when that server is its own, the document watcher beside it (papyrn --child,
// which ends when this process does); opens the window on the page URL (also
// when another process already serves the port) and ends the process at once
// with status 0 when the window closes. One window per state folder: a second
// start shows its page in the open one.
//
//   papyrn-dashboard [--document ID]   --document: open at the card that shows the document with row id ID
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/digest.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/platform.hpp"
#include "platform/process.hpp"
#include "platform/window.hpp"
#include "render/page.hpp"
#include "server/http_server.hpp"
#include "server/server_config.hpp"
#include "server/state_cleanup.hpp"
#include "server/server_check.hpp"

namespace {

// With the port held by another process, the window shows that process's
// page when it is one of ours; otherwise a page of our own that says why the
// dashboard has no server, instead of the browser's error.
std::string page_or_failure_page(const dashboard::common::Settings& settings, dashboard::server::BindFailure failure,
                                 const std::filesystem::path& state_dir) {
  const std::string url = dashboard::server::page_url(settings);
  if (dashboard::server::dashboard_answers(settings.DASHBOARD_PORT, std::chrono::seconds(3))) return url;
  const std::filesystem::path page = state_dir / "server-failure.html";
  try {
    dashboard::platform::create_parent_dirs(page);
    dashboard::platform::replace_file(
        page, dashboard::server::server_failure_page(
                  dashboard::server::bind_failure_text(failure, settings.DASHBOARD_PORT) +
                  " 그 포트에서는 대시보드가 아닌 다른 프로그램이 응답하거나, 아무것도 응답하지 않습니다."),
        false);
  } catch (const std::exception&) {
    return url;
  }
  return dashboard::platform::file_url(page);
}

// papyrn beside this program, as the window's own watcher. It takes the
// watcher's instance lock itself and ends at once when another watcher (the
// one started at login) holds it, whose pages this window then shows; a
// watcher that fails says why in its log file. Either way the window goes on.
// It holds the read end of a pipe whose write end this process keeps until
// it ends, however it ends: then the watcher finishes the document in hand
// and ends too. A thread of its own reaps it.
void start_watcher() {
  const std::filesystem::path program = dashboard::platform::app_base_dir() / ("papyrn" DASHBOARD_EXECUTABLE_SUFFIX);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(program, ec)) return;
  try {
    auto watcher = std::make_shared<dashboard::platform::Companion>(
        dashboard::platform::ProgramCall{dashboard::platform::path_to_utf8(program), {"--child"}});
    std::thread([watcher] {
      while (!watcher->wait_for(std::chrono::hours(1))) {
      }
    }).detach();
  } catch (const std::exception&) {
  }
}

// The row id after --document; a notification's click names the card by a
// document of it, since no card key (a file name's words, what the user typed)
// may stand on a command line.
std::optional<long long> document_argument(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "--document") continue;
    const std::string& id = args[i + 1];
    if (id.empty() || id.size() > 18 || id.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoll(id);
  }
  return std::nullopt;
}

// The page at the card that shows the document, or the page alone when no card
// of the dashboard shows it (any more).
std::string page_at_document(const dashboard::common::Settings& settings, long long id) {
  try {
    auto keys = dashboard::render::card_keys_on_dashboard(settings);
    if (auto it = keys.find(id); it != keys.end()) return dashboard::server::card_url(settings, it->second);
  } catch (const std::exception&) {
  }
  return dashboard::server::page_url(settings);
}

// One window per user and state folder, named by the folder.
std::string window_id(const std::filesystem::path& state_dir) {
  return "org.papyrn.Dashboard.s" +
         dashboard::platform::sha256_hex(dashboard::platform::path_to_utf8(state_dir)).substr(0, 16);
}

}  // namespace

int main(int argc, char** argv) {
  dashboard::platform::use_utf8_console();
  dashboard::platform::ignore_file_size_signal();
  // A setting that cannot be read (a port that is no number, say) stops the
  // start before any server or window exists.
  std::ostringstream errors;
  auto config = dashboard::server::load_config_or_report(errors);
  if (!config) {
    std::string message = errors.str();
    if (!message.empty() && message.back() == '\n') message.pop_back();
    dashboard::platform::show_start_failure("공문 처리 대시보드", message);
    return 1;
  }
  dashboard::server::remove_stale_temporary_files(config->settings);
  dashboard::server::BindFailure failure = dashboard::server::BindFailure::other;
  auto server = dashboard::server::start_server_background(config, "127.0.0.1", std::nullopt, &failure);
  if (server) start_watcher();
  // The web engine's profile goes beside the database, in the state directory
  // (the program's own folder may not be writable).
  std::error_code ec;
  std::filesystem::path state_dir = std::filesystem::absolute(config->settings.DB_PATH, ec).parent_path();
  std::string url = dashboard::server::page_url(config->settings);
  if (!server) url = page_or_failure_page(config->settings, failure, state_dir);
  if (auto id = document_argument(dashboard::platform::program_arguments(argc, argv)); id && url.rfind("http", 0) == 0) {
    url = page_at_document(config->settings, *id);
  }
  dashboard::platform::WindowSpec spec{"공문 처리 대시보드", url, 1400, 900, 900, 600, state_dir, window_id(state_dir)};
  dashboard::platform::run_window(spec, argc, argv);
  std::fflush(nullptr);
  // No other thread is waited for and no exit-time clean-up runs.
  std::_Exit(0);
}
