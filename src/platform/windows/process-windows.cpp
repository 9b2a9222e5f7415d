// The command runner on Windows: cmd.exe /d /v:off /c "<command>" (or a program with its
// arguments) started suspended and without a console window inside a Job
// object that kills everything in it when it closes, then resumed. Its standard
// streams are the null device, and those are the only handles it inherits, so
// no server socket stays open in a child. On exit, time-out, stop or a flood
// of output the whole job is terminated and waited for: nothing the command
// started outlives the call. A companion gets a pipe of ours for its input and
// no job: it is left to end itself once the pipe closes.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/env.hpp"
#include "platform/file_argument.hpp"
#include "platform/process.hpp"
#include "platform/quoting.hpp"
#include "platform/windows/error-windows.hpp"
#include "platform/windows/handle-windows.hpp"
#include "platform/windows/text-windows.hpp"

namespace dashboard::platform {
namespace {

using Clock = std::chrono::steady_clock;
using detail::UniqueHandle;

// How long the end of a terminated job is waited for; the system ends its
// processes at once, so this only bounds a system that does not.
constexpr std::chrono::seconds JOB_END_PATIENCE{5};
constexpr std::chrono::milliseconds LONGEST_WAIT{60 * 60 * 1000};

std::wstring system_directory() {
  wchar_t buffer[MAX_PATH];
  UINT n = ::GetSystemDirectoryW(buffer, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring(L"C:\\Windows\\System32");
}

// The program named by ComSpec, else cmd.exe in the system directory.
std::string command_interpreter() {
  std::optional<std::string> comspec = env_value("ComSpec");
  if (comspec && !comspec->empty()) return *comspec;
  return detail::to_utf8(system_directory() + L"\\cmd.exe");
}

UniqueHandle open_null_device(DWORD access) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  UniqueHandle device(::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!device) throw detail::last_win32_error("cannot open the null device");
  return device;
}

// The attribute that limits what a child inherits to the listed handles.
class InheritedHandles {
 public:
  InheritedHandles(HANDLE* handles, std::size_t count) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buffer_ = std::make_unique<unsigned char[]>(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.get());
    if (!::InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
      list_ = nullptr;
      throw detail::last_win32_error("cannot prepare a child's handles");
    }
    if (!::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, count * sizeof(HANDLE),
                                     nullptr, nullptr)) {
      std::system_error error = detail::last_win32_error("cannot prepare a child's handles");
      ::DeleteProcThreadAttributeList(list_);
      list_ = nullptr;
      throw error;
    }
  }
  ~InheritedHandles() {
    if (list_ != nullptr) ::DeleteProcThreadAttributeList(list_);
  }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::unique_ptr<unsigned char[]> buffer_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// A child's start-up record: `input` its standard input, `output` both its
// output streams, and only the handles of `inherit` handed to it.
STARTUPINFOEXW child_startup(HANDLE input, HANDLE output, const InheritedHandles& inherit) {
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input;
  startup.StartupInfo.hStdOutput = output;
  startup.StartupInfo.hStdError = output;
  startup.lpAttributeList = inherit.get();
  return startup;
}

// The job with everything the command started. Whatever path leaves the run,
// the destructor terminates the job and waits until it is empty.
class Job {
 public:
  Job() : job_(::CreateJobObjectW(nullptr, nullptr)) {
    if (!job_) throw detail::last_win32_error("cannot create a job object");
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job_.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
      throw detail::last_win32_error("cannot set up a job object");
    }
  }
  ~Job() { end(); }
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  HANDLE get() const { return job_.get(); }

