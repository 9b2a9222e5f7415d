// Cost of the personal-data filter on a document-sized text (about 10 KB), for
// a text with a few identifiers to mask, the same identifiers written in
// full-width forms, other dashes and no-break spaces (so the text is not its
// own normalised view), one with none, and one withheld.
#include <benchmark/benchmark.h>

#include <string>

#include "privacy/privacy.hpp"

namespace {

// Repeats five paragraphs until the text nears 10 KB, counted in bytes, of which a Hangul syllable
// takes three. The two arguments together must stay below 10,240 bytes, since the limit is an
// unsigned subtraction that would wrap.
std::string document_text(const std::string& identifiers, const std::string& tail) {
  // The document and receipt numbers stand in all three texts, so even the plain one holds
  // hyphenated digits.
  const std::string paragraphs[] = {
      "1. 관련: 교육청 지침에 따라 아래와 같이 안내하오니 각 학교에서는 업무에 참고하시기 바랍니다. ",
      "2. 추진 목적: 학생과 교직원의 안전을 확보하고 교육활동의 질을 높이기 위함입니다. 문서번호 2027-1234567 참조. ",
      "3. 세부 내용: 가. 대상 및 기간은 붙임 계획서를 참고하시기 바랍니다. 나. 제출 서류는 기한 내 제출하여 주십시오.\n",
      "4. 협조 사항: 각 학교에서는 담당자를 지정하여 회신하여 주시고, 문의 사항은 담당 부서로 연락 바랍니다. ",
      "5. 유의 사항: 제출 자료에 개인정보가 포함되지 않도록 유의하여 주시기 바랍니다. 접수 20270305-1234567.\n"};
  std::string text = "현장체험학습 안전 관리 안내\n\n";
  for (std::size_t i = 0; text.size() < 10 * 1024 - identifiers.size() - tail.size(); ++i) {
    text += paragraphs[i % 5];
    // True for i = 3, 10, 17 and so on; as 7 and 5 share no factor, the identifiers follow a
    // different paragraph from the time before.
    if (i % 7 == 3) text += identifiers;
  }
  return text + tail;
}

void run(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto result = dashboard::privacy::sanitize_for_ai(text);
    benchmark::DoNotOptimize(result);
  }
  // Gives throughput over all iterations; the counter below is the size of one text.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_SanitizeDocumentWithIdentifiers(benchmark::State& state) {
  run(state, document_text("담당 hong@school.go.kr, 연락처 02-123-4567, 계좌번호: 110-123-456789, 학번: 20231234. ",
                           "파일 C:\\Users\\user\\a.hwp\n"));
}

void BM_SanitizeDocumentWithIdentifiersInOtherForms(benchmark::State& state) {
  run(state, document_text("담당 hong＠school.go.kr, 연락처 (02)\u00A0123\u2013４５６７, 계좌번호：１１０-１２３-４５６７８９, "
                           "학번\u00A0２０２３１２３４. ",
                           "파일 Ｃ：＼Users\\user\\a.hwp\n"));
}

void BM_SanitizePlainDocument(benchmark::State& state) { run(state, document_text("", "")); }

// The identifier comes last, behind the full 10 KB of text.
void BM_SanitizeWithheldDocument(benchmark::State& state) { run(state, document_text("", "주민등록번호 900101-1234568")); }

BENCHMARK(BM_SanitizeDocumentWithIdentifiers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SanitizeDocumentWithIdentifiersInOtherForms)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SanitizePlainDocument)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SanitizeWithheldDocument)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
