// A tool that takes a whole file's text as the value of one of its arguments,
// started so that no interpreter ever parses that text: sh puts it in place
// through a command substitution inside double quotes; on Windows PowerShell
// reads the file into a variable and passes the variable. The tool's output
// and errors both go to a file.
#pragma once

#include <filesystem>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/process.hpp"

namespace dashboard::platform {

struct FileArgumentCommand {
  std::string executable;           // the command as configured
  bool executable_is_file = false;  // then it is quoted as one word; otherwise it stands as it is
  std::string option;               // the fixed argument before the text, "-p"
  std::string trailing;             // fixed arguments after it, "--sandbox"
  std::filesystem::path input;      // the text, UTF-8
  std::filesystem::path output;     // receives standard output and error
};

// EXECUTABLE OPTION "$(cat "INPUT")" TRAILING > "OUTPUT" 2>&1
std::string sh_file_argument_command(const FileArgumentCommand& command);

// Five statements on one line: output encodings set to UTF-8, the input read
// whole as UTF-8 into $c, the tool run with $c and each line of its errors
// turned into plain text (Windows PowerShell 5.1 would otherwise make each an
// error record, "NativeCommandError" and all) before all is joined into one
// string, that string written to the output as UTF-8 without byte-order mark.
std::string powershell_file_argument_script(const FileArgumentCommand& command);

// Whether `text` (UTF-8, the input file's content) fits the one argument it
// becomes: the whole command line of the tool is limited to 32,767 UTF-16
// units on Windows, and one argument to 128 KiB on Linux. Where it does not
// fit, the call would fail with an empty answer.
bool file_argument_fits(const FileArgumentCommand& command, std::string_view text);

// The UTF-16 length of `text` once written with CR LF line ends.
std::size_t windows_command_line_length(std::string_view text);

// What runs it here: /bin/sh -c with the sh command on POSIX; on Windows
// powershell.exe with -NoProfile -NonInteractive -ExecutionPolicy Bypass
// -Command and the script.
ProgramCall file_argument_call(const FileArgumentCommand& command);

}  // namespace dashboard::platform