  void end() noexcept {
    if (!job_) return;
    ::TerminateJobObject(job_.get(), 1);
    const auto give_up = Clock::now() + JOB_END_PATIENCE;
    while (active_processes() > 0 && Clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    job_.reset();
  }

 private:
  DWORD active_processes() const noexcept {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    if (!::QueryInformationJobObject(job_.get(), JobObjectBasicAccountingInformation, &info, sizeof info, nullptr)) {
      return 0;
    }
    return info.ActiveProcesses;
  }

  UniqueHandle job_;
};

// Starts `command_line` (its first word names the program) inside a new job
// and waits for it as run_shell promises.
CommandResult run_in_job(const std::string& command_line, std::chrono::duration<double> timeout, std::stop_token stop,
                         const RunOptions& options, const std::string& what) {
  std::wstring line = detail::to_wide(command_line);
  UniqueHandle input = open_null_device(GENERIC_READ);
  UniqueHandle output = open_null_device(GENERIC_WRITE);
  HANDLE inherited[] = {input.get(), output.get()};
  InheritedHandles inherit(inherited, 2);
  STARTUPINFOEXW startup = child_startup(input.get(), output.get(), inherit);

  const std::wstring working_dir = options.working_dir.empty() ? std::wstring() : options.working_dir.wstring();
  Job job;
  PROCESS_INFORMATION started{};
  const DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                        working_dir.empty() ? nullptr : working_dir.c_str(), &startup.StartupInfo, &started)) {
    throw detail::last_win32_error("cannot start " + what);
  }
  UniqueHandle process(started.hProcess);
  UniqueHandle thread(started.hThread);
  if (!::AssignProcessToJobObject(job.get(), process.get())) {
    auto error = detail::last_win32_error("cannot put " + what + " in a job object");
    ::TerminateProcess(process.get(), 1);
    throw error;
  }
  ::ResumeThread(thread.get());
  thread.reset();
  input.reset();
  output.reset();

  UniqueHandle stop_event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!stop_event) throw detail::last_win32_error("cannot create an event");
  std::stop_callback on_stop(stop, [&stop_event] { ::SetEvent(stop_event.get()); });

  const Clock::time_point deadline = detail::deadline_after(timeout);
  const std::chrono::milliseconds longest_wait = options.watched_files.empty() ? LONGEST_WAIT : WATCH_INTERVAL;
  HANDLE waited[] = {process.get(), stop_event.get()};
  for (;;) {
    const Clock::time_point now = Clock::now();
    auto left = now >= deadline ? std::chrono::milliseconds(0)
                                : std::min(longest_wait, std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
    DWORD woke = ::WaitForMultipleObjects(2, waited, FALSE, static_cast<DWORD>(left.count()));
    // Before the exit: a flood is one even when the command has just ended.
    if (detail::wrote_too_much(options)) {
      job.end();
      CommandResult result;
      result.wrote_too_much = true;
      return result;
    }
    if (woke == WAIT_OBJECT_0) {
      DWORD code = 0;
      ::GetExitCodeProcess(process.get(), &code);
      job.end();
      return CommandResult{static_cast<int>(code), false};
    }
    if (woke == WAIT_OBJECT_0 + 1) {
      job.end();
      return CommandResult{0, false, true};
    }
    if (woke == WAIT_FAILED) throw detail::last_win32_error("cannot wait for " + what);
    if (Clock::now() >= deadline) {
      job.end();
      return CommandResult{0, true};
    }
  }
}

}  // namespace

CommandResult run_shell(const std::string& command, std::chrono::duration<double> timeout, std::stop_token stop,
                        const RunOptions& options) {
  const std::string interpreter = command_interpreter();
  // /d: no AutoRun command from the registry (conda, Clink and the like put
  // theirs there) runs before ours; /v:off: "!NAME!" in the command stays as
  // it is even where the registry turns delayed expansion on. cmd takes the
  // outer pair of quotes off again and runs what is inside.
  std::string line = windows_argument(interpreter);
  line.append(" /d /v:off /c \"").append(command).append("\"");
  return run_in_job(line, timeout, std::move(stop), options, interpreter);
}

CommandResult run_program(const ProgramCall& call, std::chrono::duration<double> timeout, std::stop_token stop,
                          const RunOptions& options) {
  std::string line = windows_argument(call.program);
  for (const std::string& arg : call.args) line.append(" ").append(windows_argument(arg));
  return run_in_job(line, timeout, std::move(stop), options, call.program);
}

bool start_program(const ProgramCall& call) {
  std::string line = windows_argument(call.program);
  for (const std::string& arg : call.args) line.append(" ").append(windows_argument(arg));
  std::wstring wide = detail::to_wide(line);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS;
  if (!::CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup, &started)) {
    return false;
  }
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
  return true;
}

namespace detail {

// Attribute access only, shared with everyone: the writer's own handle is
// never in the way, and the file is let go at once.
std::uintmax_t size_now(const std::filesystem::path& path) noexcept {
  UniqueHandle file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  if (!file || !::GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) return 0;
  return static_cast<std::uintmax_t>(size.QuadPart);
}

}  // namespace detail

