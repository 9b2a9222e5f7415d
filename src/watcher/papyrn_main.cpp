// papyrn: the document watcher. Watches the folders of PAPYRN_WATCH_DIR (by
// default the user's Downloads folder), turns every 공문 file saved there into
// a row of the dashboard's database and its page, and serves the dashboard
// while it runs. Every line it says goes to <state>/papyrn.log as well.
//
//   papyrn [--all] [--background | --child]
//   papyrn --autostart on|off
//
//   --all         on a folder's first start, also the files older than a week
//   --background  no console: its lines go to the log file only (the login start)
//   --child       the dashboard window's watcher: no server, the log file only,
//                 and it ends when the window, which holds its standard input, ends
//   --autostart   writes or removes the login start of `papyrn --background`
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>

#include "common/utf8.hpp"
#include "extract/extract.hpp"
#include "platform/autostart.hpp"
#include "platform/interrupt.hpp"
#include "platform/paths.hpp"
#include "platform/platform.hpp"
#include "server/server_config.hpp"
#include "server/state_cleanup.hpp"
#include "watcher/log_file.hpp"
#include "watcher/watcher.hpp"

namespace {

namespace fs = std::filesystem;
namespace platform = dashboard::platform;
namespace watcher = dashboard::watcher;

constexpr const char* USAGE = "usage: papyrn [--all] [--background | --child]\n       papyrn --autostart on|off\n";
constexpr const char* AUTOSTART_NAME = "papyrn";

struct Options {
  bool all = false;
  watcher::RunMode mode = watcher::RunMode::console;
  std::optional<bool> autostart;
};

std::optional<Options> parse(const std::vector<std::string>& args) {
  Options o;
  bool mode_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--all") {
      o.all = true;
    } else if ((arg == "--background" || arg == "--child") && !mode_given) {
      o.mode = arg == "--child" ? watcher::RunMode::child : watcher::RunMode::background;
      mode_given = true;
    } else if (arg == "--autostart" && i + 1 < args.size() && (args[i + 1] == "on" || args[i + 1] == "off")) {
      o.autostart = args[++i] == "on";
    } else {
      return std::nullopt;
    }
  }
  if (o.autostart && (o.all || mode_given)) return std::nullopt;
  return o;
}

// `papyrn --background` at login, as the desktop's autostart entry. The entry
// names only the program: its settings come from the environment of the
// session and the settings file beside it, as for every other start.
int set_autostart(bool on) {
  const std::optional<fs::path> entry = platform::autostart_entry_path(AUTOSTART_NAME);
  if (!entry) {
    std::cout << "Windows에서는 설치 프로그램이 로그인할 때 시작하는 항목을 만듭니다(설치할 때 고르는 \"로그인할 때 "
                 "공문 감시 시작\"). papyrn --autostart는 Linux에서 씁니다.\n";
    return 2;
  }
  const std::string shown = dashboard::common::printable_text(platform::path_to_utf8(*entry));
  try {
    if (on) {
      const fs::path program = platform::app_base_dir() / "papyrn";
      platform::write_autostart_entry({AUTOSTART_NAME, "공문 감시 (papyrn)",
                                       "공문 폴더를 지켜보다가 새 공문을 대시보드에 올립니다",
                                       {platform::path_to_utf8(program), {"--background"}}});
      std::cout << "로그인할 때 papyrn이 백그라운드로 시작합니다: "
                << dashboard::common::printable_text(platform::path_to_utf8(program)) << " --background\n"
                << "자동 시작 항목: " << shown << "\n"
                << "기록은 상태 폴더의 papyrn.log에 남습니다. 끄려면 papyrn --autostart off\n";
    } else if (platform::remove_autostart_entry(AUTOSTART_NAME)) {
      std::cout << "로그인할 때 시작하지 않습니다. 자동 시작 항목을 지웠습니다: " << shown << "\n";
    } else {
      std::cout << "자동 시작 항목이 없어 지울 것이 없습니다: " << shown << "\n";
    }
  } catch (const std::exception& e) {
    std::cout << "자동 시작 항목을 " << (on ? "쓰지" : "지우지")
              << " 못했습니다: " << dashboard::common::printable_text(e.what()) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::use_utf8_console();
  // A write past a file-size limit fails and is retried like a full disk.
  platform::ignore_file_size_signal();
  std::optional<Options> options = parse(platform::program_arguments(argc, argv));
  if (!options) {
    std::cerr << USAGE;
    return 2;
  }
  if (options->autostart) return set_autostart(*options->autostart);

  std::ostringstream start_errors;
  auto config = dashboard::server::load_config_or_report(start_errors);
  const fs::path state_dir =
      config ? watcher::watcher_state_dir(config->settings) : watcher::watcher_state_dir_without_settings();
  // Only the console program has anyone to read its console.
  std::unique_ptr<std::ostream> log =
      watcher::open_log_stream(state_dir, options->mode == watcher::RunMode::console ? &std::cout : nullptr);
  // A refusal stays readable in a console window of the program's own (one
  // started from a shortcut), which would otherwise close with it.
  const auto wait_if_own_console = [&options] {
    if (options->mode == watcher::RunMode::console) platform::wait_for_key_if_console_is_own();
  };
  if (!config) {
    *log << start_errors.str() << std::flush;
    wait_if_own_console();
    return 1;
  }
  dashboard::server::remove_stale_temporary_files(config->settings);
  dashboard::extract::remove_stale_work_dirs();
  watcher::WatcherSettings settings;
  try {
    settings = watcher::watcher_settings_from_environment(config->settings);
  } catch (const std::exception& e) {
    *log << dashboard::common::printable_text(e.what()) << std::endl;
    wait_if_own_console();
    return 1;
  }
  settings.all = options->all;
  settings.mode = options->mode;
  std::stop_source stop;
  platform::request_stop_on_interrupt(stop);
  if (settings.mode == watcher::RunMode::child) platform::request_stop_when_input_ends(stop);
  int status = 1;
  try {
    status = watcher::run_watcher(settings, config, *log, stop.get_token());
  } catch (const std::exception& e) {
    *log << "papyrn을 멈춥니다: " << dashboard::common::printable_text(e.what()) << std::endl;
  }
  std::cout.flush();
  if (status != 0) wait_if_own_console();
  std::fflush(nullptr);
  // Request threads may still run; end without exit-time clean-up under them.
  std::_Exit(status);
}
