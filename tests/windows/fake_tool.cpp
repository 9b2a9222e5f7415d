// fake-tool.exe: what the Windows tests start in place of the programs the
// dashboard starts (claude, codex, the desktop's opener, Edge). Copied under
// the name it stands for, it records in its own directory how it was started
// (its arguments, NUL after each, and its command line whole; where its
// standard input and output lead; its working directory; what it read on
// standard input) and then does what
// <name>.behaviour beside it says, one step a line:
//   out TEXT | err TEXT        write to standard output or error
//   flood [N]                  write N bytes to standard output, or without end when N is not given
//   write-arg N TEXT           write TEXT into the file named by argument N
//   child                      start a copy of itself that sleeps for ever; its process id goes to
//                              "child", and this process's and then its id are added to "pids"
//   sleep MS                   wait
//   lock PATH                  take the dashboard's change lock of PATH until the end
//   hold PATH                  keep PATH open until the end, sharing it with nobody (as a
//                              spreadsheet program keeps an open CSV)
//   log-args-to VARIABLE       append each argument as a line to the file the variable names
//   copy-stdin-to PATH         write what came on standard input to PATH as well
//   wait-for PATH              wait until PATH exists
//   mark PREFIX                create the empty file PREFIX followed by this process's id
//   if-exists PATH STEP        do STEP only when PATH exists (PATH without blanks)
//   record-base-dir            write the platform layer's app_base_dir() to "base_dir"
//   probe-handle VALUE         write to "handle" whether VALUE is a handle of this process ("open"/"closed")
//   exit N                     end with exit code N
// TEXT is taken as it stands, with \n \r \t \\ and \xHH standing for their bytes.
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/platform.hpp"

namespace {

namespace fs = std::filesystem;
using dashboard::platform::path_from_utf8;
using dashboard::platform::path_to_utf8;

std::string utf8(const std::wstring& text) { return path_to_utf8(fs::path(text)); }

std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char next = text[++i];
    if (next == 'n') out += '\n';
    else if (next == 'r') out += '\r';
    else if (next == 't') out += '\t';
    else if (next == 'x' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += next;
    }
  }
  return out;
}

void write_file(const fs::path& path, const std::string& bytes, bool append = false) {
  std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  out << bytes;
}

