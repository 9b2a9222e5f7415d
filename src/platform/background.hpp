// The background program's shell on Windows (the program exists there alone,
// so no other system implements this): a hidden window of a fixed class,
// through which the installer closes the program and a second start hands over
// what it was asked to open; the notification-area icon with its menu
// (대시보드 열기, 공문 폴더 열기, 끝내기), whose balloons the program's notifier
// shows; and the end of the session, which Windows tells windows, not programs.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace dashboard::platform {

// The class of the background program's window: what the installer and a
// second start look for.
inline constexpr char BACKGROUND_WINDOW_CLASS[] = "PapyrnBackground";

// What a start asks of the background program.
struct OpenRequest {
  bool window = false;  // open the dashboard's window
  // At the card that shows this document (a row id); none for the page
  // alone. A row id, not the card's key: no file name's or user's words go on
  // a command line, which every process of the machine can read.
  std::optional<long long> document;
};

// Hands `request` to the background program that runs in this session (its
// window of class `window_class`); true iff one took it. It may bring a
// window to the front afterwards, which this start allows it.
bool hand_to_background(const OpenRequest& request, const char* window_class = BACKGROUND_WINDOW_CLASS);

struct BackgroundHooks {
  // "대시보드 열기", a click on the icon, or a second start's request; on the
  // window's thread, so it must not wait long.
  std::function<void(const OpenRequest&)> open;
  // "공문 폴더 열기".
  std::function<void()> open_folder;
  // "끝내기", or the installer closing the program: starts the stop and
  // returns at once; the program calls end() once it has stopped.
  std::function<void()> quit;
  // Log-off or shut-down: stops the program and returns once what it is
  // writing is written; Windows may end the process as soon as it returns.
  // While it runs, Windows names the program with the ending reason.
  std::function<void()> end_session;
  // One line for the user's log, in Korean.
  std::function<void(const std::string& line)> log;
};

class Background {
 public:
  // Makes the window and the icon (`tip` shows on hover). A notification area
  // that refuses the icon is logged, not thrown: at log-in Explorer may come
  // later, and the icon then follows. Throws std::runtime_error when the
  // window cannot be made, or a window of `window_class` already exists in
  // this process.
  Background(const std::string& tip, const std::string& ending_reason, BackgroundHooks hooks,
             const char* window_class = BACKGROUND_WINDOW_CLASS);
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  // Runs the window's messages on the thread that made it, until end().
  void run();
  // From any thread: run() returns soon after.
  void end();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// Starts the dashboard's window, papyrn-dashboard.exe beside this program,
// with `--document ID` for a document; the window entry reuses a window that
// is open already. Allows it to come to the front. False when it could not
// be started.
bool start_dashboard_window(std::optional<long long> document);

}  // namespace dashboard::platform
