// A stand-in for the WebView2 runtime's EmbeddedBrowserWebView.dll, which Wine
// does not have: its one export records how the window called it (the
// arguments and what the options object answers) beside the DLL, then, after
// a pause that leaves the window open for the test to look at, reports through
// the handler that creation failed, as a broken runtime would. With a file
// named fail-at-once beside it, the call itself fails instead.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/paths.hpp"
#include "platform/windows/window/webview2.hpp"

namespace {

using namespace dashboard::platform::webview2;

constexpr UINT FAIL_AFTER_MS = 2000;

ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* pending = nullptr;

std::wstring dll_folder() {
  HMODULE self = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&dll_folder), &self);
  wchar_t name[4096];
  DWORD n = ::GetModuleFileNameW(self, name, 4096);
  std::wstring path(name, n);
  return path.substr(0, path.find_last_of(L'\\'));
}

std::string utf8(const std::wstring& text) { return dashboard::platform::path_to_utf8(std::filesystem::path(text)); }

void CALLBACK fail_now(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  if (pending != nullptr) pending->Invoke(E_FAIL, nullptr);
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool check_running_instance, int runtime_type, PCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  std::string version = "(none)";
  ICoreWebView2EnvironmentOptions* typed = nullptr;
  if (options != nullptr &&
      SUCCEEDED(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions, reinterpret_cast<void**>(&typed)))) {
    LPWSTR text = nullptr;
    if (SUCCEEDED(typed->get_TargetCompatibleBrowserVersion(&text)) && text != nullptr) {
      version = utf8(text);
      ::CoTaskMemFree(text);
    }
    typed->Release();
  }
  std::ofstream record(std::filesystem::path(dll_folder()) / L"called.txt", std::ios::binary);
  record << (check_running_instance ? "true" : "false") << "\n"
         << runtime_type << "\n"
         << (user_data_folder != nullptr ? utf8(user_data_folder) : "(null)") << "\n"
         << version << "\n";
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::path(dll_folder()) / L"fail-at-once", ec)) return E_FAIL;
  pending = handler;
  ::SetTimer(nullptr, 0, FAIL_AFTER_MS, &fail_now);
  return S_OK;
}
