// The hints for known errors, against failure texts as the chat turn gives
// them: the command-line tools' output after our exit-code prefix, the hosted
// APIs' JSON error bodies after "API 오류 <status>: ", and the transport's
// connection failures; and texts that look close but must get no hint.
#include "chat/error_hint.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dashboard::chat {
namespace {

// A phrase that only the hint of each kind holds.
constexpr const char* LOGIN = "로그인되어 있지 않거나";
// A 401 status alone leads here: the rows with a Chinese message, or with "No auth credentials
// found", name no key at all. A missing key is known by its Korean message, and the 400 body by
// "API key not valid".
constexpr const char* API_KEY = "API 키가 없거나";
// The status does not settle this kind. A 404 with model_not_found and a 400 with code 1211 both
// belong here, while other 400 bodies are expected to give the key hint, the quota hint or none.
constexpr const char* MODEL = "모델 이름을";
// Besides 429 and 529 this covers a 400 whose message says the credit balance is too low, and tool
// output that carries no status, such as "5-hour limit reached".
constexpr const char* QUOTA = "한도를 넘었거나";
// The prefix "API 연결 실패" is not enough for this hint. The same prefix before the message about an
// unusable URL must give none, because checking the network would not help there.
constexpr const char* NETWORK = "AI 서버에 연결하지 못했습니다";
// Exit codes 127 and 9009 go with this kind, but three rows end with code 1, so there the shell's
// own wording has to be recognised, in English and in Korean.
constexpr const char* NOT_INSTALLED = "도구를 찾지 못했습니다";

// Each text goes through error_hint and the hint must hold the phrase of the expected kind, which
// pins the kind without pinning the whole wording. Some rows fit two kinds and so fix which one
// wins: "Invalid API key · Please run /login" must give LOGIN although it names a key, and the
// claude row with a 401 and an expired OAuth token must give LOGIN too, while codex's bare "401
// Unauthorized" gives API_KEY.
TEST(ErrorHint, KnownErrorsOfToolsAndApisGetTheirHint) {
  const struct {
    // The whole text with its prefix, because the prefix can carry the evidence: in "API 오류 529: "
    // the status stands outside the JSON body.
    std::string error;
    // Points to one of the phrase constants above. A new kind of hint needs a phrase that occurs
    // in no other hint, or a wrong kind would pass.
    const char* kind;
  } cases[] = {
      // Not logged in, or the login ran out.
      {"claude CLI 호출 실패(종료 코드 1): Invalid API key · Please run /login", LOGIN},
      {"claude CLI 호출 실패(종료 코드 1): Not logged in · Please run /login", LOGIN},
      {"claude CLI 호출 실패(종료 코드 1): API Error: 401 {\"type\":\"error\",\"error\":{\"type\":\"authentication_error\","
       "\"message\":\"OAuth token has expired. Please obtain a new token or refresh your existing token.\"}}",
       LOGIN},
      {"codex 호출 실패(종료 코드 1): ERROR: Your access token could not be refreshed because your refresh token was "
       "already used. Please log out and sign in again.",
       LOGIN},
      {"codex 호출 실패(종료 코드 1): Error: not signed in. Run `codex login` to sign in with ChatGPT.", LOGIN},
      // No key, or a wrong one.
      {"PAPYRN_API_KEY 환경변수가 설정되지 않았습니다.", API_KEY},
      {"API 오류 401: {\"error\":{\"message\":\"Incorrect API key provided: sk-proj-****abcd. You can find your API key "
       "at https://platform.openai.com/account/api-keys.\",\"type\":\"invalid_request_error\",\"param\":null,"
       "\"code\":\"invalid_api_key\"}}",
       API_KEY},
      {"API 오류 401: {\"type\":\"error\",\"error\":{\"type\":\"authentication_error\",\"message\":\"invalid x-api-key\"},"
       "\"request_id\":\"req_011CTx\"}",
       API_KEY},
      {"API 오류 401: {\"error\":{\"code\":\"1000\",\"message\":\"身份验证失败。\"}}", API_KEY},
      {"API 오류 400: [{\n  \"error\": {\n    \"code\": 400,\n    \"message\": \"API key not valid. Please pass a valid "
       "API key.\",\n    \"status\": \"INVALID_ARGUMENT\"\n  }\n}]",
       API_KEY},
      {"API 오류 401: {\"error\":{\"message\":\"No auth credentials found\",\"code\":401}}", API_KEY},
      {"codex 호출 실패(종료 코드 1): stream error: unexpected status 401 Unauthorized: {\"detail\":\"Unauthorized\"}",
       API_KEY},
      // A model the provider does not know or does not offer.
      {"API 오류 404: {\"error\":{\"message\":\"The model `gpt-5.9-mini` does not exist or you do not have access to "
       "it.\",\"type\":\"invalid_request_error\",\"param\":null,\"code\":\"model_not_found\"}}",
       MODEL},
      {"API 오류 404: {\"type\":\"error\",\"error\":{\"type\":\"not_found_error\",\"message\":\"model: claude-sonnet-9\"}}",
       MODEL},
      {"API 오류 400: {\"error\":{\"code\":\"1211\",\"message\":\"模型不存在，请检查模型代码。\"}}", MODEL},
      {"claude CLI 호출 실패(종료 코드 1): There's an issue with the selected model (claude-opus-9). It may not exist "
       "or you may not have access to it. Run /model to pick a different model.",
       MODEL},
      {"codex 호출 실패(종료 코드 1): ERROR: {\"detail\":\"The 'gpt-9' model is not supported when using Codex with a "
       "ChatGPT account.\"}",
       MODEL},
      // Rate limits, used-up quotas and credit, busy servers.
      {"API 오류 429: {\"error\":{\"message\":\"You exceeded your current quota, please check your plan and billing "
       "details.\",\"type\":\"insufficient_quota\",\"param\":null,\"code\":\"insufficient_quota\"}}",
       QUOTA},
      {"API 오류 429: {\"type\":\"error\",\"error\":{\"type\":\"rate_limit_error\",\"message\":\"Number of request "
       "tokens has exceeded your per-minute rate limit\"}}",
       QUOTA},
      {"API 오류 429: {\"error\":{\"code\":\"1113\",\"message\":\"余额不足或无可用资源包,请充值。\"}}", QUOTA},
      {"API 오류 529: {\"type\":\"error\",\"error\":{\"type\":\"overloaded_error\",\"message\":\"Overloaded\"}}", QUOTA},
      {"API 오류 400: {\"type\":\"error\",\"error\":{\"type\":\"invalid_request_error\",\"message\":\"Your credit "
       "balance is too low to access the Anthropic API. Please go to Plans & Billing to upgrade or purchase credits.\"}}",
       QUOTA},
      {"claude CLI 호출 실패(종료 코드 1): Claude AI usage limit reached|1767225600", QUOTA},
      {"claude CLI 호출 실패(종료 코드 1): 5-hour limit reached ∙ resets 3pm", QUOTA},
      {"codex 호출 실패(종료 코드 1): ERROR: You've hit your usage limit. Upgrade to Pro "
       "(https://openai.com/chatgpt/pricing) or try again in 4 days 2 hours.",
       QUOTA},
      {"codex 호출 실패(종료 코드 1): stream error: unexpected status 429 Too Many Requests: slow down", QUOTA},
      // No way to the server.
      {"API 연결 실패: Could not resolve host: open.bigmodel.cn", NETWORK},
      {"API 연결 실패: Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server", NETWORK},
      {"API 연결 실패: Connection timed out after 120001 milliseconds", NETWORK},
      {"API 연결 실패: 120초 안에 요청을 보내지 못했습니다", NETWORK},
      {"API 응답 수신 실패: Recv failure: Connection reset by peer", NETWORK},
      {"claude CLI 호출 실패(종료 코드 1): API Error: Connection error.", NETWORK},
      {"claude CLI 호출 실패(종료 코드 1): Unable to connect to API (ENOTFOUND)", NETWORK},
      {"codex 호출 실패(종료 코드 1): [2026-09-05T14:03:11] stream error: error sending request for url "
       "(https://chatgpt.com/backend-api/codex/responses); retrying 5/5 in 3.2s…",
       NETWORK},
      {"gemini CLI 호출 실패(종료 코드 1): TypeError: fetch failed\n    at node:internal/deps/undici", NETWORK},
      // The tool is not there at all.
      {"claude CLI 호출 실패(종료 코드 127): /bin/sh: 1: claude: not found", NOT_INSTALLED},
      {"codex 호출 실패(종료 코드 127): sh: line 1: codex: command not found", NOT_INSTALLED},
      {"claude CLI 호출 실패(종료 코드 9009): 'claude' is not recognized as an internal or external command,\noperable "
       "program or batch file.",
       NOT_INSTALLED},
      {"claude CLI 호출 실패(종료 코드 1): 'claude'은(는) 내부 또는 외부 명령, 실행할 수 있는 프로그램, 또는\n배치 파일이 "
       "아닙니다.",
       NOT_INSTALLED},
      {"antigravity CLI 호출 실패(종료 코드 1): agy : The term 'agy' is not recognized as the name of a cmdlet, "
       "function, script file, or operable program.",
       NOT_INSTALLED},
      {"antigravity CLI 호출 실패(종료 코드 1): agy : 'agy' 용어가 cmdlet, 함수, 스크립트 파일 또는 실행할 수 있는 "
       "프로그램 이름으로 인식되지 않습니다.",
       NOT_INSTALLED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    std::optional<std::string> hint = error_hint(c.error);
    // Stops the whole test at the first text without a hint, because the next line dereferences
    // the optional. The rows after it are then not tried.
    ASSERT_TRUE(hint);
    // A wrong kind is reported with the full hint that came back, and the loop goes on to the next
    // row.
    EXPECT_NE(hint->find(c.kind), std::string::npos) << *hint;
  }
}

TEST(ErrorHint, OtherFailuresAndNearMissesGetNone) {
  // When a pattern in error_hint is widened, add the nearest harmless text here, since the first
  // test cannot notice a hint that is given too freely.
  const std::string none[] = {
      "",
      "시간 초과: claude 명령이 120초 안에 끝나지 않았습니다.",
      "API 응답 대기 시간 초과: 120초 동안 응답이 없었습니다",
      "지금 다른 AI 요청을 처리 중입니다. 잠시 후 다시 시도해 주세요.",
      "요청을 중지했습니다.",
      "claude CLI 호출 실패(종료 코드 0): ",
      "claude CLI 호출 실패(종료 코드 1): Error: Input must be provided either through stdin or as a prompt argument "
      "when using --print",
      "codex 호출 실패(종료 코드 2): error: unexpected argument '--ignore-rules' found\n\nUsage: codex exec [OPTIONS] "
      "[PROMPT]",
      "codex 호출 실패(종료 코드 1): model: gpt-5\nError: AGENTS.md not found",
      "codex 호출 실패(종료 코드 1): sandbox denied an unauthorized write to /etc/hosts",
      "API 응답 형식을 해석하지 못했습니다: {\"choices\": []}",
      "API 오류 500: {\"error\":{\"message\":\"The server had an error while processing your request. Sorry about "
      "that!\",\"type\":\"server_error\"}}",
      "API 오류 400: {\"error\":{\"message\":\"Invalid 'messages[1].content': string too long.\"}}",
      "API 오류 4010: {}",
      "API 연결 실패: API 주소가 사용할 수 있는 HTTP 또는 HTTPS URL이 아닙니다",
      "claude CLI 호출 실패(종료 코드 1): EDQUOT: Disk quota exceeded, write '/tmp/papyrn-chat-in-1/out.txt'",
      "claude CLI 호출 실패(종료 코드 1): the quotation marks of the login page are broken",
      "주민등록번호로 보이는 값이 감지되어 메시지를 보내지 않았습니다. 직접 확인 후 지워주세요.",
      std::string("claude CLI 호출 실패(종료 코드 1): \xff\xfe rate \xc0 limit"),
  };
  for (const std::string& error : none) {
    SCOPED_TRACE(error);
    // The streamed part is evaluated when the expectation fails, so the second call is
    // dereferenced just when the first one returned a hint.
    EXPECT_FALSE(error_hint(error)) << *error_hint(error);
  }
}

// Bad bytes are never part of a match, and never stop one that stands beside them.
TEST(ErrorHint, InvalidBytesBesideAKnownErrorStillGiveItsHint) {
  // Here the bad bytes stand before and after "Could not resolve host", which itself stays
  // unbroken, unlike "rate \xc0 limit" above. The blank after \xc0 is needed in the source:
  // without it the "a" of "api" would be read as another hex digit of the escape.
  std::optional<std::string> hint = error_hint("API 연결 실패: \xff\xfe Could not resolve host: \xc0 api.example");
  // Guards the dereference below, as in the table test.
  ASSERT_TRUE(hint);
  EXPECT_NE(hint->find(NETWORK), std::string::npos);
}

}  // namespace
}  // namespace dashboard::chat
