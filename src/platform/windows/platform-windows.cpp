// Windows implementation of the platform layer: GetModuleFileNameW for the base
// directory, ShellExecuteW for opening files and URLs, a console control
// handler for Ctrl+C.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "platform/paths.hpp"
#include "platform/platform.hpp"
#include "platform/windows/handle-windows.hpp"
#include "platform/windows/system_function-windows.hpp"
#include "platform/windows/text-windows.hpp"

namespace dashboard::platform {
namespace {

std::wstring module_file_name() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return {};
    if (n < name.size()) {
      name.resize(n);
      return name;
    }
    name.resize(name.size() * 2);
  }
}

// The file's name with every link resolved, without the \\?\ that the system
// puts before it; empty when it cannot be had.
std::wstring final_path_name(const std::wstring& file) {
  detail::UniqueHandle handle(::CreateFileW(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle) return {};
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = ::GetFinalPathNameByHandleW(handle.get(), name.data(), static_cast<DWORD>(name.size()),
                                          FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return {};
    if (n < name.size()) {
      name.resize(n);
      break;
    }
    name.resize(n);
  }
  if (name.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + name.substr(8);
  if (name.starts_with(L"\\\\?\\")) return name.substr(4);
  return name;
}

// The shell's handlers may be COM objects; ShellExecute wants the thread in a
// single-threaded apartment. A thread already in another one keeps it.
class ComForShell {
 public:
  ComForShell() : initialised_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
  ~ComForShell() {
    if (initialised_) ::CoUninitialize();
  }
  ComForShell(const ComForShell&) = delete;
  ComForShell& operator=(const ComForShell&) = delete;

 private:
  bool initialised_;
};

bool is_url_char(char c) {
  return c != ' ' && c != '%' && c != '#' && c != '?';
}

}  // namespace

std::filesystem::path app_base_dir() {
  std::wstring exe = module_file_name();
  if (exe.empty()) return std::filesystem::current_path();
  std::wstring resolved = final_path_name(exe);
  return std::filesystem::path(resolved.empty() ? exe : resolved).parent_path();
}

bool open_with_default_app(const std::string& path_or_url) {
  std::wstring target;
  try {
    target = detail::to_wide(path_or_url);
  } catch (const std::invalid_argument&) {
    return false;
  }
  ComForShell com;
  HINSTANCE result = ::ShellExecuteW(nullptr, nullptr, target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

// file:///C:/dir/page.html, or file://server/share/page.html; Korean letters
// stay as they are, which the shell reads back exactly, and only what would
// end the path is escaped.
std::string file_url(const std::filesystem::path& absolute_path) {
  std::string path = path_to_utf8(absolute_path);
  std::replace(path.begin(), path.end(), '\\', '/');
  std::string url = path.starts_with("//") ? "file:" : "file:///";
  for (char c : path) {
    if (is_url_char(c)) {
      url += c;
    } else {
      static constexpr char HEX[] = "0123456789ABCDEF";
      url += '%';
      url += HEX[static_cast<unsigned char>(c) >> 4];
      url += HEX[static_cast<unsigned char>(c) & 15];
    }
  }
  return url;
}

std::optional<std::string> from_console_code_page(std::string_view bytes) {
  if (bytes.empty()) return std::string();
  if (bytes.size() > INT_MAX) return std::nullopt;
  const UINT code_page = ::GetOEMCP();
  const int size = static_cast<int>(bytes.size());
  int n = ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), n);
  return detail::to_utf8(wide);
}

namespace {
// The console's output code page before use_utf8_console; 0 with no console.
UINT console_code_page_before = 0;
}  // namespace

void use_utf8_console() {
  console_code_page_before = ::GetConsoleOutputCP();
  if (console_code_page_before == 0 || console_code_page_before == CP_UTF8) return;
  ::SetConsoleOutputCP(CP_UTF8);
  std::atexit(restore_console);
}

void restore_console() {
  if (console_code_page_before != 0 && console_code_page_before != CP_UTF8) {
    ::SetConsoleOutputCP(console_code_page_before);
  }
}

// The console is the program's own when it is the only process attached to it.
void wait_for_key_if_console_is_own() {
  DWORD attached[2];
  if (::GetConsoleProcessList(attached, 2) != 1) return;
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input == INVALID_HANDLE_VALUE || !::GetConsoleMode(input, &mode)) return;
  static constexpr wchar_t PROMPT[] = L"\r\n아무 키나 누르면 이 창이 닫힙니다.\r\n";
  DWORD written = 0;
  ::WriteConsoleW(::GetStdHandle(STD_OUTPUT_HANDLE), PROMPT, static_cast<DWORD>(std::size(PROMPT) - 1), &written,
                  nullptr);
  ::FlushConsoleInputBuffer(input);
  for (;;) {
    INPUT_RECORD record{};
    DWORD read = 0;
    if (!::ReadConsoleInputW(input, &record, 1, &read)) return;
    if (read == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
  }
}

// The list CommandLineToArgvW returns is one LocalAlloc block, freed on every
// path, a throwing push_back's included.
std::vector<std::string> program_arguments(int, char**) {
  struct LocalFreer {
    void operator()(wchar_t** list) const { ::LocalFree(list); }
  };
  int count = 0;
  std::unique_ptr<wchar_t*, LocalFreer> wide(::CommandLineToArgvW(::GetCommandLineW(), &count));
  if (!wide) throw std::runtime_error("cannot split the command line");
  std::vector<std::string> out;
  for (int i = 1; i < count; ++i) out.push_back(detail::to_utf8(wide.get()[i]));
  return out;
}

}  // namespace dashboard::platform

namespace dashboard::platform {

namespace {

HANDLE interrupt_event() {
  static HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

BOOL WINAPI on_console_event(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  ::SetEvent(interrupt_event());
  return TRUE;
}

}  // namespace

// Found at run time: the call exists only from Windows 10 version 1607 on.
void set_thread_name(const char* name) {
  using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto set_description =
      detail::system_function<SetThreadDescriptionFn>(L"kernel32.dll", "SetThreadDescription");
  if (set_description == nullptr) return;
  try {
    set_description(::GetCurrentThread(), detail::to_wide(name).c_str());
  } catch (const std::invalid_argument&) {
  }
}

void wait_for_interrupt() {
  HANDLE event = interrupt_event();
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
  while (::WaitForSingleObject(event, 3600 * 1000) == WAIT_TIMEOUT) {
  }
}

// A write past a quota fails with an error here; no signal ends the process.
void ignore_file_size_signal() {}

// The system heap hands large blocks back when they are freed and keeps no
// arena per thread: nothing to bound, nothing to give back.
unsigned processors_available() {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process_mask, &system_mask) && process_mask != 0) {
    unsigned n = 0;
    for (; process_mask != 0; process_mask &= process_mask - 1) ++n;
    return n;
  }
  SYSTEM_INFO info;
  ::GetSystemInfo(&info);
  return std::max<unsigned>(1, info.dwNumberOfProcessors);
}

void bound_allocator_memory(std::size_t) {}
void release_allocator_memory() {}

}  // namespace dashboard::platform
