// The page in a Win32 window of ours on the WebView2 runtime: the runtime's
// environment is created through its own export, the web view fills the
// client area, links that would open a new window go to the default browser,
// and closing the window ends the message loop. All of it runs on the UI
// thread; the runtime answers through the handlers below, from the same loop.
// The handlers and the options are COM objects on the heap with a count of
// their own, since the runtime may hold and call them after the window has
// gone; each reaches the window through a pointer that the window clears when
// it goes.
#include <objbase.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "platform/platform.hpp"
#include "platform/windows/system_function-windows.hpp"
#include "platform/windows/text-windows.hpp"
#include "platform/windows/window/webview2.hpp"
#include "platform/windows/window/window_parts.hpp"

namespace dashboard::platform::window {
namespace {

using namespace webview2;

constexpr DWORD WINDOW_STYLE = WS_OVERLAPPEDWINDOW;
constexpr wchar_t COMPATIBLE_VERSION[] = L"86.0.616.0";

wchar_t* co_task_copy(const wchar_t* text) {
  std::size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
  auto* copy = static_cast<wchar_t*>(::CoTaskMemAlloc(bytes));
  if (copy != nullptr) std::memcpy(copy, text, bytes);
  return copy;
}

// IUnknown for a heap object that lives while anyone holds a reference; it
// starts with the one its maker holds.
template <typename Self, typename Interface, const GUID& Iid>
class Shared : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, Iid)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (left == 0) delete static_cast<Self*>(this);
    return left;
  }

 private:
  ULONG references_ = 1;
};

// One reference, released when the holder goes.
template <typename T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* adopted) : p_(adopted) {}
  ~Ref() { reset(); }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  void reset(T* adopted = nullptr) {
    if (p_ != nullptr) p_->Release();
    p_ = adopted;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

class WebViewWindow;

// A handler's way back to the window, cut when the window goes.
template <typename Self, typename Interface, const GUID& Iid>
class WindowHandler : public Shared<Self, Interface, Iid> {
 public:
  explicit WindowHandler(WebViewWindow* window) : window_(window) {}
  void detach() { window_ = nullptr; }

 protected:
  WebViewWindow* window_;
};

class EnvironmentCompleted
    : public WindowHandler<EnvironmentCompleted, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                           IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> {
 public:
  using WindowHandler::WindowHandler;
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, ICoreWebView2Environment* environment) override;
};

class ControllerCompleted
    : public WindowHandler<ControllerCompleted, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                           IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> {
 public:
  using WindowHandler::WindowHandler;
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, ICoreWebView2Controller* controller) override;
};

// A link with target=_blank (a markdown link in an answer) or window.open:
// no bare popup of the runtime; a web address goes to the default browser,
// anything else nowhere.
class NewWindowRequested
    : public Shared<NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler,
                    IID_ICoreWebView2NewWindowRequestedEventHandler> {
 public:
  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) override {
    if (args == nullptr) return E_POINTER;
    args->put_Handled(TRUE);
    LPWSTR uri = nullptr;
    if (SUCCEEDED(args->get_Uri(&uri)) && uri != nullptr) {
      const std::wstring target(uri);
      ::CoTaskMemFree(uri);
      if (target.starts_with(L"https://") || target.starts_with(L"http://")) {
        open_with_default_app(detail::to_utf8(target));
      }
    }
    return S_OK;
  }
};

// The runtime reads its start options from here: none but the oldest runtime
// version whose interfaces we speak.
class EnvironmentOptions
    : public Shared<EnvironmentOptions, ICoreWebView2EnvironmentOptions, IID_ICoreWebView2EnvironmentOptions> {
 public:
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override { return none(value); }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return none(value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    if (value == nullptr) return E_POINTER;
    *value = co_task_copy(COMPATIBLE_VERSION);
    return *value != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (allow == nullptr) return E_POINTER;
    *allow = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return S_FALSE; }

 private:
  static HRESULT none(LPWSTR* value) {
    if (value == nullptr) return E_POINTER;
    *value = nullptr;
    return S_OK;
  }
};

class WebViewWindow {
 public:
  explicit WebViewWindow(const WindowSpec& spec)
      : spec_(spec),
        url_(detail::to_wide(spec.url)),
        options_(new EnvironmentOptions),
        environment_done_(new EnvironmentCompleted(this)),
        controller_done_(new ControllerCompleted(this)),
        new_window_(new NewWindowRequested) {}
  ~WebViewWindow() {
    environment_done_->detach();
    controller_done_->detach();
  }
  WebViewWindow(const WebViewWindow&) = delete;
  WebViewWindow& operator=(const WebViewWindow&) = delete;

  // Returns false, with the window gone, when the web view cannot be made.
  bool run(const std::filesystem::path& runtime_dll) {
    HMODULE runtime = ::LoadLibraryW(runtime_dll.c_str());  // never unloaded
    if (runtime == nullptr) return false;
    auto create = reinterpret_cast<CreateEnvironmentFn>(
        reinterpret_cast<void*>(::GetProcAddress(runtime, "CreateWebViewEnvironmentWithOptionsInternal")));
    if (create == nullptr || !create_window()) return false;
    const std::filesystem::path profile = spec_.data_dir / "webview2";
    std::error_code ec;
    std::filesystem::create_directories(profile, ec);
    // A failure gives up through the message loop below, which takes the
    // quit message that the window's end posts; left in the queue, it would
    // end the next window of run_window at once.
    if (FAILED(create(true, 0, profile.c_str(), options_.get(), environment_done_.get()))) give_up();
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    return !failed_;
  }

