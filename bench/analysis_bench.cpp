// Cost of reading the AI's analysis reply: an ordinary answer in a code
// fence, and hostile ones, two million "{" as a tool writes them and as the
// chat's reply limit leaves them, and one deep nesting before a usable object.
#include <benchmark/benchmark.h>

#include <string>

#include "chat/reply_limit.hpp"
#include "watcher/analysis.hpp"

namespace {

const std::string ORDINARY =
    "다음과 같이 정리했습니다.\n```json\n{\"summary\": \"방과후학교 운영 계획을 9월 20일까지 제출해야 합니다. 대상은 "
    "각급학교장입니다.\", \"document_number\": \"평생교육과-5521\", \"receipt_date\": \"2026. 9. 5.\", "
    "\"organization\": \"서울특별시교육청\", \"target\": \"각급학교장\", \"deadlines\": [{\"label\": \"운영 계획 "
    "제출\", \"date\": \"2026. 9. 20.\"}], \"overview\": \"방과후학교 운영 계획 제출 안내\", \"actions\": [\"운영 "
    "계획 작성\", \"기한 내 제출\"], \"cautions\": [\"개인정보 포함 금지\"]}\n```\n";

void run(benchmark::State& state, const std::string& reply) {
  for (auto _ : state) {
    auto parsed = dashboard::watcher::parse_analysis_reply(reply);
    benchmark::DoNotOptimize(parsed);
  }
  state.counters["bytes"] = static_cast<double>(reply.size());
}

void BM_OrdinaryReply(benchmark::State& state) { run(state, ORDINARY); }

void BM_TwoMillionOpenBraces(benchmark::State& state) { run(state, std::string(2'000'000, '{')); }

void BM_TwoMillionOpenBracesAfterTheReplyLimit(benchmark::State& state) {
  run(state, dashboard::chat::limit_reply(std::string(2'000'000, '{')));
}

void BM_DeepNestingBeforeAnAnswer(benchmark::State& state) { run(state, std::string(100'000, '{') + ORDINARY); }

BENCHMARK(BM_OrdinaryReply)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoMillionOpenBraces)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TwoMillionOpenBracesAfterTheReplyLimit)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DeepNestingBeforeAnAnswer)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
