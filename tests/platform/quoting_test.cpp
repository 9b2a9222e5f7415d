// The quoting rules of every interpreter as text, checked on every system
// (running the texts through sh and cmd.exe is process_posix_test.cpp's and
// process_windows_test.cpp's part).
#include "platform/quoting.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace dashboard::platform {
namespace {

// Each test runs a table of these pairs through one quoting function and compares the exact text,
// naming the input of a row that fails. The cmd and PowerShell functions write for an interpreter,
// while windows_argument follows the rules by which a program splits its command line. Text for
// cmd has to satisfy both, which is why carets and backslashes appear together.
struct Case {
  const char* text;
  const char* expected;
};

// In say "hi" & bye each quote gets a backslash for the program and a caret for cmd. cmd drops the
// carets and passes on "say \"hi\" & bye". In back\"slash the backslash before the quote is
// doubled and the quote adds its own, making three.
TEST(CmdQuoting, PlainDoubleQuotesUnlessADoubleQuote) {
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"", "\"\""},
      {"a & b | c > d < e ^ (f) !g", "\"a & b | c > d < e ^ (f) !g\""},
      {"Read,Grep", "\"Read,Grep\""},
      {"C:\\papyrn-chat-in-Ab12\\in.txt", "\"C:\\papyrn-chat-in-Ab12\\in.txt\""},
      {"한국어 ‘인용’", "\"한국어 ‘인용’\""},
      // A backslash before the closing quote would escape it.
      {"C:\\dir\\", "\"C:\\dir\\\\\""},
      // One percent sign names no variable.
      {"100%", "\"100%\""},
      // No quote may open, so cmd reads every ^.
      {"say \"hi\" & bye", "^\"say \\^\"hi\\^\" ^& bye^\""},
      {"50% \"off\"", "^\"50^% \\^\"off\\^\"^\""},
      {"Read\" ; touch x ; \"", "^\"Read\\^\" ; touch x ; \\^\"^\""},
      {"back\\\"slash", "^\"back\\\\\\^\"slash^\""},
  };
  for (const Case& c : cases) EXPECT_EQ(cmd_quoted(c.text), c.expected) << c.text;
}

// These texts are refused with an exception instead of being passed on altered. One percent sign
// is accepted, but two are not, even with nothing between them.
TEST(CmdQuoting, ALineBreakOrTwoPercentSignsCannotBePassed) {
  for (const char* text : {"line\nbreak", "cr\rhere", "\r\n", "%PATH%", "%%", "a%b%c"}) {
    EXPECT_THROW(cmd_quoted(text), std::invalid_argument) << text;
    EXPECT_THROW(cmd_word(text), std::invalid_argument) << text;
  }
}

TEST(CmdQuoting, PlainWordsStayAsTheyAre) {
  const Case cases[] = {
      {"claude", "claude"},
      {"C:\\tools\\codex.cmd", "C:\\tools\\codex.cmd"},
      {"agy-1.2_beta+x", "agy-1.2_beta+x"},
      {"my tool", "\"my tool\""},
      {"", "\"\""},
      // cmd splits its first word at commas, semicolons and equals signs.
      {"a,b", "\"a,b\""},
      {"a;b", "\"a;b\""},
      {"FOO=1", "\"FOO=1\""},
      {"x&y", "\"x&y\""},
      {"50%", "\"50%\""},
  };
  for (const Case& c : cases) EXPECT_EQ(cmd_word(c.text), c.expected) << c.text;
}

// Backslashes count as escapes only before a double quote. So a\\b stays bare, while the folder
// with a space, which needs quotes, has its last backslash doubled to keep the closing quote a
// quote.
TEST(WindowsArgument, QuotesOnlyWhatNeedsIt) {
  const Case cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"tab\there", "\"tab\there\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\\\b", "a\\\\b"},
      {"back\\\"slash", "\"back\\\\\\\"slash\""},
      {"C:\\dir with space\\", "\"C:\\dir with space\\\\\""},
      {"-NoProfile", "-NoProfile"},
  };
  for (const Case& c : cases) EXPECT_EQ(windows_argument(c.text), c.expected) << c.text;
}

