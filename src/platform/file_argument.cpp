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
         "$r = & " + executable + " " + c.option + " $c " + c.trailing + " 2>&1 | ForEach-Object { \"$_\" } | Out-String; "
         "[System.IO.File]::WriteAllText(" + powershell_string(path_to_utf8(c.output)) +
         ", $r, (New-Object System.Text.UTF8Encoding($false)))";
}

std::size_t windows_command_line_length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n' && (i == 0 || text[i - 1] != '\r')) {
      units += 2;  // written with CR LF, read back whole by Get-Content -Raw
    } else if (byte >= 0xF0) {
      units += 2;  // beyond the basic plane: a surrogate pair
    } else if ((byte & 0xC0) != 0x80) {
      units += 1;  // every other first byte of a character
    }
  }
  return units;
}

}  // namespace dashboard::platform
