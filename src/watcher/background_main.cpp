// papyrn-background: the document watcher for Windows users, a program without
// a console (started at log-in and by the dashboard's shortcuts). It watches
// the folders and serves the dashboard like papyrn.exe, writes its lines to
// papyrn.log in the state folder, and shows an icon in the notification area
// whose menu opens the dashboard or the folder, or ends it. A start while it
// runs hands what it was asked to the running one and ends; a refused start
// says why in a message box and in the log.
//
//   papyrn-background [--open | --open-document ID]
//     --open                also open the dashboard's window
//     --open-document ID    the same, at the card that shows the document with row id ID
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "common/state_location.hpp"
#include "common/utf8.hpp"
#include "extract/extract.hpp"
#include "platform/background.hpp"
#include "platform/paths.hpp"
#include "platform/platform.hpp"
#include "platform/window.hpp"
#include "server/server_check.hpp"
#include "server/server_config.hpp"
#include "server/state_cleanup.hpp"
#include "watcher/last_line.hpp"
#include "watcher/log_file.hpp"
#include "watcher/watcher.hpp"

namespace {

namespace fs = std::filesystem;
namespace platform = dashboard::platform;
namespace watcher = dashboard::watcher;
using namespace std::chrono_literals;

constexpr char TITLE[] = "공문 처리 대시보드";
constexpr char TIP[] = "공문 처리 대시보드: 공문 폴더를 지켜보는 중";
constexpr char ENDING_REASON[] = "공문 기록을 마무리하고 있습니다";
constexpr char USAGE[] = "사용법: papyrn-background [--open | --open-document 문서번호]";
// The session's end gives this long to finish what is being written; the
// ledger redoes the rest at the next start.
constexpr auto ENDING_AT_MOST = 15s;
// A start that loses the race to another background program finds its window
// within this long.
constexpr auto RIVAL_WINDOW_WITHIN = 5s;
// How long an opened window waits for this program's server to answer first.
constexpr auto SERVER_AT_MOST = 10s;
// A double click on the icon is one request, not two windows.
constexpr auto SAME_REQUEST_WITHIN = 2s;

std::optional<platform::OpenRequest> request_of(const std::vector<std::string>& args) {
  platform::OpenRequest request;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--open") {
      request.window = true;
    } else if (args[i] == "--open-document" && i + 1 < args.size()) {
      const std::string& id = args[++i];
      if (id.empty() || id.size() > 18 || id.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
      request.window = true;
      request.document = std::stoll(id);
    } else {
      return std::nullopt;
    }
  }
  return request;
}

// Opens the dashboard's window for the icon, the menu and second starts.
class WindowOpener {
 public:
  WindowOpener(std::ostream& log, int port) : log_(log), port_(port) {}

  void open(const platform::OpenRequest& request) {
    if (!request.window) return;
    {
      std::lock_guard lock(mutex_);
      const auto now = std::chrono::steady_clock::now();
      if (request.document == last_document_ && now - last_ < SAME_REQUEST_WITHIN) return;
      last_document_ = request.document;
      last_ = now;
    }
    if (!platform::start_dashboard_window(request.document)) {
      log_ << "대시보드 창을 열지 못했습니다: papyrn-dashboard.exe를 시작할 수 없습니다." << std::endl;
    }
  }

  // At start the window waits until this program serves the page, so that it
  // shows this program's pages rather than starting a server of its own. A
  // watcher that ended first refused to start; the refusal opens it then.
  void open_once_served(const platform::OpenRequest& request, std::shared_future<int> ended) {
    if (!request.window) return;
    waiting_ = std::thread([this, request, ended] {
      const auto until = std::chrono::steady_clock::now() + SERVER_AT_MOST;
      while (!dashboard::server::dashboard_answers(port_, 500ms) && std::chrono::steady_clock::now() < until) {
        if (ended.wait_for(200ms) == std::future_status::ready) return;
      }
      open(request);
    });
  }

  ~WindowOpener() {
    if (waiting_.joinable()) waiting_.join();
  }

 private:
  std::ostream& log_;
  const int port_;
  std::mutex mutex_;  // guards last_document_ and last_
  std::optional<long long> last_document_;
  std::chrono::steady_clock::time_point last_{};
  std::thread waiting_;
};

