// The desktop notifier on Windows: a balloon of a notification-area icon. In a
// program that shows an icon of its own (the background program) it is that
// icon's balloon. Elsewhere (the console papyrn.exe, the window's watcher) the
// notifier keeps an icon of its own, on a hidden window of a thread of its own:
// put into the notification area with the first balloon, since a balloon needs
// one, and taken away when the notifier goes. A click on a balloon opens the
// card of the last one shown; a click on the notifier's own icon the dashboard.
#include <windows.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <mutex>
#include <thread>

#include "platform/notifier.hpp"
#include "platform/platform.hpp"
#include "platform/windows/notify_icon-windows.hpp"

namespace dashboard::platform {
namespace {

constexpr wchar_t WINDOW_CLASS[] = L"PapyrnNotifier";
constexpr char TIP[] = "공문 감시";
constexpr char CANNOT_SHOW[] =
    "알림 영역에 알림을 띄우지 못했습니다. 새 공문과 마감은 대시보드에서 확인하세요.";

// What a click needs, shared with the program's icon, whose window may call
// it while the notifier goes.
struct Clicks {
  explicit Clicks(NotifierHooks h) : hooks(std::move(h)) {}

  void clicked(bool balloon) {
    if (!hooks.on_click) return;
    std::string card;
    if (balloon) {
      std::lock_guard lock(mutex);
      card = last_card;
    }
    hooks.on_click(card);
  }

  const NotifierHooks hooks;
  std::mutex mutex;  // guards last_card; never held across a call of the shell
  std::string last_card;
};

class BalloonNotifier final : public Notifier {
 public:
  explicit BalloonNotifier(NotifierHooks hooks) : clicks_(std::make_shared<Clicks>(std::move(hooks))) {}

  ~BalloonNotifier() override {
    {
      detail::ProgramIcon& program = detail::program_icon();
      std::lock_guard lock(program.mutex);
      if (on_program_icon_) program.on_balloon_click = nullptr;
    }
    {
      std::lock_guard lock(mutex_);
      own_icon_.reset();
    }
    if (thread_.joinable()) {
      if (window_ != nullptr) ::PostMessageW(window_, WM_CLOSE, 0, 0);
      thread_.join();
    }
  }

  void show(const Notification& notification) override {
    {
      std::lock_guard lock(clicks_->mutex);
      clicks_->last_card = notification.card_key;
    }
    std::optional<bool> shown = on_program_icon(notification);
    if (!shown) shown = on_own_icon(notification);
    if (!*shown && !said_.exchange(true) && clicks_->hooks.log) clicks_->hooks.log(CANNOT_SHOW);
  }

 private:
  // Nothing when the program shows no icon of its own.
  std::optional<bool> on_program_icon(const Notification& notification) {
    detail::ProgramIcon& program = detail::program_icon();
    std::lock_guard lock(program.mutex);
    if (program.icon == nullptr) return std::nullopt;
    program.on_balloon_click = [clicks = clicks_] { clicks->clicked(true); };
    on_program_icon_ = true;
    return program.icon->show_balloon(notification.title, notification.body);
  }

  bool on_own_icon(const Notification& notification) {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) start_thread();
    if (window_ == nullptr) return false;
    if (!own_icon_) own_icon_ = std::make_unique<detail::NotifyIcon>(window_, TIP);
    if (!own_icon_->added() && !own_icon_->add()) return false;
    return own_icon_->show_balloon(notification.title, notification.body);
  }

  // REQUIRES: mutex_ held. Returns once the window exists or could not be made.
  void start_thread() {
    std::promise<HWND> made;
    std::future<HWND> window = made.get_future();
    thread_ = std::thread([this, made = std::move(made)]() mutable { loop(made); });
    window_ = window.get();
  }

  void loop(std::promise<HWND>& made) {
    set_thread_name("papyrn-notifier");
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &BalloonNotifier::procedure;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.lpszClassName = WINDOW_CLASS;
    ::RegisterClassExW(&window_class);
    // A top-level window, never shown: a message-only one would not hear that
    // Explorer started again.
    HWND window = ::CreateWindowExW(WS_EX_TOOLWINDOW, WINDOW_CLASS, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                    ::GetModuleHandleW(nullptr), this);
    made.set_value(window);
    if (window == nullptr) return;
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      ::SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
    }
    auto* self = reinterpret_cast<BalloonNotifier*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && message == detail::NOTIFY_ICON_MESSAGE) {
      switch (detail::NotifyIcon::event_of(lparam)) {
        case detail::NotifyIcon::Event::balloon_click: self->clicks_->clicked(true); break;
        case detail::NotifyIcon::Event::select: self->clicks_->clicked(false); break;
        default: break;
      }
      return 0;
    }
    if (self != nullptr && message == detail::NotifyIcon::taskbar_created()) {
      std::lock_guard lock(self->mutex_);
      if (self->own_icon_ && self->own_icon_->added()) self->own_icon_->add();
      return 0;
    }
    if (message == WM_DESTROY) {
      ::PostQuitMessage(0);
      return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
  }

  const std::shared_ptr<Clicks> clicks_;
  std::atomic<bool> said_{false};
  bool on_program_icon_ = false;  // guarded by program_icon().mutex
  std::mutex mutex_;  // guards own_icon_, thread_ and window_
  std::unique_ptr<detail::NotifyIcon> own_icon_;
  std::thread thread_;
  HWND window_ = nullptr;
};

}  // namespace

std::unique_ptr<Notifier> desktop_notifier(NotifierHooks hooks) {
  return std::make_unique<BalloonNotifier>(std::move(hooks));
}

}  // namespace dashboard::platform
