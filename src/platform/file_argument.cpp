// The two spellings of a file-argument run, portable so that both are tested
// on every system; file_argument_call, which picks one, is per platform.
#include "platform/file_argument.hpp"

#include "platform/paths.hpp"
#include "platform/quoting.hpp"

namespace dashboard::platform {

std::string sh_file_argument_command(const FileArgumentCommand& c) {
  std::string executable = c.executable_is_file ? sh_word(c.executable) : c.executable;
  return executable + " " + c.option + " \"$(cat " + sh_quoted(path_to_utf8(c.input)) + ")\" " + c.trailing + " > " +
         sh_quoted(path_to_utf8(c.output)) + " 2>&1";
}

std::string powershell_file_argument_script(const FileArgumentCommand& c) {
  std::string executable = c.executable_is_file ? powershell_word(c.executable) : c.executable;
  return "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8; "
         "$OutputEncoding = [System.Text.Encoding]::UTF8; "
         "$c = Get-Content -LiteralPath " + powershell_string(path_to_utf8(c.input)) + " -Raw -Encoding UTF8; "
         "$r = & " + executable + " " + c.option + " $c " + c.trailing + " 2>&1 | Out-String; "
         "[System.IO.File]::WriteAllText(" + powershell_string(path_to_utf8(c.output)) +
         ", $r, (New-Object System.Text.UTF8Encoding($false)))";
}

}  // namespace dashboard::platform
