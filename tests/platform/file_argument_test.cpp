// The two spellings of a run that passes a file's text as one argument: the sh
// command with its command substitution, and PowerShell's five statements.
#include "platform/file_argument.hpp"

#include <gtest/gtest.h>

#include "platform/paths.hpp"

namespace dashboard::platform {
namespace {

FileArgumentCommand agy(std::string executable, bool is_file, const char* input, const char* output) {
  return FileArgumentCommand{std::move(executable), is_file, "-p", "--sandbox", path_from_utf8(input),
                             path_from_utf8(output)};
}

TEST(FileArgument, ShCommand) {
  EXPECT_EQ(sh_file_argument_command(agy("agy", false, "/t/in.txt", "/t/out.txt")),
            "agy -p \"$(cat \"/t/in.txt\")\" --sandbox > \"/t/out.txt\" 2>&1");
  // A command with arguments stands as it is; a file is one word.
  EXPECT_EQ(sh_file_argument_command(agy("npx agy", false, "/t/a\"b/in.txt", "/t/out.txt")),
            "npx agy -p \"$(cat \"/t/a\\\"b/in.txt\")\" --sandbox > \"/t/out.txt\" 2>&1");
  EXPECT_EQ(sh_file_argument_command(agy("/opt/my tools/agy", true, "/t/in.txt", "/t/out.txt")),
            "\"/opt/my tools/agy\" -p \"$(cat \"/t/in.txt\")\" --sandbox > \"/t/out.txt\" 2>&1");
}

TEST(FileArgument, PowerShellScriptIsFiveStatementsOnOneLine) {
  EXPECT_EQ(powershell_file_argument_script(agy("agy", false, "C:\\T\\papyrn-chat-in-x\\in.txt",
                                                "C:\\T\\papyrn-chat-in-x\\out.txt")),
            "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8; "
            "$OutputEncoding = [System.Text.Encoding]::UTF8; "
            "$c = Get-Content -LiteralPath \"C:\\T\\papyrn-chat-in-x\\in.txt\" -Raw -Encoding UTF8; "
            "$r = & agy -p $c --sandbox 2>&1 | ForEach-Object { \"$_\" } | Out-String; "
            "[System.IO.File]::WriteAllText(\"C:\\T\\papyrn-chat-in-x\\out.txt\", $r, "
            "(New-Object System.Text.UTF8Encoding($false)))");
}

// Nothing in a path or a configured file name may end a PowerShell string or
// expand inside it.
TEST(FileArgument, PowerShellQuotesPathsAndAFileExecutable) {
  std::string script = powershell_file_argument_script(
      agy("C:\\Program Files\\it's\\agy.cmd", true, "C:\\U\\$HOME`\\in.txt", "C:\\U\\\u201Cq\u201D\\out.txt"));
  EXPECT_NE(script.find("$r = & 'C:\\Program Files\\it''s\\agy.cmd' -p $c --sandbox 2>&1"), std::string::npos) << script;
  EXPECT_NE(script.find("-LiteralPath \"C:\\U\\`$HOME``\\in.txt\" -Raw"), std::string::npos) << script;
  EXPECT_NE(script.find("WriteAllText(\"C:\\U\\`\u201Cq`\u201D\\out.txt\", $r"), std::string::npos) << script;
}

}  // namespace
}  // namespace dashboard::platform