ProgramCall file_argument_call(const FileArgumentCommand& command) {
  return ProgramCall{"powershell.exe",
                     {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command",
                      powershell_file_argument_script(command)}};
}

// PowerShell starts the tool by its full path, which the configured name does
// not show: a path of up to MAX_PATH is allowed for, with the quotes around it
// and the value, the option and the trailing arguments, and the final NUL.
bool file_argument_fits(const FileArgumentCommand& command, std::string_view text) {
  constexpr std::size_t COMMAND_LINE_LIMIT = 32767;
  const std::size_t fixed = MAX_PATH + 2 + 1 + command.option.size() + 3 + 1 + command.trailing.size() + 1;
  return fixed + windows_command_line_length(text) <= COMMAND_LINE_LIMIT;
}

struct Companion::State {
  UniqueHandle process;
  UniqueHandle input;  // the pipe's write end, never inheritable: no other child holds it open
  std::optional<int> exit_code;
};

Companion::Companion(const ProgramCall& call) : state_(std::make_unique<State>()) {
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, nullptr, 0)) throw detail::last_win32_error("cannot make a pipe");
  UniqueHandle input(read_end);
  state_->input = UniqueHandle(write_end);
  if (!::SetHandleInformation(input.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    throw detail::last_win32_error("cannot hand a pipe to " + call.program);
  }
  UniqueHandle output = open_null_device(GENERIC_WRITE);
  HANDLE inherited[] = {input.get(), output.get()};
  InheritedHandles inherit(inherited, 2);
  STARTUPINFOEXW startup = child_startup(input.get(), output.get(), inherit);
  std::wstring line = detail::to_wide(windows_argument(call.program));
  for (const std::string& arg : call.args) line += L" " + detail::to_wide(windows_argument(arg));
  PROCESS_INFORMATION started{};
  const DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup.StartupInfo,
                        &started)) {
    throw detail::last_win32_error("cannot start " + call.program);
  }
  state_->process = UniqueHandle(started.hProcess);
  ::CloseHandle(started.hThread);
}

Companion::~Companion() = default;

void Companion::close_input() { state_->input.reset(); }

std::optional<int> Companion::wait_for(std::chrono::milliseconds timeout) {
  if (state_->exit_code) return state_->exit_code;
  if (::WaitForSingleObject(state_->process.get(), static_cast<DWORD>(std::clamp<long long>(
                                                       timeout.count(), 0, LONGEST_WAIT.count()))) == WAIT_OBJECT_0) {
    DWORD code = 0;
    if (::GetExitCodeProcess(state_->process.get(), &code)) state_->exit_code = static_cast<int>(code);
  }
  return state_->exit_code;
}

std::string shell_quoted(std::string_view text) { return cmd_quoted(text); }

std::string shell_word(std::string_view text) { return cmd_word(text); }

long long current_process_id() { return static_cast<long long>(::GetCurrentProcessId()); }

std::optional<std::chrono::system_clock::time_point> process_start_time(long long pid) {
  if (pid <= 0 || pid > 0xFFFFFFFFLL) return std::nullopt;
  UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
  if (!process) {
    // Another user's process, or a protected one, runs but keeps its times.
    return ::GetLastError() == ERROR_ACCESS_DENIED ? std::optional(std::chrono::system_clock::time_point::min())
                                                   : std::nullopt;
  }
  DWORD code = 0;
  if (::GetExitCodeProcess(process.get(), &code) && code != STILL_ACTIVE) return std::nullopt;
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!::GetProcessTimes(process.get(), &created, &exited, &kernel, &user)) {
    return std::chrono::system_clock::time_point::min();
  }
  // FILETIME counts 100 ns steps from 1601-01-01, 11644473600 s before 1970.
  ULARGE_INTEGER steps{};
  steps.LowPart = created.dwLowDateTime;
  steps.HighPart = created.dwHighDateTime;
  constexpr unsigned long long EPOCH_STEPS = 116444736000000000ULL;
  if (steps.QuadPart < EPOCH_STEPS) return std::chrono::system_clock::time_point::min();
  auto since_epoch = std::chrono::duration<long long, std::ratio<1, 10000000>>(steps.QuadPart - EPOCH_STEPS);
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(since_epoch));
}

}  // namespace dashboard::platform
