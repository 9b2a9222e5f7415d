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

// Windows only: the arguments that the fake tool in `dir` last recorded.
std::vector<std::string> recorded_args(const std::filesystem::path& dir);
// One of its line records ("stdin_path", "stdout_path") without the line end.
std::string recorded_line(const std::filesystem::path& dir, const char* name);

}  // namespace dashboard::testing
