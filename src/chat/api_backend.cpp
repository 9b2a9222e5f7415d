// The "api" backend: builds the conversation and the request body of the chosen
// format, posts it, and takes the answer from the reply. Every failure is a
// BackendError whose text is meant for the user and never holds the API key.
#include "chat/api_backend.hpp"

#include <optional>

#include "chat/api_transport.hpp"
#include "chat/backends.hpp"
#include "chat/chat_state.hpp"
#include "chat/reply_limit.hpp"
#include "common/utf8.hpp"

namespace dashboard::chat {
namespace detail {
namespace {

using common::Json;

// How much of a reply body a failure text shows.
constexpr std::size_t SHOWN_REPLY_CHARS = 500;
const char* const DEFAULT_MEDIA_TYPE = "image/png";
const std::string UNEXPECTED_SHAPE = "API 응답 형식을 해석하지 못했습니다: ";

// One image as both formats need it. Media type and payload stay apart because one format joins
// them into a data URL and the other sends them as two fields.
struct ImageData {
  std::string media_type;
  std::string data;
};

// The base64 text is passed on as it stands, not decoded. An empty media type is filled in, so
// neither format sends an image without one.
ImageData image_data(const Json& image) {
  ImageData out{common::json_as_text(image, "mime_type"), common::json_as_text(image, "base64")};
  if (out.media_type.empty()) out.media_type = DEFAULT_MEDIA_TYPE;
  return out;
}

Json text_part(const std::string& text) {
  Json part = Json::object();
  part["type"] = "text";
  part["text"] = text;
  return part;
}

bool has_images(const Json& images) { return images.is_array() && !images.empty(); }

// The rule both formats share; only `image_part`, which turns one ImageData into a part, differs.
// Text "hi" with two image objects gives three parts, an empty text with one image gives one, and
// without images the result is a plain string, even an empty one.
template <typename ImagePart>
Json message_content(const std::string& text, const Json& images, ImagePart image_part) {
  if (!has_images(images)) return text;
  Json parts = Json::array();
  if (!text.empty()) parts.push_back(text_part(text));
  for (const Json& image : images) {
    // Elements that are not objects are dropped without failing the call.
    if (image.is_object()) parts.push_back(image_part(image_data(image)));
  }
  return parts;
}

// Content is taken by value and moved in, so a caller that hands over a temporary does not copy
// its image data again.
Json message(const std::string& role, Json content) {
  Json m = Json::object();
  m["role"] = role;
  m["content"] = std::move(content);
  return m;
}

// The fallback is static because the result is a reference: an array local to the call would be
// gone before the caller reads it. A stored value that is not an array is returned as it is, and
// has_images then treats it as no images.
const Json& images_of(const Json& entry) {
  static const Json none = Json::array();
  auto it = entry.find("images");
  return it == entry.end() ? none : *it;
}

using ContentBuilder = Json (*)(const std::string&, const Json&);

// The recent turns (an entry without a role counts as the user's), then the new
// user message. Entries that are not objects are not turns and are left out.
Json conversation_sent(const common::ChatSettings& chat, const Json& history, const std::string& text,
                       const Json& images, ContentBuilder content) {
  Json messages = Json::array();
  for (const Json& entry : recent_turns(chat, history)) {
    if (!entry.is_object()) continue;
    std::string role = common::json_as_text(entry, "role");
    // Images stored with earlier turns are sent again, built by the same `content` function as
    // those of the new message.
    messages.push_back(message(role.empty() ? "user" : role,
                               content(common::json_as_text(entry, "content"), images_of(entry))));
  }
  messages.push_back(message("user", content(text, images)));
  return messages;
}

// An empty key must return first: it would match at every position and the loop would never end.
// The search resumes after the three mask characters, so a key made of asterisks cannot match its
// own mask: with key "*", "a*b" becomes "a***b" and the search goes on at "b".
std::string without_key(std::string text, const std::string& key) {
  if (key.empty()) return text;
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 3)) {
    text.replace(at, key.size(), "***");
  }
  return text;
}

// The start of a reply body as a failure text shows it: valid UTF-8, the key
// masked before the cut so that no part of it can survive.
std::string shown_reply(const std::string& body, const std::string& key) {
  return common::take_code_points(without_key(common::make_valid_utf8(body), key), SHOWN_REPLY_CHARS);
}

// Follows choices[0].message.content and checks the type at each step, so a reply of another shape
// gives nullopt instead of a JSON exception. Later choices are ignored. An empty string counts as
// an answer here, unlike in anthropic_answer.
std::optional<std::string> openai_answer(const Json& reply) {
  if (!reply.is_object()) return std::nullopt;
  auto choices = reply.find("choices");
  if (choices == reply.end() || !choices->is_array() || choices->empty()) return std::nullopt;
  const Json& first = choices->front();
  if (!first.is_object()) return std::nullopt;
  auto msg = first.find("message");
  if (msg == first.end() || !msg->is_object()) return std::nullopt;
  auto content = msg->find("content");
  if (content == msg->end() || !content->is_string()) return std::nullopt;
  return content->get<std::string>();
}

// Joins the text blocks in order with nothing between them: "Hel", a block of another type and
// "lo" give "Hello".
std::optional<std::string> anthropic_answer(const Json& reply) {
  if (!reply.is_object()) return std::nullopt;
  auto content = reply.find("content");
  if (content == reply.end() || !content->is_array()) return std::nullopt;
  std::string answer;
  for (const Json& block : *content) {
    if (!block.is_object()) continue;
    auto type = block.find("type");
    if (type == block.end() || *type != "text") continue;
    auto text = block.find("text");
    if (text == block.end() || text->is_null()) continue;
    // A missing or null text only skips its block; any other type that is not a string makes the
    // whole reply count as unreadable.
    if (!text->is_string()) return std::nullopt;
    answer += text->get_ref<const std::string&>();
  }
  // Without any text the caller reports an unexpected shape rather than showing an empty answer.
  if (answer.empty()) return std::nullopt;
  return answer;
}

std::string request_text(const Json& body) { return common::json_text(body, common::JsonChars::ascii_only); }

using AnswerPath = std::optional<std::string> (*)(const Json&);

// The common second half of both formats: send, check the status, parse, then let `answer_path`
// find the text. What post_api_request throws, a stop included, passes through unchanged.
std::string post_and_answer(const common::ChatSettings& chat, std::string url, std::vector<std::string> headers,
                            std::string body, const std::filesystem::path& ca_file, AnswerPath answer_path,
                            std::stop_token stop) {
  ApiRequest request{std::move(url), std::move(headers), std::move(body), chat.CHAT_TIMEOUT, ca_file, std::move(stop)};
  ApiReply reply = post_api_request(request);
  // The transport does not turn on redirect following, so a 302 also ends here as an error.
  if (reply.status < 200 || reply.status >= 300) {
    throw BackendError("API 오류 " + std::to_string(reply.status) + ": " + shown_reply(reply.body, chat.API_KEY));
  }
  // A body that does not parse, such as one cut off inside a string at the size cap, gets the same
  // message as JSON of the wrong shape.
  std::optional<Json> data = common::parse_json(reply.body);
  std::optional<std::string> answer = data ? answer_path(*data) : std::nullopt;
  if (!answer) throw BackendError(UNEXPECTED_SHAPE + shown_reply(reply.body, chat.API_KEY));
  // Trimmed first, so that white space at the ends does not count toward the limit.
  return limit_reply(common::trim(*answer));
}

}  // namespace

