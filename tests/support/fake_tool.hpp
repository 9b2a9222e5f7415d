// Fake command-line tools for the tests. An answering tool is an sh script on
// POSIX; on Windows every fake is a copy of tests/windows/fake_tool.cpp's
// program under the tool's name, steered by a behaviour file beside it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dashboard::testing {

// A tool in `dir` that reads its standard input and answers `answer` on
// standard output; returns the command that starts it.
std::filesystem::path install_answering_tool(const std::filesystem::path& dir, const std::string& name,
                                             const std::string& answer);

// Windows only: fake-tool.exe copied to dir/NAME.exe with NAME.behaviour
// holding `behaviour` (steps as fake_tool.cpp lists them); returns the copy.
std::filesystem::path install_fake_tool(const std::filesystem::path& dir, const std::string& name,
                                        const std::string& behaviour);

// `text` as a behaviour step's TEXT: line breaks and backslashes escaped.
std::string behaviour_text(std::string_view text);

// A tool in `dir` that records how it was started as fake-tool.exe does
// ("args": each argument and a NUL after it; "stdin": what came on standard
// input) and answers `answer`: on standard output, or into the file that its
// argument number `answer_arg` names when that is not 0. Returns the command
// that starts it.
std::filesystem::path install_recording_tool(const std::filesystem::path& dir, const std::string& name,
                                             const std::string& answer, int answer_arg = 0);

// The arguments that the recording or fake tool in `dir` last received.
std::vector<std::string> recorded_args(const std::filesystem::path& dir);
// Its whole command line as it received it: on Windows the one text the
// system gives a program; on POSIX, where a program gets its arguments apart,
// those joined by blanks.
std::string recorded_command_line(const std::filesystem::path& dir);
// One of the fake tool's line records ("stdin_path", "stdout_path", "cwd")
// without the line end.
std::string recorded_line(const std::filesystem::path& dir, const char* name);

}  // namespace dashboard::testing