// Says why the program does not run in a message box, and in the log unless
// the watcher has said it there already; with the window asked for, the window
// still opens (it shows whatever serves the page, or says itself why not).
int refuse(const std::string& reason, std::ostream* log, const fs::path& state_dir,
           const platform::OpenRequest& request) {
  const std::string text = dashboard::common::printable_text(reason);
  if (log != nullptr) *log << text << std::endl;
  platform::show_start_failure(TITLE, text + "\n\n기록: " + platform::path_to_utf8(watcher::log_file_path(state_dir)));
  if (request.window) platform::start_dashboard_window(request.document);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  platform::ignore_file_size_signal();
  std::optional<platform::OpenRequest> request;
  try {
    request = request_of(platform::program_arguments(argc, argv));
  } catch (const std::exception&) {
  }
  if (!request) {
    platform::show_start_failure(TITLE, USAGE);
    return 2;
  }
  if (platform::hand_to_background(*request)) return 0;

  // The settings, read as every program reads them, with the check of where
  // the state lives; a refusal is kept until the log can be opened.
  std::shared_ptr<const dashboard::server::ServerConfig> config;
  std::optional<std::string> problem;
  watcher::WatcherSettings settings;
  try {
    config = dashboard::server::load_config();
    problem = dashboard::common::state_location_problem(config->settings);
    if (!problem) settings = watcher::watcher_settings_from_environment(config->settings);
  } catch (const std::exception& e) {
    problem = e.what();
  }
  const fs::path state_dir =
      config ? watcher::watcher_state_dir(config->settings) : watcher::watcher_state_dir_without_settings();
  watcher::LastLine last_line;
  std::unique_ptr<std::ostream> log = watcher::open_log_stream(state_dir, &last_line);
  if (problem) return refuse(*problem, log.get(), state_dir, *request);
  settings.mode = watcher::RunMode::background;
  dashboard::server::remove_stale_temporary_files(config->settings);
  dashboard::extract::remove_stale_work_dirs();

  std::stop_source stop;
  WindowOpener opener(*log, settings.dashboard.DASHBOARD_PORT);
  std::promise<int> ended;
  std::shared_future<int> status = ended.get_future().share();
  std::optional<platform::Background> shell;
  platform::BackgroundHooks hooks;
  hooks.open = [&opener](const platform::OpenRequest& r) { opener.open(r); };
  hooks.open_folder = [&] {
    for (const fs::path& dir : settings.watch_dirs) {
      if (!platform::open_with_default_app(platform::path_to_utf8(dir))) {
        *log << "공문 폴더를 열지 못했습니다: " << dashboard::common::printable_text(platform::path_to_utf8(dir))
             << std::endl;
      }
    }
  };
  hooks.quit = [&stop] { stop.request_stop(); };
  hooks.end_session = [&stop, &status] {
    stop.request_stop();
    status.wait_for(ENDING_AT_MOST);
  };
  hooks.log = [&log](const std::string& line) { *log << line << std::endl; };
  try {
    shell.emplace(TIP, ENDING_REASON, std::move(hooks));
  } catch (const std::exception& e) {
    return refuse(std::string("알림 영역 프로그램을 시작하지 못했습니다: ") + e.what(), log.get(), state_dir, *request);
  }

  std::thread watching([&] {
    int result = 1;
    try {
      result = watcher::run_watcher(settings, config, *log, stop.get_token());
    } catch (const std::exception& e) {
      *log << "papyrn을 멈춥니다: " << dashboard::common::printable_text(e.what()) << std::endl;
    }
    ended.set_value(result);
    shell->end();
  });
  opener.open_once_served(*request, status);
  shell->run();
  // Past the session's end's wait the process ends without the watcher: what
  // it had not written the ledger redoes at the next start.
  if (status.wait_for(ENDING_AT_MOST) != std::future_status::ready) std::_Exit(0);
  watching.join();
  shell.reset();
  const int code = status.get();
  if (code != 0 && !stop.stop_requested()) {
    // Another background program that started at the same moment holds the
    // state: it takes the request, as at a second start.
    for (auto until = std::chrono::steady_clock::now() + RIVAL_WINDOW_WITHIN; std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(200ms)) {
      if (platform::hand_to_background(*request)) std::_Exit(0);
    }
    std::fflush(nullptr);
    std::_Exit(refuse(last_line.text(), nullptr, state_dir, *request));
  }
  log->flush();
  std::fflush(nullptr);
  // Request threads may still run; end without exit-time clean-up under them.
  std::_Exit(code);
}