// Where a standard handle leads: the file's full name, NUL for the null
// device, PIPE for a pipe.
std::string handle_target(HANDLE handle) {
  switch (::GetFileType(handle)) {
    case FILE_TYPE_DISK: {
      wchar_t name[4096];
      DWORD n = ::GetFinalPathNameByHandleW(handle, name, 4096, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      std::wstring text(name, n > 0 && n < 4096 ? n : 0);
      if (text.starts_with(L"\\\\?\\")) text = text.substr(4);
      return utf8(text);
    }
    case FILE_TYPE_CHAR:
      return "NUL";
    case FILE_TYPE_PIPE:
      return "PIPE";
    default:
      return "";
  }
}

std::string read_all(HANDLE handle) {
  std::string out;
  if (::GetFileType(handle) != FILE_TYPE_DISK && ::GetFileType(handle) != FILE_TYPE_PIPE) return out;
  char buffer[65536];
  DWORD n = 0;
  while (::ReadFile(handle, buffer, sizeof buffer, &n, nullptr) && n > 0) out.append(buffer, n);
  return out;
}

void write_handle(DWORD which, const std::string& bytes) {
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(which), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

// The arguments come through the platform layer, as papyrn-extract's do, so
// that every test starting this tool also checks how they are read.
int main(int argc, char** argv) {
  const std::vector<std::string> args = dashboard::platform::program_arguments(argc, argv);
  if (!args.empty() && args[0] == "--sleep-for-ever") {
    ::Sleep(INFINITE);
    return 0;
  }

  wchar_t exe_name[4096];
  DWORD n = ::GetModuleFileNameW(nullptr, exe_name, 4096);
  const fs::path exe(std::wstring(exe_name, n));
  const fs::path dir = exe.parent_path();

  std::string joined;
  for (const std::string& a : args) joined += a + '\0';
  write_file(dir / "args", joined);
  write_file(dir / "stdin_path", handle_target(::GetStdHandle(STD_INPUT_HANDLE)) + "\n");
  write_file(dir / "stdout_path", handle_target(::GetStdHandle(STD_OUTPUT_HANDLE)) + "\n");
  write_file(dir / "cwd", path_to_utf8(fs::current_path()) + "\n");
  write_file(dir / "command_line", utf8(::GetCommandLineW()));
  const std::string input = read_all(::GetStdHandle(STD_INPUT_HANDLE));
  write_file(dir / "stdin", input);

  std::ifstream behaviour(dir / (exe.stem().wstring() + L".behaviour"), std::ios::binary);
  std::vector<std::unique_ptr<dashboard::platform::FileLock>> locks;
  for (std::string line; std::getline(behaviour, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (;;) {
      std::string verb = line.substr(0, line.find(' '));
      std::string rest = line.size() > verb.size() ? line.substr(verb.size() + 1) : "";
      if (verb == "if-exists") {
        std::size_t space = rest.find(' ');
        if (space == std::string::npos || !fs::exists(path_from_utf8(rest.substr(0, space)))) break;
        line = rest.substr(space + 1);
        continue;
      }
      if (verb == "out") {
        write_handle(STD_OUTPUT_HANDLE, unescape(rest));
      } else if (verb == "err") {
        write_handle(STD_ERROR_HANDLE, unescape(rest));
      } else if (verb == "flood") {
        const std::string block(64 * 1024, 'x');
        unsigned long long left = rest.empty() ? ~0ULL : std::stoull(rest);
        while (left > 0) {
          const std::size_t n = left < block.size() ? static_cast<std::size_t>(left) : block.size();
          write_handle(STD_OUTPUT_HANDLE, block.substr(0, n));
          left -= n;
        }
      } else if (verb == "write-arg") {
        std::size_t space = rest.find(' ');
        std::size_t index = std::stoul(rest.substr(0, space));
        if (index >= 1 && index <= args.size()) {
          write_file(path_from_utf8(args[index - 1]), unescape(space == std::string::npos ? "" : rest.substr(space + 1)));
        }
      } else if (verb == "child") {
        std::wstring command = L"\"" + exe.wstring() + L"\" --sleep-for-ever";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                             &startup, &started)) {
          write_file(dir / "child", std::to_string(started.dwProcessId));
        write_file(dir / "pids",
                   std::to_string(::GetCurrentProcessId()) + "\n" + std::to_string(started.dwProcessId) + "\n", true);
          ::CloseHandle(started.hThread);
          ::CloseHandle(started.hProcess);
        }
      } else if (verb == "sleep") {
        ::Sleep(static_cast<DWORD>(std::stoul(rest)));
      } else if (verb == "lock") {
        locks.push_back(std::make_unique<dashboard::platform::FileLock>(path_from_utf8(rest)));
      } else if (verb == "hold") {
        HANDLE held = ::CreateFileW(path_from_utf8(rest).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (held == INVALID_HANDLE_VALUE) return 3;
      } else if (verb == "log-args-to") {
        wchar_t target[4096];
        DWORD got = ::GetEnvironmentVariableW(path_from_utf8(rest).wstring().c_str(), target, 4096);
        if (got > 0 && got < 4096) {
          std::string lines;
          for (const std::string& a : args) lines += a + "\n";
          write_file(fs::path(std::wstring(target, got)), lines, true);
        }
      } else if (verb == "copy-stdin-to") {
        write_file(path_from_utf8(rest), input);
      } else if (verb == "mark") {
        write_file(path_from_utf8(rest + std::to_string(::GetCurrentProcessId())), "");
      } else if (verb == "wait-for") {
        while (!fs::exists(path_from_utf8(rest))) ::Sleep(20);
      } else if (verb == "record-base-dir") {
        write_file(dir / "base_dir", path_to_utf8(dashboard::platform::app_base_dir()));
      } else if (verb == "probe-handle") {
        DWORD flags = 0;
        HANDLE probed = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::stoull(rest)));
        write_file(dir / "handle", ::GetHandleInformation(probed, &flags) ? "open" : "closed");
      } else if (verb == "exit") {
        return std::stoi(rest);
      }
      break;
    }
  }
  return 0;
}
