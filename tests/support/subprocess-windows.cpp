// Child processes for tests, over CreateProcessW: the environment block merged
// by case-insensitive names as Windows compares them, standard output through
// a pipe, and the child in a process group of its own so that the console's
// break event can be sent to it alone.
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <stdexcept>
#include <thread>

#include "platform/quoting.hpp"
#include "support/subprocess.hpp"
#include "support/wide.hpp"

namespace dashboard::testing {
namespace {

// Starts a child through CreateProcessW, with a command line and an environment block built from
// the test's arguments, and collects its output from a pipe. This ordering makes the environment
// map treat PATH and Path as one name, so that a change replaces the inherited variable and does
// not add a second one. The process handle stays open for the object's lifetime, which lets wait
// and the destructor refer to the same child.
struct NoCase {
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
      return std::towupper(x) < std::towupper(y);
    });
  }
};

// The result is a run of NAME=value entries, each closed by a NUL, with one more NUL at the end:
// A=1 and B=2 give "A=1\0B=2\0\0".
std::wstring environment_block(const std::map<std::string, std::optional<std::string>>& changes) {
  std::map<std::wstring, std::wstring, NoCase> merged;
  std::vector<std::wstring> drive_entries;  // "=C:=C:\dir": the current directory of each drive
  wchar_t* block = ::GetEnvironmentStringsW();
  for (const wchar_t* e = block; *e; e += std::wcslen(e) + 1) {
    std::wstring entry = e;
    // These entries begin with the equals sign, so splitting at the first one would give them all
    // an empty name and leave one in the map. They are carried over whole.
    if (entry.starts_with(L"=")) {
      drive_entries.push_back(entry);
      continue;
    }
    std::size_t eq = entry.find(L'=');
    if (eq != std::wstring::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  ::FreeEnvironmentStringsW(block);
  for (const auto& [name, value] : changes) {
    if (value) {
      merged[wide(name)] = wide(*value);
    } else {
      merged.erase(wide(name));
    }
  }
  std::wstring out;
  // L'\0' is added as a character; as a string literal it would count as empty and the entries
  // would run together.
  for (const std::wstring& entry : drive_entries) out += entry + L'\0';
  for (const auto& [name, value] : merged) out += name + L'=' + value + L'\0';
  out += L'\0';
  return out;
}

HANDLE inheritable_null(DWORD access) {
  // TRUE makes the handle inheritable, without which the child could not use it as a standard
  // handle.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return ::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

struct Subprocess::State {
  PROCESS_INFORMATION process{};
  HANDLE out_read = nullptr;
  // Set once wait has seen the child end, so that the destructor does not terminate it.
  bool ended = false;
};

Subprocess::Subprocess(const std::vector<std::string>& argv,
                       const std::map<std::string, std::optional<std::string>>& env)
    : state_(std::make_unique<State>()) {
  std::string line;
  // Windows passes one command line, not a list, so the arguments are converted one by one and
  // joined with spaces.
  for (const std::string& arg : argv) {
    if (!line.empty()) line.push_back(' ');
    line.append(platform::windows_argument(arg));
  }
  std::wstring command_line = wide(line);
  std::wstring environment = environment_block(env);

  // The pipe is created with both ends inheritable, and the read end is then taken out of
  // inheritance, as the child needs the write end alone.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE out_write = nullptr;
  if (!::CreatePipe(&state_->out_read, &out_write, &sa, 0)) throw std::runtime_error("pipe failed");
  ::SetHandleInformation(state_->out_read, HANDLE_FLAG_INHERIT, 0);
  HANDLE in = inheritable_null(GENERIC_READ);
  HANDLE err = inheritable_null(GENERIC_WRITE);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out_write;
  startup.hStdError = err;
  // Inheritance must be on for the three standard handles to reach the child. The Unicode flag
  // matches the wide environment block, and the new group takes the child's process id as its own,
  // which interrupt relies on. The command line is passed from a string of its own because
  // CreateProcessW may write to that buffer.
  BOOL started = ::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                                  CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP, environment.data(), nullptr,
                                  &startup, &state_->process);
  ::CloseHandle(out_write);
  ::CloseHandle(in);
  ::CloseHandle(err);
  // The parent's copies are closed by now, on failure too. With the write end still open here,
  // PeekNamedPipe would not fail when the child ends, and read_lines would wait out its time
  // limit.
  if (!started) throw std::runtime_error("cannot start " + argv[0]);
}

// TerminateProcess returns before the child is gone, hence the wait, limited to 10 seconds.
Subprocess::~Subprocess() {
  if (!state_->ended && state_->process.hProcess != nullptr) {
    ::TerminateProcess(state_->process.hProcess, 1);
    ::WaitForSingleObject(state_->process.hProcess, 10000);
  }
  if (state_->process.hProcess != nullptr) ::CloseHandle(state_->process.hProcess);
  if (state_->process.hThread != nullptr) ::CloseHandle(state_->process.hThread);
  if (state_->out_read != nullptr) ::CloseHandle(state_->out_read);
}

// ReadFile on this pipe would block without a time limit, so the pipe is peeked at every 10 ms
// until data is there. Output collected by earlier calls counts towards `lines` and is returned
// again.
std::string Subprocess::read_lines(int lines, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  auto count = [&] { return static_cast<int>(std::count(buffered_.begin(), buffered_.end(), '\n')); };
  while (count() < lines && std::chrono::steady_clock::now() < deadline) {
    DWORD available = 0;
    if (!::PeekNamedPipe(state_->out_read, nullptr, 0, nullptr, &available, nullptr)) break;  // the child closed it
    if (available == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    char buffer[4096];
    DWORD n = 0;
    // Asking for no more than is available keeps the read from blocking: of 10000 waiting bytes it
    // takes 4096, 4096 and 1808 in three rounds.
    if (!::ReadFile(state_->out_read, buffer, std::min<DWORD>(available, sizeof buffer), &n, nullptr) || n == 0) break;
    buffered_.append(buffer, n);
  }
  return buffered_;
}

int Subprocess::pid() const { return static_cast<int>(state_->process.dwProcessId); }

// A break event is sent because a new process group starts with Ctrl+C disabled.
void Subprocess::interrupt() { ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, state_->process.dwProcessId); }

// The handle stays open, so a second call after the end gives the same code again.
std::optional<int> Subprocess::wait(std::chrono::milliseconds timeout) {
  if (::WaitForSingleObject(state_->process.hProcess, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  state_->ended = true;
  DWORD code = 0;
  ::GetExitCodeProcess(state_->process.hProcess, &code);
  // Codes from 0x80000000 up turn negative: 0xFFFFFFFF comes back as -1.
  return static_cast<int>(code);
}

}  // namespace dashboard::testing