// Each image becomes a data URL inside an image_url part: type "image/png" with data "AAAA" gives
// "data:image/png;base64,AAAA".
Json message_content_openai(const std::string& text, const Json& images) {
  return message_content(text, images, [](const ImageData& image) {
    Json url = Json::object();
    url["url"] = "data:" + image.media_type + ";base64," + image.data;
    Json part = Json::object();
    part["type"] = "image_url";
    part["image_url"] = std::move(url);
    return part;
  });
}

// Here the media type and the base64 text stay separate fields of a `source` object, with no data
// URL around them.
Json message_content_anthropic(const std::string& text, const Json& images) {
  return message_content(text, images, [](const ImageData& image) {
    Json source = Json::object();
    source["type"] = "base64";
    source["media_type"] = image.media_type;
    source["data"] = image.data;
    Json part = Json::object();
    part["type"] = "image";
    part["source"] = std::move(source);
    return part;
  });
}

// This format has no field of its own for the system prompt, so it goes in as the first message,
// ahead of the recent turns.
Json openai_request_body(const common::ChatSettings& chat, const Json& history, const std::string& text,
                         const Json& images, const std::string& system_prompt) {
  Json messages = Json::array();
  messages.push_back(message("system", system_prompt));
  // The returned list is a temporary that lives until the loop ends, so its messages can be moved
  // out instead of copied with their images.
  for (Json& m : conversation_sent(chat, history, text, images, &message_content_openai)) {
    messages.push_back(std::move(m));
  }
  Json body = Json::object();
  body["model"] = chat.API_MODEL;
  body["messages"] = std::move(messages);
  body["max_tokens"] = chat.CHAT_MAX_TOKENS;
  return body;
}

