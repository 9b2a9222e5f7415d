// The longest answer a chat turn keeps. Every stored answer is shown on every
// page and sent back to the AI as context with the recent turns, so a tool or
// an API that writes megabytes would make every later page and request carry
// them; such an answer is cut, and says so.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dashboard::chat {

// Characters (code points) of an answer; far more than any answer needs.
inline constexpr std::size_t MAX_REPLY_CHARS = 200000;

// Put at the end of an answer that was cut, after a blank line.
inline constexpr std::string_view REPLY_CUT_NOTE = "… (답변이 너무 길어 잘렸습니다)";

// Bytes read of a tool's output file: MAX_REPLY_CHARS characters of four
// bytes each and some to spare, so a file cut there still holds more than
// MAX_REPLY_CHARS characters and its answer gets the note.
inline constexpr std::size_t MAX_REPLY_FILE_BYTES = 4 * MAX_REPLY_CHARS + 4096;

// What a tool may write into its output files together before it is ended:
// a few times what is read of them, so that progress lines and a long answer
// fit, while a tool that writes without end stops long before the disk is full.
inline constexpr std::size_t MAX_TOOL_OUTPUT_BYTES = 4 * MAX_REPLY_FILE_BYTES;

// `answer` when it has at most MAX_REPLY_CHARS characters; otherwise its first
// MAX_REPLY_CHARS characters, a blank line and REPLY_CUT_NOTE.
std::string limit_reply(std::string answer);

}  // namespace dashboard::chat
