// Quoting of one value for each command interpreter the dashboard talks to. The
// rules of every interpreter are plain text functions, compiled and tested on
// every system; process.hpp's shell_quoted picks the one of the interpreter
// that run_shell uses here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dashboard::platform {

// sh: `text` in double quotes with $ ` " and \ escaped, so it is one word that
// nothing inside expands.
std::string sh_quoted(std::string_view text);
// `text` as it stands when sh takes it as one plain word, else sh_quoted.
std::string sh_word(std::string_view text);

// cmd.exe starting a program that splits its command line by the usual Windows
// rules: `text` in double quotes. A text with a double quote in it is quoted by
// those rules and every character that cmd would still read is escaped with ^,
// so that no quote ends early. A line break, or two percent signs (which could
// name a variable), cannot pass through cmd unchanged: throws
// std::invalid_argument.
std::string cmd_quoted(std::string_view text);
// `text` as it stands when cmd takes it as one plain word, else cmd_quoted.
std::string cmd_word(std::string_view text);

// One program argument by the usual Windows rules (those of the C runtime and
// CommandLineToArgvW): as it stands when it has no blank and no double quote,
// else in double quotes with the backslashes before a quote doubled.
std::string windows_argument(std::string_view text);

// PowerShell: `text` in double quotes with ` $ and every double quotation mark
// PowerShell knows (" and the curly ones) escaped by a backtick.
std::string powershell_string(std::string_view text);
// `text` as it stands when PowerShell takes it as one plain word, else in
// single quotes with every single quotation mark doubled.
std::string powershell_word(std::string_view text);

// A value of a freedesktop desktop entry (a .desktop file) as the file holds
// it: a backslash, a line break, a tab and a carriage return written with the
// entry's escapes (\\ \n \t \r), so the value stays on its line.
std::string desktop_entry_string(std::string_view text);

// The Exec value of a desktop entry that starts `argv` (the program first)
// with exactly these arguments: each word with a character the entry format
// reserves (a blank, a quote, $ ~ * ? # and the shell's operators, or none at
// all) in double quotes with " ` $ and \ escaped, every % doubled (no field
// code), then written as desktop_entry_string. Throws std::invalid_argument
// for a program whose name has an equals sign, which the format forbids.
std::string desktop_exec_line(const std::vector<std::string>& argv);

}  // namespace dashboard::platform
