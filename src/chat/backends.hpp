// The two AI backends a chat turn can call. Each returns the reply text or
// throws: BackendError carries a message meant for the user as it stands,
// BackendTimeout names the command that ran past CHAT_TIMEOUT, BackendStopped
// says that the user stopped the turn, and any other std::exception is a
// failure of the system whose what() describes it. A stop requested through
// `stop` ends the call at once: the tool's whole process tree, or the transfer.
#pragma once

#include <stdexcept>
#include <stop_token>
#include <string>

#include "common/json_text.hpp"
#include "common/settings.hpp"

namespace dashboard::chat {

class BackendError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class BackendTimeout : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a stopped turn answers.
inline constexpr const char* STOPPED_TEXT = "요청을 중지했습니다.";

class BackendStopped : public std::runtime_error {
 public:
  BackendStopped() : std::runtime_error(STOPPED_TEXT) {}
};

// The command-line backend. `history` is the stored conversation as loaded at
// the start of the turn; the backend takes its recent turns itself.
std::string call_cli(const common::ChatSettings& chat, const common::Json& history, const std::string& message,
                     const std::string& system_prompt, std::stop_token stop = {});

// Removes the temporary directories of command-line calls that processes of
// this user left when they were killed (the conversation, masked documents
// included, stays in them until then); those of running calls stay. Never
// throws.
void remove_stale_call_dirs() noexcept;

// The hosted-API backend; `images` is an array of {base64, mime_type} objects.
std::string call_api(const common::ChatSettings& chat, const common::Json& history, const std::string& message,
                     const common::Json& images, const std::string& system_prompt, std::stop_token stop = {});

}  // namespace dashboard::chat
