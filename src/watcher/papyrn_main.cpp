// papyrn: the document watcher. Watches the folders of PAPYRN_WATCH_DIR, turns
// every 공문 file saved there into a row of the dashboard's database and its
// page, and serves the dashboard while it runs.
//
//   papyrn [--all]   --all: on a folder's first start, also the files older than a week
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "common/utf8.hpp"
#include "extract/extract.hpp"
#include "platform/interrupt.hpp"
#include "platform/platform.hpp"
#include "server/server_config.hpp"
#include "server/state_cleanup.hpp"
#include "watcher/watcher.hpp"

int main(int argc, char** argv) {
  namespace platform = dashboard::platform;
  platform::use_utf8_console();
  // A write past a file-size limit fails and is retried like a full disk.
  platform::ignore_file_size_signal();
  bool all = false;
  for (const std::string& arg : platform::program_arguments(argc, argv)) {
    if (arg == "--all") {
      all = true;
    } else {
      std::cerr << "usage: papyrn [--all]\n";
      return 2;
    }
  }
  // A refusal stays readable in a console window of the program's own (one
  // started from a shortcut), which would otherwise close with it.
  auto config = dashboard::server::load_config_or_report(std::cerr);
  if (!config) {
    platform::wait_for_key_if_console_is_own();
    return 1;
  }
  dashboard::server::remove_stale_temporary_files(config->settings);
  dashboard::extract::remove_stale_work_dirs();
  dashboard::watcher::WatcherSettings settings;
  try {
    settings = dashboard::watcher::watcher_settings_from_environment(config->settings);
  } catch (const std::exception& e) {
    std::cerr << dashboard::common::printable_text(e.what()) << std::endl;
    platform::wait_for_key_if_console_is_own();
    return 1;
  }
  settings.all = all;
  std::stop_source stop;
  platform::request_stop_on_interrupt(stop);
  int status = 1;
  try {
    status = dashboard::watcher::run_watcher(settings, config, std::cout, stop.get_token());
  } catch (const std::exception& e) {
    std::cout << "papyrn을 멈춥니다: " << dashboard::common::printable_text(e.what()) << std::endl;
  }
  std::cout.flush();
  if (status != 0) platform::wait_for_key_if_console_is_own();
  std::fflush(nullptr);
  // Request threads may still run; end without exit-time clean-up under them.
  std::_Exit(status);
}
