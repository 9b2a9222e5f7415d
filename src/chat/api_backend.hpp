// The hosted-API backend in its two request formats (OpenAI chat completions and
// Anthropic Messages): message content, request bodies and URLs, and the calls.
// The calls take a CA file that replaces the system trust store, for tests only;
// call_api (backends.hpp) always checks against the system store.
#pragma once

#include <filesystem>
#include <stop_token>
#include <string>

#include "common/json_text.hpp"
#include "common/settings.hpp"

namespace dashboard::chat::detail {

inline constexpr const char* ANTHROPIC_API_VERSION = "2023-06-01";

// The content of one message: the text as a JSON string when `images` is not a
// non-empty array, else an array of a text part (only for a non-empty text) and
// one image part per image object, in order.
common::Json message_content_openai(const std::string& text, const common::Json& images);
common::Json message_content_anthropic(const std::string& text, const common::Json& images);

// The request bodies: the recent turns of `history` and then the new user message.
common::Json openai_request_body(const common::ChatSettings& chat, const common::Json& history,
                                 const std::string& message, const common::Json& images,
                                 const std::string& system_prompt);
common::Json anthropic_request_body(const common::ChatSettings& chat, const common::Json& history,
                                    const std::string& message, const common::Json& images,
                                    const std::string& system_prompt);

// The base URL without its trailing slashes, then "/v1/messages".
std::string anthropic_messages_url(const std::string& base_url);

// The reply text with white space removed at both ends; BackendError otherwise.
std::string call_api_openai(const common::ChatSettings& chat, const common::Json& history,
                            const std::string& message, const common::Json& images,
                            const std::string& system_prompt, const std::filesystem::path& ca_file = {},
                            std::stop_token stop = {});
std::string call_api_anthropic(const common::ChatSettings& chat, const common::Json& history,
                               const std::string& message, const common::Json& images,
                               const std::string& system_prompt, const std::filesystem::path& ca_file = {},
                               std::stop_token stop = {});

// call_api with a CA file in place of the system trust store.
std::string call_api(const common::ChatSettings& chat, const common::Json& history, const std::string& message,
                     const common::Json& images, const std::string& system_prompt,
                     const std::filesystem::path& ca_file, std::stop_token stop = {});

}  // namespace dashboard::chat::detail
