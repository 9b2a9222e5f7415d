// The parts of the Windows window entry, tried in order by run_window: the
// page in a WebView2 window of ours; else Microsoft Edge as an app window;
// else the default browser with a small window of ours that keeps the
// dashboard running. Each part runs on the UI thread, in a single-threaded
// COM apartment, and returns when its window has closed.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/window.hpp"

namespace dashboard::platform::window {

// The classes of the windows of the three ways to the page; the installer
// closes the first two, and a second start finds all three.
inline constexpr wchar_t WEBVIEW_WINDOW_CLASS[] = L"PapyrnDashboardWindow";
inline constexpr wchar_t NOTICE_WINDOW_CLASS[] = L"PapyrnDashboardNotice";
inline constexpr wchar_t EDGE_WINDOW_CLASS[] = L"PapyrnDashboardEdge";

// Hands `url` to the window of `app_id` that another process of the window
// entry shows, which comes to the front and shows `url` when it is not the
// address it was opened on (a card of the page, say); true iff one took it.
bool hand_to_open_window(const std::string& app_id, const std::string& url);

// The address in a WM_COPYDATA that hand_to_open_window sent to the window of
// `app_id`; nothing for another id's and for any other message's data.
std::optional<std::wstring> handed_url(LPARAM copy_data, const std::string& app_id);

// Brings `window` to the front, restored when it was minimised.
void bring_to_front(HWND window);

// A REG_SZ (or REG_EXPAND_SZ, expanded) value; nothing when it is missing.
// `wow64_32` reads the 32-bit view of the registry.
std::optional<std::wstring> registry_text(HKEY root, const wchar_t* key, const wchar_t* value, bool wow64_32 = false);

// The installed Evergreen runtime's EmbeddedBrowserWebView.dll, if any.
std::optional<std::filesystem::path> find_webview2_runtime();

// Shows the page in a window of ours on the runtime. Returns false, with no
// window left, when the runtime could not create the web view.
bool run_webview_window(const WindowSpec& spec, const std::filesystem::path& runtime_dll);

// msedge.exe as registered under App Paths, or in its usual folders.
std::optional<std::filesystem::path> find_edge();

// Starts Edge as an app window on the page with a profile of our own and
// waits until that Edge process ends. Returns false when it cannot start.
bool run_edge_app(const WindowSpec& spec, const std::filesystem::path& edge);

// Opens the page in the default browser and shows a small window that says
// the dashboard runs until it is closed, with the address and a button that
// opens it again.
void run_browser_notice(const WindowSpec& spec);

// The outer size of a window with style `style` whose client area is
// `width` × `height` device-independent pixels at `dpi`.
SIZE outer_size(int width, int height, DWORD style, UINT dpi);
UINT system_dpi();

// Where a first window of outer size `wanted` goes: on the primary monitor's
// work area, made smaller where it would not fit (1400 × 900 at 150 % is more
// than a 1920 × 1080 screen holds) and then centred on it.
RECT first_placement(SIZE wanted);

}  // namespace dashboard::platform::window
