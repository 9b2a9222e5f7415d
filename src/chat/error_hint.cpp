// The known errors, one row each: the first row whose pattern matches gives the
// hint, so a row that is more telling stands before one that is broader (a
// tool that says both "Invalid API key" and "Please run /login" wants a login).
// The patterns look for the providers' own words, their JSON error types and
// the HTTP statuses our API errors start with, never for a lone common word.
#include "chat/error_hint.hpp"

#include <memory>
#include <vector>

#include "common/regex.hpp"

namespace dashboard::chat {
namespace {

struct ErrorHint {
  const char* pattern;
  const char* hint;
};

const ErrorHint ERROR_HINTS[] = {
    // Not logged in, or the login has run out (the tools' own login).
    {R"((?i)\bnot\s+logged\s+in\b|(?:please\s+)?run\s+/login\b|\bnot\s+signed\s+in\b|\b(?:log|sign)\s*in\s+again\b)"
     R"(|\bplease\s+(?:log|sign)\s*in\b|\bcodex\s+login\b|\blogin\s+required\b)"
     R"(|\b(?:oauth|access|refresh)\s+token\b[\s\S]{0,80}?\b(?:expired|revoked|could\s+not\s+be\s+refreshed))"
     R"(|\btoken[_\s]expired\b|\bsession\s+(?:has\s+)?expired\b)",
     "AI 도구에 로그인되어 있지 않거나 로그인이 만료되었습니다. 명령 프롬프트에서 도구를 직접 실행해 다시 "
     "로그인한 뒤(claude는 실행 후 /login, codex는 codex login) 질문을 다시 보내 주세요."},
    // No API key, or one the provider refuses.
    {R"((?i)PAPYRN_API_KEY 환경변수가 설정되지 않았습니다|\binvalid[\s_-]*api[\s_-]*key\b|\bincorrect\s+api\s+key\b)"
     R"(|\bapi\s+key\s+(?:is\s+)?(?:not\s+valid|invalid|missing|required|expired)\b|\binvalid\s+x-api-key\b)"
     R"(|\bx-api-key\s+header\s+is\s+required\b|\b(?:no|missing)\s+api\s+key\b|\bdidn't\s+provide\s+an\s+api\s+key\b)"
     R"(|\bno\s+auth(?:entication)?\s+credentials\b|\bauthentication_error\b|\binvalid[\s_]authentication\b)"
     R"(|\bauthentication\s+failed\b|^API 오류 401:|\b401\b[^\n]{0,40}?\bunauthorized\b)",
     "API 키가 없거나 맞지 않습니다. 제공자 사이트에서 발급받은 키를 PAPYRN_API_KEY(config/papyrn_env.ps1 또는 "
     "환경 변수)에 넣고 프로그램을 다시 시작하세요. 명령줄 도구를 쓰는 중이라면 그 도구의 로그인이나 키 설정을 "
     "확인하세요."},
    // A model name the provider does not know or does not offer to this account.
    {R"((?i)\bmodel[\s_-]*not[\s_-]*found\b|\bno\s+such\s+model\b|\b(?:unknown|invalid|unsupported)\s+model\b)"
     R"(|\bmodel\b[^\n]{0,60}?\b(?:does\s+not\s+exist|not\s+found|is\s+not\s+supported|is\s+not\s+available)\b)"
     R"(|\bselected\s+model\b|\brun\s+/model\b|\bnot_found_error\b[\s\S]{0,80}?\bmodel\b|模型不存在)",
     "설정한 모델 이름을 AI 서버가 알지 못하거나 이 계정으로는 쓸 수 없습니다. PAPYRN_API_MODEL을 제공자가 "
     "안내하는 모델 이름으로 고치고(명령줄 도구라면 PAPYRN_CHAT_CLI_MODEL을 고치거나 지우고) 프로그램을 다시 "
     "시작하세요."},
    // A rate limit, a used-up quota or credit, or a server too busy to answer.
    {R"((?i)\brate[\s_-]*limit|\btoo\s+many\s+requests\b|^API 오류 (?:402|429|529):|\b429\s+too\s+many\b)"
     R"(|\binsufficient[\s_]quota\b|(?<!disk )\bquota\b|\bbilling\b|\bcredit\s+balance\b|\bout\s+of\s+credits\b)"
     R"(|\busage\s+limit\b|\b(?:5-hour|weekly|daily|monthly)\s+limit\b|\bhit\s+your\s+(?:usage\s+)?limit\b)"
     R"(|\bexceeded\s+your\s+current\b)"
     R"(|\bresource[\s_]exhausted\b|\boverloaded\b|\bpayment\s+required\b)",
     "요청 한도나 사용량 한도를 넘었거나 AI 서버가 붐빕니다. 몇 분 뒤 다시 보내 보시고, 계속되면 제공자 "
     "사이트에서 요금제·잔액·사용 한도를 확인하세요."},
    // No way to the server: no name lookup, no connection, a connection cut.
    {R"((?i)\bcould\s*n[o']t\s+resolve\b|\bgetaddrinfo\b|\bname\s+or\s+service\s+not\s+known\b)"
     R"(|\btemporary\s+failure\s+in\s+name\s+resolution\b|\bno\s+such\s+host\b|\bENOTFOUND\b|\bEAI_AGAIN\b)"
     R"(|\bconnection\s+refused\b|\bECONNREFUSED\b|\bcould\s*n[o']t\s+connect\s+to\s+server\b|\bfailed\s+to\s+connect\b)"
     R"(|\bunable\s+to\s+connect\b|\bnetwork\s+is\s+unreachable\b|\bENETUNREACH\b|\bno\s+route\s+to\s+host\b)"
     R"(|\bEHOSTUNREACH\b|\bconnection\s+timed\s+out\b|\bETIMEDOUT\b|\bresolving\s+timed\s+out\b)"
     R"(|\bconnection\s+reset\b|\bECONNRESET\b|\bconnection\s+error\b|\berror\s+sending\s+request\b)"
     R"(|\bstream\s+disconnected\b|\bfetch\s+failed\b|\bnetwork\s+error\b)"
     R"(|^API 연결 실패: [0-9.]+초 안에 요청을 보내지 못했습니다)",
     "AI 서버에 연결하지 못했습니다(인터넷 연결이 끊겼거나, 서버 주소를 찾지 못했거나, 연결이 거부되었거나 "
     "시간 안에 닿지 않음). 인터넷 연결을 확인하고, 학교망이라면 방화벽이나 프록시가 AI 서버 주소를 막고 있지 "
     "않은지 확인한 뒤 다시 보내 주세요."},
    // The command-line tool itself is missing: the shells' own words for that.
    {R"((?im)\bcommand\s+not\s+found\b|:\s*not\s+found\s*$|\(종료 코드 (?:127|9009)\))"
     R"(|\bis\s+not\s+recognized\s+as\s+(?:an\s+internal\s+or\s+external\s+command|the\s+name\s+of\s+a\s+cmdlet))"
     R"(|내부\s*또는\s*외부\s*명령|프로그램\s*이름으로\s*인식되지\s*않습니다)",
     "AI 명령줄 도구를 찾지 못했습니다. 도구(claude, codex 또는 agy)를 설치하거나, PAPYRN_CHAT_CLI_EXECUTABLE에 "
     "실행 파일의 전체 경로를 넣고 프로그램을 다시 시작하세요."},
};

const std::vector<std::unique_ptr<common::Regex>>& compiled_patterns() {
  static const std::vector<std::unique_ptr<common::Regex>> patterns = [] {
    std::vector<std::unique_ptr<common::Regex>> compiled;
    for (const ErrorHint& row : ERROR_HINTS) compiled.push_back(std::make_unique<common::Regex>(row.pattern));
    return compiled;
  }();
  return patterns;
}

}  // namespace

std::optional<std::string> error_hint(std::string_view error) {
  const auto& patterns = compiled_patterns();
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (patterns[i]->search(error)) return std::string(ERROR_HINTS[i].hint);
  }
  return std::nullopt;
}

}  // namespace dashboard::chat