// The system prompt is a top-level field here, and `messages` holds conversation turns alone.
Json anthropic_request_body(const common::ChatSettings& chat, const Json& history, const std::string& text,
                            const Json& images, const std::string& system_prompt) {
  Json body = Json::object();
  body["model"] = chat.API_MODEL;
  body["max_tokens"] = chat.CHAT_MAX_TOKENS;
  body["system"] = system_prompt;
  body["messages"] = conversation_sent(chat, history, text, images, &message_content_anthropic);
  return body;
}

// "base//" gives "base/v1/messages". A base that already ends in "/v1" gets a second one, so the
// setting must stop before it. An empty base, or one of slashes only, leaves "/v1/messages", which
// post_api_request refuses as unusable.
std::string anthropic_messages_url(const std::string& base_url) {
  std::size_t end = base_url.find_last_not_of('/');
  return (end == std::string::npos ? std::string() : base_url.substr(0, end + 1)) + "/v1/messages";
}

std::string call_api_openai(const common::ChatSettings& chat, const Json& history, const std::string& text,
                            const Json& images, const std::string& system_prompt,
                            const std::filesystem::path& ca_file, std::stop_token stop) {
  // The body as text only: with images the JSON value and its text are each tens of megabytes.
  std::string body = request_text(openai_request_body(chat, history, text, images, system_prompt));
  // The configured URL is used exactly as set, with no path added, so for this format it must name
  // the full endpoint.
  return post_and_answer(chat, chat.API_BASE_URL,
                         {"Content-Type: application/json", "Authorization: Bearer " + chat.API_KEY}, std::move(body),
                         ca_file, &openai_answer, std::move(stop));
}

std::string call_api_anthropic(const common::ChatSettings& chat, const Json& history, const std::string& text,
                               const Json& images, const std::string& system_prompt,
                               const std::filesystem::path& ca_file, std::stop_token stop) {
  // The JSON value is a temporary freed at the end of this statement, so only its text is held
  // during the transfer.
  std::string body = request_text(anthropic_request_body(chat, history, text, images, system_prompt));
  return post_and_answer(chat, anthropic_messages_url(chat.API_BASE_URL),
                         {"Content-Type: application/json", "x-api-key: " + chat.API_KEY,
                          std::string("anthropic-version: ") + ANTHROPIC_API_VERSION},
                         std::move(body), ca_file, &anthropic_answer, std::move(stop));
}

std::string call_api(const common::ChatSettings& chat, const Json& history, const std::string& text,
                     const Json& images, const std::string& system_prompt, const std::filesystem::path& ca_file,
                     std::stop_token stop) {
  // Checked before any body is built, so a missing key costs neither that work nor a connection.
  if (chat.API_KEY.empty()) throw BackendError("PAPYRN_API_KEY 환경변수가 설정되지 않았습니다.");
  // The match is exact: any other value, "Anthropic" or an empty one included, takes the OpenAI
  // format.
  if (chat.API_FORMAT == "anthropic") {
    return call_api_anthropic(chat, history, text, images, system_prompt, ca_file, std::move(stop));
  }
  return call_api_openai(chat, history, text, images, system_prompt, ca_file, std::move(stop));
}

}  // namespace detail

std::string call_api(const common::ChatSettings& chat, const common::Json& history, const std::string& message,
                     const common::Json& images, const std::string& system_prompt, std::stop_token stop) {
  // The empty path is the CA file; the transport sets its own CA only for a path that is not
  // empty.
  return detail::call_api(chat, history, message, images, system_prompt, {}, std::move(stop));
}

}  // namespace dashboard::chat
