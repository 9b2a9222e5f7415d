// The last way to the page: the default browser shows it, and a small window
// of ours stands for the dashboard. It says in Korean that the dashboard runs
// until this window is closed, holds the address (selectable, to copy) and a
// button that opens the page again.
#include <string>

#include "platform/platform.hpp"
#include "platform/windows/text-windows.hpp"
#include "platform/windows/window/window_parts.hpp"

namespace dashboard::platform::window {
namespace {

constexpr DWORD WINDOW_STYLE = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr int CLIENT_WIDTH = 460;
constexpr int CLIENT_HEIGHT = 150;
constexpr int REOPEN_BUTTON = 2;

// The static string converts once and keeps the returned pointer valid after the call.
const wchar_t* notice_text() {
  static const std::wstring text =
      detail::to_wide("공문 처리 대시보드가 실행 중입니다. 이 창을 닫으면 대시보드도 종료됩니다.");
  return text.c_str();
}

const wchar_t* reopen_text() {
  static const std::wstring text = detail::to_wide("브라우저에서 다시 열기");
  return text.c_str();
}

struct Notice {
  std::string url;
  std::string app_id;
  HFONT font = nullptr;
};

// Layout numbers are for 96 dpi, so at 144 dpi a margin of 16 becomes 24.
int scaled(int value, UINT dpi) { return ::MulDiv(value, static_cast<int>(dpi), 96); }

void add_controls(HWND window, Notice& notice) {
  const UINT dpi = system_dpi();
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  HWND text = ::CreateWindowExW(0, L"STATIC", notice_text(), WS_CHILD | WS_VISIBLE, scaled(16, dpi), scaled(14, dpi),
                                scaled(428, dpi), scaled(40, dpi), window, nullptr, instance, nullptr);
  HWND address = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", detail::to_wide(notice.url).c_str(),
                                   WS_CHILD | WS_VISIBLE | ES_READONLY | ES_AUTOHSCROLL, scaled(16, dpi),
                                   scaled(60, dpi), scaled(428, dpi), scaled(24, dpi), window, nullptr, instance, nullptr);
  HWND button = ::CreateWindowExW(0, L"BUTTON", reopen_text(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                  scaled(16, dpi), scaled(100, dpi), scaled(200, dpi), scaled(32, dpi), window,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(REOPEN_BUTTON)), instance, nullptr);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    notice.font = ::CreateFontIndirectW(&metrics.lfMessageFont);
  }
  // Without a font of our own the controls keep the system's default one.
  for (HWND control : {text, address, button}) {
    if (notice.font != nullptr) ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(notice.font), TRUE);
  }
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
  }
  auto* notice = reinterpret_cast<Notice*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_CREATE:
      add_controls(window, *notice);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wparam) == REOPEN_BUTTON && HIWORD(wparam) == BN_CLICKED) open_with_default_app(notice->url);
      return 0;
    // Another start of the window entry: the page opens in the browser again,
    // on the address it was handed, and this window comes forward.
    case WM_COPYDATA: {
      if (notice == nullptr) return FALSE;
      std::optional<std::wstring> url = handed_url(lparam, notice->app_id);
      if (!url) return FALSE;
      open_with_default_app(detail::to_utf8(*url));
      bring_to_front(window);
      return TRUE;
    }
    case WM_CTLCOLORSTATIC:
      // The read-only address and the text on the window's own background.
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

void run_browser_notice(const WindowSpec& spec) {
  Notice notice{spec.url, spec.app_id};
  open_with_default_app(spec.url);  // a failure leaves the address in the window to copy
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &procedure;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = NOTICE_WINDOW_CLASS;
  ::RegisterClassExW(&window_class);
  SIZE size = outer_size(CLIENT_WIDTH, CLIENT_HEIGHT, WINDOW_STYLE, system_dpi());
  HWND window = ::CreateWindowExW(0, NOTICE_WINDOW_CLASS, detail::to_wide(spec.title).c_str(), WINDOW_STYLE,
                                  CW_USEDEFAULT, CW_USEDEFAULT, size.cx, size.cy, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), &notice);
  if (window == nullptr) return;
  ::ShowWindow(window, SW_SHOWNORMAL);
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (::IsDialogMessageW(window, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  if (notice.font != nullptr) ::DeleteObject(notice.font);
}

}  // namespace dashboard::platform::window