  // The environment is held, by the interface we speak, for as long as the
  // window lives: the loader does the same.
  void environment_ready(HRESULT error, ICoreWebView2Environment* environment) {
    void* held = nullptr;
    if (FAILED(error) || environment == nullptr ||
        FAILED(environment->QueryInterface(IID_ICoreWebView2Environment, &held)) || held == nullptr) {
      give_up();
      return;
    }
    environment_.reset(static_cast<ICoreWebView2Environment*>(held));
    if (FAILED(environment_->CreateCoreWebView2Controller(window_, controller_done_.get()))) give_up();
  }

  void controller_ready(HRESULT error, ICoreWebView2Controller* controller) {
    ICoreWebView2* webview = nullptr;
    if (FAILED(error) || controller == nullptr || FAILED(controller->get_CoreWebView2(&webview)) || webview == nullptr) {
      give_up();
      return;
    }
    controller_ = controller;
    controller_->AddRef();
    fit_to_window();
    controller_->put_IsVisible(TRUE);
    EventRegistrationToken token{};
    webview->add_NewWindowRequested(new_window_.get(), &token);
    webview->Navigate(url_.c_str());
    webview->Release();
  }

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      auto* self = static_cast<WebViewWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
      ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<WebViewWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    return self != nullptr ? self->handle(window, message, wparam, lparam)
                           : ::DefWindowProcW(window, message, wparam, lparam);
  }

  LRESULT handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
      case WM_SIZE:
        fit_to_window();
        return 0;
      // The web view places its drop-down lists and pop-ups by where it
      // believes the window is.
      case WM_MOVE:
      case WM_MOVING:
        if (controller_ != nullptr) controller_->NotifyParentWindowPositionChanged();
        return ::DefWindowProcW(window, message, wparam, lparam);
      case WM_GETMINMAXINFO: {
        SIZE least = outer_size(spec_.min_width, spec_.min_height, WINDOW_STYLE, dpi(window));
        reinterpret_cast<MINMAXINFO*>(lparam)->ptMinTrackSize = POINT{least.cx, least.cy};
        return 0;
      }
      case WM_DPICHANGED: {
        const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
        ::SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
      }
      // Another start of the window entry: this window comes forward, on the
      // address it was handed when that is not the one it was opened on.
      case WM_COPYDATA: {
        std::optional<std::wstring> url = handed_url(lparam, spec_.app_id);
        if (!url) return FALSE;
        bring_to_front(window);
        if (*url != url_) navigate(*url);
        return TRUE;
      }
      case WM_CLOSE:
        // The web view lets go of the window before the window goes.
        if (controller_ != nullptr) controller_->Close();
        ::DestroyWindow(window);
        return 0;
      case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
      default:
        return ::DefWindowProcW(window, message, wparam, lparam);
    }
  }

  static UINT dpi(HWND window) {
    using GetDpiFn = UINT(WINAPI*)(HWND);
    static const auto get_dpi = detail::system_function<GetDpiFn>(L"user32.dll", "GetDpiForWindow");
    return get_dpi != nullptr && window != nullptr ? get_dpi(window) : system_dpi();
  }

  bool create_window() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &WebViewWindow::procedure;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = WEBVIEW_WINDOW_CLASS;
    ::RegisterClassExW(&window_class);
    RECT place = first_placement(outer_size(spec_.width, spec_.height, WINDOW_STYLE, system_dpi()));
    window_ = ::CreateWindowExW(0, WEBVIEW_WINDOW_CLASS, detail::to_wide(spec_.title).c_str(), WINDOW_STYLE,
                                place.left, place.top, place.right - place.left, place.bottom - place.top, nullptr,
                                nullptr, ::GetModuleHandleW(nullptr), this);
    if (window_ == nullptr) return false;
    ::ShowWindow(window_, SW_SHOWNORMAL);
    ::UpdateWindow(window_);
    return true;
  }

  void navigate(const std::wstring& url) {
    ICoreWebView2* webview = nullptr;
    if (controller_ == nullptr || FAILED(controller_->get_CoreWebView2(&webview)) || webview == nullptr) return;
    webview->Navigate(url.c_str());
    webview->Release();
  }

  void fit_to_window() {
    if (controller_ == nullptr) return;
    RECT client{};
    ::GetClientRect(window_, &client);
    controller_->put_Bounds(client);
  }

  // The runtime is there but will not make a web view: the window goes, and
  // run() tells the caller to try the next way to the page.
  void give_up() {
    failed_ = true;
    ::DestroyWindow(window_);
  }

  const WindowSpec& spec_;
  std::wstring url_;
  HWND window_ = nullptr;
  bool failed_ = false;
  ICoreWebView2Controller* controller_ = nullptr;
  Ref<ICoreWebView2Environment> environment_;
  Ref<EnvironmentOptions> options_;
  Ref<EnvironmentCompleted> environment_done_;
  Ref<ControllerCompleted> controller_done_;
  Ref<NewWindowRequested> new_window_;
};

HRESULT EnvironmentCompleted::Invoke(HRESULT error, ICoreWebView2Environment* environment) {
  if (window_ != nullptr) window_->environment_ready(error, environment);
  return S_OK;
}

HRESULT ControllerCompleted::Invoke(HRESULT error, ICoreWebView2Controller* controller) {
  if (window_ != nullptr) window_->controller_ready(error, controller);
  return S_OK;
}

}  // namespace

bool run_webview_window(const WindowSpec& spec, const std::filesystem::path& runtime_dll) {
  WebViewWindow window(spec);
  return window.run(runtime_dll);
}

}  // namespace dashboard::platform::window