// PowerShell also takes typographic double quotes as quotes, so they get a backtick just as $, the
// backtick and " do.
TEST(PowerShellQuoting, DoubleQuotedTextEscapesWhatWouldExpand) {
  const Case cases[] = {
      {"C:\\Temp\\papyrn-chat-in-Ab12\\in.txt", "\"C:\\Temp\\papyrn-chat-in-Ab12\\in.txt\""},
      {"a$b`c\"d", "\"a`$b``c`\"d\""},
      {"\u201Cx\u201D \u201Ey", "\"`\u201Cx`\u201D `\u201Ey\""},
      {"", "\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(powershell_string(c.text), c.expected) << c.text;
}

// Nothing expands inside single quotes, so $(x) stays as it is; only single quotes, typographic
// ones included, are doubled.
TEST(PowerShellQuoting, PlainWordsStayElseSingleQuotes) {
  const Case cases[] = {
      {"agy", "agy"},
      {"C:\\tools\\agy.exe", "C:\\tools\\agy.exe"},
      {"C:\\Program Files\\agy.cmd", "'C:\\Program Files\\agy.cmd'"},
      {"it's", "'it''s'"},
      {"\u2018q\u2019", "'\u2018\u2018q\u2019\u2019'"},
      {"$(x)", "'$(x)'"},
      {"", "''"},
  };
  for (const Case& c : cases) EXPECT_EQ(powershell_word(c.text), c.expected) << c.text;
}

// As the desktop entry file holds it: the entry's quoting, then its string
// escapes over that (so one literal backslash in a quoted word is four).
TEST(DesktopExec, QuotesReservedWordsAndEscapesForTheEntryFile) {
  const struct {
    std::vector<std::string> argv;
    const char* expected;
  } cases[] = {
      {{"/usr/bin/papyrn", "--background"}, "/usr/bin/papyrn --background"},
      {{"/home/교사/공문 감시/papyrn", "--background"}, "\"/home/교사/공문 감시/papyrn\" --background"},
      {{"/opt/$HOME/papyrn"}, "\"/opt/\\\\$HOME/papyrn\""},
      {{"/opt/a\"b`c/papyrn"}, "\"/opt/a\\\\\"b\\\\`c/papyrn\""},
      {{"/opt/back\\slash/papyrn"}, "\"/opt/back\\\\\\\\slash/papyrn\""},
      {{"/opt/it's/papyrn"}, "\"/opt/it's/papyrn\""},
      {{"/opt/~x;y|z&(w)*?#<>/papyrn"}, "\"/opt/~x;y|z&(w)*?#<>/papyrn\""},
      // A percent sign would start a field code, quoted or not.
      {{"/opt/100%/papyrn", "50% off"}, "/opt/100%%/papyrn \"50%% off\""},
      {{"/opt/tab\there", ""}, "\"/opt/tab\\there\" \"\""},
      {{"/opt/line\nbreak"}, "\"/opt/line\\nbreak\""},
  };
  for (const auto& c : cases) EXPECT_EQ(desktop_exec_line(c.argv), c.expected) << c.argv.front();
}

TEST(DesktopExec, AProgramNameWithAnEqualsSignCannotStandInAnEntry) {
  EXPECT_THROW(desktop_exec_line({"/opt/a=b/papyrn"}), std::invalid_argument);
  EXPECT_THROW(desktop_exec_line({}), std::invalid_argument);
  EXPECT_EQ(desktop_exec_line({"/usr/bin/papyrn", "--x=1"}), "/usr/bin/papyrn --x=1") << "an argument may have one";
}

}  // namespace
}  // namespace dashboard::platform
