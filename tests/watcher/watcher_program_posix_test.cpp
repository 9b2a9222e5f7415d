// The watcher as a program with a fake command-line AI (an sh script standing
// in for claude): what each kind of file becomes, the filter before the AI,
// files still being written, content seen before, restarts, a kill in the
// middle of a batch, and an AI that hangs or talks nonsense; and what a
// hostile folder holds: links, pipes, names that are too long, not UTF-8 or
// full of control characters, a torn ledger, a killed rewrite's leftovers; the
// user's Downloads folder when no folder is set; the login start.
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <set>
#include <sstream>

#include "common/json_text.hpp"
#include "common/utf8.hpp"
#include "platform/paths.hpp"
#include "privacy/privacy.hpp"
#include "server/watcher_state.hpp"
#include "support/document_fixtures.hpp"
#include "support/notification_service.hpp"
#include "watcher/next_steps.hpp"
#include "watcher/pipeline.hpp"
#include "watcher/program_fixture.hpp"

namespace dashboard::watcher {
namespace {

using common::Json;
using namespace std::chrono_literals;

// The tests run the real program against a shell script that plays the AI, then look at the
// database rows, the page, the console and the inputs the script recorded. SetUp must prepare the
// script and env before start(), which hands env to the child; marker files made in dir can change
// the answers while the child runs. REPLY wraps its JSON in prose and a code fence and mixes types
// in actions, so a row shows the parser's work: 3 becomes "3" and the object is dropped.
const std::string REPLY =
    R"j(분석 결과입니다.
```json
{"summary": "가짜 요약", "organization": "AI가 본 기관", "overview": "개요", "actions": ["회신", 3, {"x": 1}],
 "document_number": "AI-999"}
```)j";

// A notice in the usual layout; its local fields are known.
const std::string NOTICE =
    "서울특별시강남서초교육지원청\n"
    "수신 각급학교장\n"
    "제목 현장체험학습 안전 관리 안내\n"
    "1. 신청서는 2026. 9. 20.(금)까지 제출하여 주시기 바랍니다.\n"
    "시행 교육지원과-1234 (2026. 9. 5.)";

class WatcherWithAi : public testing::WatcherProgram {
 protected:
  // One file for each AI call, so counting the files counts the calls, across restarts too.
  std::filesystem::path calls = dir / "ai-calls";

  void SetUp() override {
    WatcherProgram::SetUp();
    std::filesystem::create_directories(calls);
    auto at = [this](const char* name) { return platform::path_to_utf8(dir / name); };
    auto tool = dir / "claude";
    // Each call leaves its input in ai-calls/; the files hang, garbage and
    // slow beside it change what it answers.
    testing::write_text(tool, "#!/bin/sh\n"
                              "cat > \"$(mktemp '" + platform::path_to_utf8(calls) + "/call.XXXXXX')\"\n"
                              "if [ -f '" + at("hang") + "' ]; then sleep 30; fi\n"
                              "if [ -f '" + at("slow") + "' ]; then sleep 0.3; fi\n"
                              "if [ -f '" + at("garbage") + "' ]; then echo '요약을 못 하겠습니다 {not json'; exit 0; fi\n"
                              "if [ -f '" + at("flood") + "' ]; then yes '끝없는 출력'; fi\n"
                              "if [ -f '" + at("braces") + "' ]; then head -c 2000000 /dev/zero | tr '\\0' '{'; exit 0; fi\n"
                              "cat '" + at("reply") + "'\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    testing::write_text(dir / "reply", REPLY);
    env["PAPYRN_AI_ANALYSIS"] = "auto";
    env["PAPYRN_AI_EXECUTABLE"] = platform::path_to_utf8(tool);
    env["PAPYRN_CHAT_TIMEOUT"] = "20";
  }

  std::vector<std::string> ai_inputs() {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(calls)) out.push_back(testing::read_text(entry.path()));
    return out;
  }
  // Starts the watcher again over the same folder: after more than a scan,
  // still `n` rows, each from one AI call.
  void expect_a_restart_to_add_nothing(std::size_t n) {
    start();
    ASSERT_TRUE(wait_for_output("공문 폴더를 지켜봅니다"));
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(rows().size(), n) << output();
    EXPECT_EQ(ai_inputs().size(), n);
  }
  // How often `text` stands in what the watcher printed so far.
  std::size_t times_printed(const std::string& text) {
    std::string all = output();
    std::size_t n = 0;
    for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  }
  static Json fields(const store::DocumentRow& row) { return common::parse_json(row.fields_json.value_or("")).value_or(Json()); }
};

TEST_F(WatcherWithAi, EachKindOfDocumentBecomesARowWithItsTextFieldsAndPaths) {
  start();
  struct Case {
    const char* sample;
    const char* name;
    const char* in_detail;
  } cases[] = {
      {"hwp_elementary_notice.hwp", "안내.hwp", "초등학생 대상 범죄 예방 안내"},
      {"hwpx_elementary_notice.hwpx", "안내 (사본).hwpx", "초등학생 대상 범죄 예방 안내"},
      {"pdf_fiscal_stats_2014.pdf", "통계.pdf", "통 합 재 정 통 계"},
  };
  std::size_t n = 0;
  for (const Case& c : cases) {
    drop_sample(c.sample, c.name);
    auto list = wait_for_analysed_rows(++n);
    ASSERT_EQ(list.size(), n) << c.name << "\n" << output();
    const auto& row = list.back();
    SCOPED_TRACE(c.name);
    EXPECT_EQ(row.filename, c.name);
    EXPECT_EQ(row.status, "ok");
    EXPECT_EQ(row.summary.value_or(""), "가짜 요약");
    EXPECT_NE(row.detail.value_or("").find(c.in_detail), std::string::npos);
    ASSERT_TRUE(row.backup_path && row.converted_path);
    EXPECT_EQ(testing::read_text(platform::path_from_utf8(*row.backup_path)), testing::read_text(testing::sample(c.sample)));
    EXPECT_EQ(testing::read_text(platform::path_from_utf8(*row.converted_path)), *row.detail);
    EXPECT_EQ(fields(row)["actions"], Json::parse(R"j(["회신", "3"])j"));
  }
  drop("notice.txt", NOTICE);
  auto list = wait_for_analysed_rows(4);
  ASSERT_EQ(list.size(), 4u) << output();
  // The local rules keep the document number and the dates they read; the AI
  // gives the rest.
  // The reader's values from labelled lines stay and the AI's other number is
  // kept beside; the AI gives the sender and what the rules never read.
  EXPECT_EQ(fields(list[3]), Json::parse(R"j({"document_number": "교육지원과-1234", "organization": "AI가 본 기관",
      "target": "각급학교장", "title": "현장체험학습 안전 관리 안내", "enforcement_date": "2026. 9. 5.", "kind": "공문",
      "deadlines": [{"label": "신청서 제출", "date": "2026. 9. 20.(금)까지",
                     "source": "1. 신청서는 2026. 9. 20.(금)까지 제출하여 주시기 바랍니다."}],
      "sources": [{"field": "document_number", "by": "rule", "line": "시행 교육지원과-1234 (2026. 9. 5.)", "ai_value": "AI-999"},
                  {"field": "organization", "by": "ai"}, {"field": "target", "by": "rule", "line": "수신 각급학교장"},
                  {"field": "title", "by": "rule", "line": "제목 현장체험학습 안전 관리 안내"},
                  {"field": "enforcement_date", "by": "rule", "line": "시행 교육지원과-1234 (2026. 9. 5.)"}],
      "overview": "개요", "actions": ["회신", "3"]})j"))
      << list[3].fields_json.value_or("");
  // A 공고's number stands on no labelled line: the AI's reading replaces it.
  drop("공고.txt", "강남세움복지관 공고 제2024-08호\n2025년 시설관리원 용역업체 선정 입찰공고\n"
                   "다음과 같이 입찰을 공고합니다.\n2024. 12. 13.\n강남세움복지관장\n");
  list = wait_for_analysed_rows(5);
  ASSERT_EQ(list.size(), 5u) << output();
  Json notice = fields(list[4]);
  EXPECT_EQ(notice["document_number"], "AI-999") << notice;
  EXPECT_EQ(notice["title"], "2025년 시설관리원 용역업체 선정 입찰공고");
  EXPECT_EQ(notice["sources"][0], Json::parse(R"j({"field": "document_number", "by": "ai"})j")) << notice;
  EXPECT_NE(output().find("안내.hwp  요약 완료"), std::string::npos) << output();
}

TEST_F(WatcherWithAi, TwentyAtOnceAreTwentyRowsAndBodyAndAttachmentShareACard) {
  for (int i = 0; i < 18; ++i) drop("문서" + std::to_string(i) + ".txt", NOTICE + "\n번호 " + std::to_string(i));
  drop("(한빛초등학교-1782 (본문) 교육지원청) 현장체험학습 안내.txt", NOTICE);
  drop("(한빛초등학교-1782 (첨부) 교육지원청) 신청서.txt", "신청서 서식\n성명:");
  start();
  auto list = wait_for_analysed_rows(20);
  ASSERT_EQ(list.size(), 20u) << output();
  std::set<std::string> names;
  for (const auto& row : list) {
    EXPECT_EQ(row.status, "ok") << row.filename;
    names.insert(row.filename);
  }
  EXPECT_EQ(names.size(), 20u);
  EXPECT_NE(output().find("처리 중 20/20"), std::string::npos) << output();
  std::string html = wait_for_page("신청서.txt");
  std::size_t first = html.find("data-group=\"한빛초등학교-1782\"");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(html.find("data-group=\"한빛초등학교-1782\"", first + 1), std::string::npos) << "one card for both";
  EXPECT_EQ(fields(*row_of("(한빛초등학교-1782 (첨부) 교육지원청) 신청서.txt"))["document_number"], "한빛초등학교-1782");
}

TEST_F(WatcherWithAi, PersonalDataIsWithheldOrMaskedBeforeTheAi) {
  const std::string rrn = "900101-1234568";
  ASSERT_TRUE(privacy::rrn_checksum_valid(rrn));
  start();
  drop("(한빛초등학교-7 (본문) 교육청) 명단.txt", "참가자 명단\n홍길동 " + rrn + "\n");
  auto list = wait_for_analysed_rows(1);
  ASSERT_EQ(list.size(), 1u) << output();
  EXPECT_EQ(list[0].status, "blocked");
  EXPECT_FALSE(list[0].detail);
  EXPECT_EQ(list[0].summary.value_or(""), BLOCKED_TEXT_NOTE) << "what was found and what to do, never the text";
  EXPECT_FALSE(list[0].converted_path);
  EXPECT_TRUE(list[0].backup_path);
  EXPECT_EQ(fields(list[0]), Json::parse(R"j({"document_number": "한빛초등학교-7",
      "sources": [{"field": "document_number", "by": "rule", "line": "파일 이름"}]})j"));
  EXPECT_TRUE(ai_inputs().empty()) << "a withheld text never reaches the AI";
  EXPECT_TRUE(!std::filesystem::exists(state / "converted") || std::filesystem::is_empty(state / "converted"));

  drop("연락.txt", "문의: 010-1234-5678 담당자\n");
  list = wait_for_analysed_rows(2);
  ASSERT_EQ(list.size(), 2u) << output();
  auto inputs = ai_inputs();
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_NE(inputs[0].find("문의: [PHONE_MASKED] 담당자"), std::string::npos) << inputs[0];
  EXPECT_EQ(inputs[0].find("1234-5678"), std::string::npos);
  EXPECT_EQ(list[1].detail.value_or(""), "문의: [PHONE_MASKED] 담당자");
}

TEST_F(WatcherWithAi, FileNamesPassTheFilterWithTheText) {
  start();
  drop("명단 900101-1234568.txt", "참가자 명단\n");
  auto list = wait_for_analysed_rows(1);
  ASSERT_EQ(list.size(), 1u) << output();
  EXPECT_EQ(list[0].status, "blocked");
  EXPECT_FALSE(list[0].detail);
  EXPECT_TRUE(ai_inputs().empty()) << "a withheld name never reaches the AI";
  EXPECT_TRUE(wait_for_output("파일 이름에 주민등록번호로 보이는 번호가 있어 AI에 보내지 않았고")) << output();
  EXPECT_EQ(list[0].summary.value_or(""), BLOCKED_NAME_NOTE) << "the card says why and what to do";

  drop("담당 010-9876-5432 연락.txt", NOTICE);
  list = wait_for_analysed_rows(2);
  ASSERT_EQ(list.size(), 2u) << output();
  EXPECT_EQ(list[1].status, "ok");
  EXPECT_EQ(list[1].filename, "담당 010-9876-5432 연락.txt") << "the dashboard shows the name as it is";
  auto inputs = ai_inputs();
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_NE(inputs[0].find("파일 이름: 담당 [PHONE_MASKED] 연락.txt"), std::string::npos) << inputs[0];
  EXPECT_EQ(inputs[0].find("9876"), std::string::npos);
}

// A link may point anywhere the user can read; a pipe blocks whoever opens it
// for a writer that never comes; a device never ends. None is read, each link
// is named once, and the files after them are still taken.
TEST_F(WatcherWithAi, LinksPipesAndDevicesInTheFolderAreNeverRead) {
  const auto secret = dir / "secret.txt";
  testing::write_text(secret, "비밀 문서 본문 SECRET-7788");
  std::filesystem::create_symlink(secret, inbox / "링크.txt");
  std::filesystem::create_symlink("/dev/zero", inbox / "zero.hwp");
  ASSERT_EQ(::mkfifo((inbox / "pipe.hwp").c_str(), 0600), 0);
  start();
  ASSERT_TRUE(wait_for_output("링크.txt  링크라서 건너뜁니다")) << output();
  drop("공문.txt", NOTICE);
  auto list = wait_for_analysed_rows(1);
  ASSERT_EQ(list.size(), 1u) << output();
  EXPECT_EQ(list[0].filename, "공문.txt");
  std::this_thread::sleep_for(4s);  // more than one scan
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_EQ(times_printed("링크.txt  링크라서 건너뜁니다"), 1u) << output();
  EXPECT_EQ(times_printed("zero.hwp  링크라서 건너뜁니다"), 1u) << output();
  for (const std::string& input : ai_inputs()) EXPECT_EQ(input.find("SECRET-7788"), std::string::npos);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(state)) {
    if (entry.is_regular_file()) EXPECT_EQ(testing::read_text(entry.path()).find("SECRET-7788"), std::string::npos) << entry.path();
  }
  auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(stop(), 0) << output();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 10s);
}

// A name of 226 to 255 bytes, one in another encoding than UTF-8, one that
// would drive the terminal: each is one row, taken once.
TEST_F(WatcherWithAi, OddNamesAreRecordedOnceAndShownSafely) {
  std::string korean;
  for (int i = 0; i < 82; ++i) korean += "공";
  const std::string long_name = korean + ".txt";                     // 250 bytes
  const std::string cp949_name = "\xb0\xf8\xb9\xae.txt";              // 공문 in CP949
  const std::string control_name = "a\x1b[2Jb\n12:00:00  가짜.txt  요약 완료.txt";
  start();
  drop(long_name, NOTICE);
  drop(cp949_name, NOTICE + "\n둘째");
  drop(control_name, NOTICE + "\n셋째");
  auto list = wait_for_analysed_rows(3);
  ASSERT_EQ(list.size(), 3u) << output();
  std::this_thread::sleep_for(5s);  // more than a scan and a completeness look
  list = rows();
  ASSERT_EQ(list.size(), 3u) << output();
  std::set<std::string> names;
  for (const auto& row : list) {
    names.insert(row.filename);
    EXPECT_EQ(row.status, "ok") << row.filename;
    ASSERT_TRUE(row.backup_path && row.converted_path) << row.filename;
    EXPECT_TRUE(std::filesystem::is_regular_file(platform::path_from_utf8(*row.backup_path)));
    EXPECT_TRUE(std::filesystem::is_regular_file(platform::path_from_utf8(*row.converted_path)));
    EXPECT_TRUE(common::is_valid_utf8(*row.backup_path)) << *row.backup_path;
  }
  EXPECT_EQ(names, (std::set<std::string>{long_name, common::make_valid_utf8(cp949_name), control_name}));
  EXPECT_EQ(ai_inputs().size(), 3u);
  EXPECT_EQ(times_printed("같은 내용을 이미 처리해 건너뜁니다"), 0u) << "each was looked at once: " << output();
  std::string printed = output();
  EXPECT_EQ(printed.find('\x1b'), std::string::npos) << "no escape sequence reaches the console";
  EXPECT_NE(printed.find("a\\x1b[2Jb\\x0a12:00:00  가짜.txt  요약 완료.txt  요약 완료"), std::string::npos) << printed;
  EXPECT_EQ(stop(), 0);
  expect_a_restart_to_add_nothing(3);  // it knows every one of them
}

// A power cut in the middle of the ledger's last line: the next start cuts the
// torn line off before it appends, so no later line glues to it, and the
// document that line was about is recorded exactly once.
TEST_F(WatcherWithAi, ATornLastLedgerLineIsCutOffAndNothingIsRecordedTwice) {
  start();
  drop("첫째.txt", NOTICE);
  ASSERT_EQ(wait_for_analysed_rows(1).size(), 1u) << output();
  EXPECT_EQ(stop(), 0);
  const auto ledger = state / "papyrn-ledger.jsonl";
  std::string text = testing::read_text(ledger);
  ASSERT_TRUE(text.ends_with("\n"));
  std::size_t last = text.rfind('\n', text.size() - 2);
  ASSERT_NE(last, std::string::npos);
  ASSERT_NE(text.find("\"op\": \"done\"", last), std::string::npos) << "the done line is the last";
  text.resize(text.size() - 12);  // the done line, cut short
  testing::write_text(ledger, text);

  for (int round = 0; round < 2; ++round) {
    start();
    drop("둘째" + std::to_string(round) + ".txt", NOTICE + "\n" + std::to_string(round));
    ASSERT_EQ(wait_for_analysed_rows(2 + round).size(), 2u + round) << output();
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(stop(), 0);
  }
  std::map<std::string, int> per_file;
  for (const auto& row : rows()) ++per_file[row.filename];
  EXPECT_EQ(per_file, (std::map<std::string, int>{{"첫째.txt", 1}, {"둘째0.txt", 1}, {"둘째1.txt", 1}}));
  std::istringstream lines(testing::read_text(ledger));
  for (std::string line; std::getline(lines, line);) EXPECT_TRUE(common::parse_json(line)) << line;
}

// A watcher killed while it rewrote a kept copy or a converted text leaves
// "<name>.tmp-<pid>-<n>"; the next start removes those of ended processes only.
TEST_F(WatcherWithAi, AKilledRewritesLeftoversAreRemovedAtStart) {
  testing::Subprocess ended({"/bin/sh", "-c", "exit 0"}, {});
  ASSERT_EQ(ended.wait(10s), 0);
  testing::Subprocess running({"/bin/sh", "-c", "exec sleep 60"}, {});
  const std::string gone = std::to_string(ended.pid());
  const auto month = state / "originals" / "2026-01";
  std::filesystem::create_directories(month);
  std::filesystem::create_directories(state / "converted");
  const auto dead_copy = month / ("공문.0123456789ab.hwp.tmp-" + gone + "-0");
  const auto dead_text = state / "converted" / ("공문.0123456789ab.hwp.txt.tmp-" + gone + "-3");
  const auto kept = state / "converted" / "공문.0123456789ab.hwp.txt";
  const auto live = state / "converted" / ("다른.txt.tmp-" + std::to_string(running.pid()) + "-0");
  // A PDF read by a killed watcher left its worker's folder, with the text
  // before any filter, in the temporary folder.
  const auto tmp = dir / "tmp";
  env["TMPDIR"] = platform::path_to_utf8(tmp);
  const auto dead_pdf = tmp / ("papyrn-pdf-" + gone + "-a1b2c3") / "text";
  const auto live_pdf = tmp / ("papyrn-pdf-" + std::to_string(running.pid()) + "-d4e5f6") / "text";
  for (const auto& file : {dead_pdf, live_pdf}) std::filesystem::create_directories(file.parent_path());
  for (const auto& file : {dead_copy, dead_text, kept, live, dead_pdf, live_pdf}) testing::write_text(file, "가려진 본문");
  start();
  ASSERT_TRUE(wait_for_output("공문 폴더를 지켜봅니다")) << output();
  EXPECT_FALSE(std::filesystem::exists(dead_copy));
  EXPECT_FALSE(std::filesystem::exists(dead_text));
  EXPECT_TRUE(std::filesystem::exists(kept));
  EXPECT_TRUE(std::filesystem::exists(live)) << "a running process's rewrite stays";
  EXPECT_FALSE(std::filesystem::exists(dead_pdf.parent_path()));
  EXPECT_TRUE(std::filesystem::exists(live_pdf));
}

TEST_F(WatcherWithAi, EncryptedDocumentFailsWithItsReasonAndNoAiCall) {
  start();
  drop("암호.hwp", testing::build_hwp_file({{{"Section0", testing::hwp_paragraph(0, u"비밀")}}, 0x2}));
  auto list = wait_for_analysed_rows(1);
  ASSERT_EQ(list.size(), 1u) << output();
  EXPECT_EQ(list[0].status, "extract_failed");
  EXPECT_NE(list[0].summary.value_or("").find("암호"), std::string::npos) << list[0].summary.value_or("");
  EXPECT_FALSE(list[0].detail);
  EXPECT_TRUE(ai_inputs().empty());
  // Neither a document by content nor by name: one line, no row.
  drop("사진.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) + std::string(200, '\x01'));
  drop("~$임시.hwp", "lock");
  ASSERT_TRUE(wait_for_output("사진.jpg  문서가 아니라 건너뜁니다")) << output();
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_EQ(output().find("~$임시.hwp"), std::string::npos);
}

TEST_F(WatcherWithAi, FileWrittenSlowlyIsReadOnceWhenComplete) {
  start();
  ASSERT_TRUE(wait_for_output("공문 폴더를 지켜봅니다"));
  std::string whole;
  {
    std::ofstream out(inbox / "느린 복사.txt", std::ios::binary);
    for (int i = 0; i < 10; ++i) {
      std::string piece = "조각 " + std::to_string(i) + " 번째 줄입니다\n";
      whole += piece;
      out << piece << std::flush;
      std::this_thread::sleep_for(300ms);
    }
  }
  auto list = wait_for_analysed_rows(1);
  ASSERT_EQ(list.size(), 1u);
  std::this_thread::sleep_for(2s);
  list = rows();
  ASSERT_EQ(list.size(), 1u) << "read once" << output();
  EXPECT_EQ(list[0].detail.value_or("") + "\n", whole) << "read complete";
}

// One open, three writes a second and a half apart (longer than the quiet
// look of a complete file): one row of the whole, one AI call. A file written
// whole before the watcher started but still held open by its writer waits for
// the writer's close.
TEST_F(WatcherWithAi, AFileHeldOpenByItsWriterIsTakenOnceItIsClosed) {
  const std::string parts[] = {"첫째 조각입니다\n", "둘째 조각입니다\n", "셋째 조각입니다\n"};
  std::ofstream held(inbox / "미리 연 공문.txt", std::ios::binary);
  held << "처음부터 있던 공문\n" << std::flush;
  start();
  ASSERT_TRUE(wait_for_output("공문 폴더를 지켜봅니다"));
  {
    std::ofstream out(inbox / "나눠 쓴 공문.txt", std::ios::binary);
    for (const std::string& part : parts) {
      out << part << std::flush;
      std::this_thread::sleep_for(1500ms);
    }
  }
  auto list = wait_for_analysed_rows(1);
  ASSERT_EQ(list.size(), 1u) << output();
  EXPECT_EQ(list[0].filename, "나눠 쓴 공문.txt");
  EXPECT_EQ(list[0].detail.value_or("") + "\n", parts[0] + parts[1] + parts[2]);
  EXPECT_EQ(ai_inputs().size(), 1u);
  held.close();
  list = wait_for_analysed_rows(2);
  ASSERT_EQ(list.size(), 2u) << output();
  EXPECT_EQ(list[1].filename, "미리 연 공문.txt");
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(rows().size(), 2u) << "each read once";
}

TEST_F(WatcherWithAi, SameContentIsSkippedChangedContentAddsARowRestartRedoesNothing) {
  start();
  drop("공문.txt", NOTICE);
  ASSERT_EQ(wait_for_analysed_rows(1).size(), 1u) << output();
  drop("공문 (1).txt", NOTICE);                // the browser's second download
  drop("다른 이름.txt", NOTICE);               // the same form under another 공문
  ASSERT_EQ(wait_for_analysed_rows(2).size(), 2u);
  ASSERT_TRUE(wait_for_output("공문 (1).txt  같은 내용을 이미 처리해 건너뜁니다")) << output();
  drop("공문.txt", NOTICE + "\n추가된 줄");       // changed under the same name
  auto list = wait_for_analysed_rows(3);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2].filename, "공문.txt");
  EXPECT_NE(*list[2].backup_path, *list[0].backup_path);
  EXPECT_EQ(stop(), 0);
  expect_a_restart_to_add_nothing(3);
}

// A kill -9 while the analyses of a batch are under way: every file is one
// row, and the restart analyses what was left, each document once more at the
// most (the call the kill cut short).
// A folder holding many copies of what was processed gives one line, not one a file.
TEST_F(WatcherWithAi, ManyCopiesOfSeenContentAreOneConsoleLine) {
  drop("공문.txt", NOTICE);
  for (int i = 1; i <= 5; ++i) drop("공문 (" + std::to_string(i) + ").txt", NOTICE);
  start();
  ASSERT_TRUE(wait_for_output("같은 내용을 이미 처리한 파일 5개를 건너뜁니다 (공문 (1).txt, 공문 (2).txt, 공문 (3).txt 외 2개)"))
      << output();
  EXPECT_EQ(times_printed("같은 내용을 이미 처리해 건너뜁니다"), 0u);
  EXPECT_EQ(wait_for_analysed_rows(1).size(), 1u);
}

TEST_F(WatcherWithAi, KilledDuringABatchOfTwentyLeavesExactlyOneRowPerFileAfterRestart) {
  testing::write_text(dir / "slow", "");
  for (int i = 0; i < 20; ++i) drop("배치" + std::to_string(i) + ".txt", NOTICE + "\n순번 " + std::to_string(i));
  start();
  auto analysed = [this] {
    auto list = rows();
    return std::count_if(list.begin(), list.end(), [](const auto& r) { return r.status == "ok"; });
  };
  for (int i = 0; i < 300 && analysed() < 6; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_GE(analysed(), 6) << output();
  child.reset();  // kill -9
  ASSERT_LT(analysed(), 20) << "the kill came too late to test anything";
  start();
  auto list = wait_for_analysed_rows(20);
  std::this_thread::sleep_for(2s);
  list = rows();
  std::map<std::string, int> per_file;
  for (const auto& row : list) {
    ++per_file[row.filename];
    EXPECT_EQ(row.status, "ok") << row.filename;
  }
  EXPECT_EQ(per_file.size(), 20u) << output();
  for (const auto& [name, n] : per_file) EXPECT_EQ(n, 1) << name;
  EXPECT_LE(ai_inputs().size(), 21u);
}

TEST_F(WatcherWithAi, AiThatHangsOrTalksNonsenseGivesAiFailedWithTheLocalFields) {
  env["PAPYRN_CHAT_TIMEOUT"] = "1";
  testing::write_text(dir / "hang", "");
  start();
  drop("멈춤.txt", NOTICE);
  auto list = wait_for_analysed_rows(1);
  ASSERT_EQ(list.size(), 1u) << output();
  EXPECT_EQ(list[0].status, "ai_failed");
  EXPECT_TRUE(wait_for_output("시간 초과")) << output();
  EXPECT_NE(fields(list[0]).value("analysis_error", "").find("시간 초과"), std::string::npos)
      << "the card says why: " << list[0].fields_json.value_or("");
  std::filesystem::remove(dir / "hang");
  testing::write_text(dir / "garbage", "");
  drop("엉뚱.txt", NOTICE);
  list = wait_for_analysed_rows(2);
  ASSERT_EQ(list.size(), 2u) << output();
  EXPECT_EQ(list[1].status, "ai_failed");
  EXPECT_FALSE(list[1].summary);
  EXPECT_EQ(fields(list[1])["document_number"], "교육지원과-1234");
  EXPECT_EQ(fields(list[1])["organization"], "서울특별시강남서초교육지원청");
  EXPECT_NE(list[1].detail.value_or("").find("현장체험학습"), std::string::npos);
  EXPECT_EQ(stop(), 0);

  // Once the AI answers again, the next start analyses both rows again.
  std::filesystem::remove(dir / "garbage");
  start();
  for (int i = 0; i < 100 && rows()[1].status != "ok"; ++i) std::this_thread::sleep_for(100ms);
  list = rows();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].status, "ok");
  EXPECT_EQ(list[1].status, "ok");
  EXPECT_EQ(list[1].summary.value_or(""), "가짜 요약");
}

// A tool that writes without end is ended once its output passes the cap, and
// a reply of two million "{" is given up at once: each document is an
// "ai_failed" row within seconds, long before the time-out.
TEST_F(WatcherWithAi, AToolThatFloodsOrAnswersInBracesFailsFastWithTheLocalFields) {
  env["PAPYRN_CHAT_TIMEOUT"] = "60";
  struct {
    const char* switch_file;
    const char* name;
    const char* said;
  } cases[] = {{"flood", "넘침.txt", "출력을 너무 많이 써서"}, {"braces", "괄호.txt", "JSON 객체를 찾지 못했습니다"}};
  start();
  std::size_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::write_text(dir / c.switch_file, "");
    auto asked = std::chrono::steady_clock::now();
    drop(c.name, NOTICE);
    auto list = wait_for_analysed_rows(++n, 30s);
    ASSERT_EQ(list.size(), n) << output();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 20s);
    EXPECT_EQ(list.back().status, "ai_failed");
    EXPECT_EQ(fields(list.back())["document_number"], "교육지원과-1234");
    EXPECT_TRUE(wait_for_output(c.said)) << output();
    std::filesystem::remove(dir / c.switch_file);
  }
}

// A hung AI tool holds up no card: the next document is on the dashboard
// within two seconds of its arrival, and the console says what waits.
TEST_F(WatcherWithAi, AHungToolDelaysNoOtherDocumentsCard) {
  env["PAPYRN_CHAT_TIMEOUT"] = "60";
  testing::write_text(dir / "hang", "");
  start();
  drop("오래 걸리는 공문.txt", NOTICE);
  for (int i = 0; i < 300 && ai_inputs().empty(); ++i) std::this_thread::sleep_for(20ms);
  ASSERT_EQ(ai_inputs().size(), 1u) << output();
  auto dropped = std::chrono::steady_clock::now();
  drop("스캔.txt", "두 번째 공문의 본문\n");
  auto list = wait_for_rows(2, 10s);
  ASSERT_EQ(list.size(), 2u) << output();
  EXPECT_LT(std::chrono::steady_clock::now() - dropped, 2s) << output();
  EXPECT_EQ(list[1].filename, "스캔.txt");
  EXPECT_EQ(list[1].status, "analyzing");
  EXPECT_TRUE(wait_for_output("스캔.txt  AI 요약을 기다립니다 (앞에 0건, 지금 요약 중: 오래 걸리는 공문.txt)")) << output();

  // The state file says the same to the dashboard, within a look.
  const auto state_file = state / "papyrn-watcher.json";
  std::optional<server::WatcherState> seen;
  for (int i = 0; i < 100; ++i, std::this_thread::sleep_for(50ms)) {
    seen = server::read_watcher_state(state_file);
    if (seen && seen->waiting_new == 1) break;
  }
  ASSERT_TRUE(seen) << output();
  EXPECT_EQ(seen->pid, child->pid());
  EXPECT_EQ(seen->folders, std::vector<std::string>{platform::path_to_utf8(inbox)});
  EXPECT_TRUE(seen->ai_on);
  EXPECT_EQ(seen->waiting_new, 1);
  EXPECT_EQ(seen->waiting_backlog, 0);
  EXPECT_EQ(seen->analysing, "오래 걸리는 공문.txt");
  EXPECT_EQ(seen->last_arrival.size(), std::string("2027-01-04T08:00:00").size());
  EXPECT_TRUE(server::watcher_running(*seen, std::chrono::system_clock::now()));
  auto watch = testing::send_raw(port, testing::make_request("GET", "/api/watch", port));
  auto reply = common::parse_json(watch.body).value_or(Json());
  ASSERT_TRUE(reply.contains("watcher")) << watch.body;
  EXPECT_EQ(reply["watcher"].value("running", false), true) << watch.body;
  EXPECT_EQ(reply["watcher"].value("analysing", ""), "오래 걸리는 공문.txt") << watch.body;

  EXPECT_EQ(stop(), 0);
  // Left behind, it no longer reads as a running watcher.
  auto left = server::read_watcher_state(state_file);
  ASSERT_TRUE(left);
  EXPECT_FALSE(server::watcher_running(*left, std::chrono::system_clock::now()));
}

TEST_F(WatcherWithAi, CtrlCStopsTheAiCallAtOnceAndTheNextStartTakesTheDocument) {
  testing::write_text(dir / "hang", "");
  start();
  drop("긴 분석.txt", NOTICE);
  for (int i = 0; i < 300 && ai_inputs().empty(); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(ai_inputs().size(), 1u) << output();
  auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(stop(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s) << "the AI call is stopped, not waited for";
  // The document is on the dashboard already, waiting for its summary.
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].status, "analyzing");
  std::filesystem::remove(dir / "hang");
  start();
  auto list = wait_for_analysed_rows(1);
  ASSERT_EQ(list.size(), 1u) << output();
  EXPECT_EQ(list[0].status, "ok");
  EXPECT_EQ(list[0].summary.value_or(""), "가짜 요약");
}

// Documents recorded while no AI was on are summarised once one is: after new
// documents, newest first, showing "analyzing" while they wait their turn.
TEST_F(WatcherWithAi, RowsRecordedWithoutAnAiAreAnalysedOnceOneIsOn) {
  env["PAPYRN_AI_ANALYSIS"] = "0";
  start();
  drop("예전 공문.txt", NOTICE);
  auto list = wait_for_rows(1);
  ASSERT_EQ(list.size(), 1u) << output();
  EXPECT_EQ(list[0].status, "disabled");
  EXPECT_FALSE(list[0].summary);
  EXPECT_EQ(stop(), 0);
  EXPECT_TRUE(ai_inputs().empty());

  env["PAPYRN_AI_ANALYSIS"] = "auto";
  start();
  ASSERT_TRUE(wait_for_output("이전 문서 1건을")) << output();
  list = wait_for_analysed_rows(1);
  ASSERT_EQ(list.size(), 1u) << output();
  EXPECT_EQ(list[0].status, "ok");
  EXPECT_EQ(list[0].summary.value_or(""), "가짜 요약");
  EXPECT_EQ(ai_inputs().size(), 1u);
}

// Rows of an older watcher carry fields without their sources: the rules read
// them again from the converted text, once, and leave an "ok" row alone.
TEST_F(WatcherWithAi, StoredRowsWithoutSourcesAreReadAgainByTheRules) {
  env["PAPYRN_AI_ANALYSIS"] = "0";
  std::filesystem::create_directories(state / "converted");
  const auto converted = state / "converted" / "옛 공문.0123456789ab.txt.txt";
  testing::write_text(converted, NOTICE);
  auto old_row = [&](const char* name, const char* status) {
    store::NewDocument doc;
    doc.filename = name;
    doc.status = status;
    doc.backup_path = platform::path_to_utf8(state / "originals" / name);
    doc.converted_path = platform::path_to_utf8(converted);
    doc.detail = NOTICE;
    doc.fields_json = R"j({"document_number": "옛날-1"})j";
    store::record_document(db, doc);
  };
  old_row("옛 공문.txt", "disabled");
  old_row("요약된 공문.txt", "ok");
  start();
  ASSERT_TRUE(wait_for_output("항목을 다시 읽었습니다")) << output();
  Json read_again = fields(*row_of("옛 공문.txt"));
  EXPECT_EQ(read_again["document_number"], "교육지원과-1234") << read_again;
  EXPECT_TRUE(read_again.contains("sources"));
  EXPECT_EQ(fields(*row_of("요약된 공문.txt")), Json::parse(R"j({"document_number": "옛날-1"})j"));
  EXPECT_EQ(stop(), 0);
  start();
  ASSERT_TRUE(wait_for_output("공문 폴더를 지켜봅니다"));
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(output().find("항목을 다시 읽었습니다"), std::string::npos) << "once";
}

TEST_F(WatcherWithAi, SecondWatcherOnTheSameStateSaysSoAndEnds) {
  start();
  // The first watcher must be up before the second starts, or it would be open which of them has
  // to give way.
  ASSERT_TRUE(wait_for_output("공문 폴더를 지켜봅니다"));
  // A separate Subprocess, because start() would replace child and so kill the first watcher. The
  // same env gives both the same database and inbox.
  testing::Subprocess second({std::string(DASHBOARD_BIN_DIR) + "/papyrn"}, env);
  EXPECT_EQ(second.wait(20s), 1);
  EXPECT_NE(second.read_lines(1, 1s).find("다른 papyrn이 이미 같은 상태 폴더를 쓰고 있습니다"), std::string::npos);
}

std::string hwpx_of(const std::string& text) {
  std::string body;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) body += "<hp:p><hp:run><hp:t>" + line + "</hp:t></hp:run></hp:p>";
  return testing::build_hwpx({{"Contents/section0.xml", testing::hwpx_section(body)}}, {"Contents/section0.xml"});
}

// With no PAPYRN_WATCH_DIR the watcher watches the Downloads folder that
// user-dirs.dirs names: it waits for it without making it, takes its first
// look once it is there, and in it passes over text files and sends no 기타
// document to the AI, at once or at a later start.
TEST_F(WatcherWithAi, TheDownloadsDefaultIsAwaitedNeverMadeAndGetsOnlyDocumentsToTheAi) {
  const std::filesystem::path home = dir / "home";
  const std::filesystem::path downloads = home / "받은 파일";
  testing::write_text(dir / "config" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/받은 파일\"\n");
  env["PAPYRN_WATCH_DIR"] = std::nullopt;
  env["HOME"] = platform::path_to_utf8(home);
  env["XDG_CONFIG_HOME"] = platform::path_to_utf8(dir / "config");
  std::filesystem::create_directories(home);
  start();
  ASSERT_TRUE(wait_for_output("다운로드 폴더가 없습니다: " + platform::path_to_utf8(downloads))) << output();
  std::this_thread::sleep_for(4s);
  EXPECT_FALSE(std::filesystem::exists(downloads)) << "never made";

  // It appears with a file from last month in it, as a restored folder would.
  const std::filesystem::path arriving = dir / "arriving";
  testing::write_text(arriving / "지난달 공문.hwpx", hwpx_of(NOTICE));
  std::filesystem::last_write_time(arriving / "지난달 공문.hwpx",
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 30));
  std::filesystem::rename(arriving, downloads);
  ASSERT_TRUE(wait_for_output("다운로드 폴더가 생겼습니다", 20s)) << output();
  ASSERT_TRUE(wait_for_output("오래된 파일 1개는 건너뜁니다")) << output();

  drop_into(downloads, "안내.txt", NOTICE);
  ASSERT_TRUE(wait_for_output(std::string("안내.txt  문서가 아니라 건너뜁니다 (") + TEXT_NOT_TAKEN_NOTE + ")")) << output();
  drop_into(downloads, "안내.hwpx", hwpx_of(NOTICE));
  drop_into(downloads, "회식 메뉴.hwpx", hwpx_of("학년 회식 메뉴 투표\n김밥\n떡볶이\n순대"));
  auto list = wait_for_analysed_rows(2);
  ASSERT_EQ(list.size(), 2u) << output();
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(row_of("안내.hwpx")->status, "ok");
  EXPECT_EQ(row_of("회식 메뉴.hwpx")->status, "disabled");
  EXPECT_EQ(fields(*row_of("회식 메뉴.hwpx"))["kind"], "기타");
  EXPECT_EQ(ai_inputs().size(), 1u) << "only the 공문 went to the AI";
  const std::string said = output();
  const std::size_t line = said.find("회식 메뉴.hwpx  AI 요약 꺼짐");
  ASSERT_NE(line, std::string::npos) << said;
  const std::string that_line = said.substr(line, said.find('\n', line) - line);
  EXPECT_NE(that_line.find(std::string("초  (") + OTHER_NOT_ANALYSED_NOTE + ")"), std::string::npos) << that_line;
  EXPECT_EQ(rows().size(), 2u) << "neither the text file nor last month's";
  auto state_file = server::read_watcher_state(state / "papyrn-watcher.json");
  ASSERT_TRUE(state_file);
  EXPECT_TRUE(state_file->downloads_default);
  EXPECT_EQ(state_file->folders, std::vector<std::string>{platform::path_to_utf8(downloads)});

  // A later start's backlog, which takes the rows recorded without an AI,
  // leaves the 기타 row as it is.
  EXPECT_EQ(stop(), 0);
  start();
  ASSERT_TRUE(wait_for_output("공문 폴더를 지켜봅니다")) << output();
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(ai_inputs().size(), 1u) << output();
  EXPECT_EQ(row_of("회식 메뉴.hwpx")->status, "disabled");
}

// The login start: the entry names this papyrn by its absolute path, quoted
// for the entry's format, with --background and nothing of the environment.
TEST(WatcherAutostart, OnWritesTheEntryOffRemovesIt) {
  testing::TempDir dir;
  // A folder whose name the entry must quote.
  const std::filesystem::path folder = dir / "공문 감시 $HOME";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(std::string(DASHBOARD_BIN_DIR) + "/papyrn", folder / "papyrn");
  const std::filesystem::path entry = dir / "config" / "autostart" / "papyrn.desktop";
  const testing::Environment env{{"XDG_CONFIG_HOME", platform::path_to_utf8(dir / "config")},
                                 {"PAPYRN_WATCH_DIR", "/srv/not-in-the-entry"}};
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), platform::path_to_utf8(folder / "papyrn"));
    testing::Subprocess papyrn(args, env);
    auto status = papyrn.wait(20s);
    return std::pair{status, papyrn.read_lines(5, 1s)};
  };

  auto [on, said] = run({"--autostart", "on"});
  EXPECT_EQ(on, 0) << said;
  EXPECT_NE(said.find(platform::path_to_utf8(entry)), std::string::npos) << said;
  const std::string program = platform::path_to_utf8(std::filesystem::canonical(folder) / "papyrn");
  std::string quoted = program;
  quoted.replace(quoted.find('$'), 1, "\\\\$");
  const std::string text = testing::read_text(entry);
  EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nExec=\"" + quoted + "\" --background\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nTryExec=" + program + "\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("PAPYRN_"), std::string::npos) << "the settings stay where the user keeps them";

  auto [off, said_off] = run({"--autostart", "off"});
  EXPECT_EQ(off, 0) << said_off;
  EXPECT_FALSE(std::filesystem::exists(entry));
  auto [again, said_again] = run({"--autostart", "off"});
  EXPECT_EQ(again, 0);
  EXPECT_NE(said_again.find("없어"), std::string::npos) << said_again;

  for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
           {"--autostart"}, {"--autostart", "yes"}, {"--autostart", "on", "--all"}, {"--background", "--child"},
           {"--autostart", "on", "--background"}, {"--now"}}) {
    SCOPED_TRACE(wrong.front() + (wrong.size() > 1 ? " " + wrong[1] : ""));
    EXPECT_EQ(run(wrong).first, 2);
  }
  EXPECT_FALSE(std::filesystem::exists(entry));
}

// The notifications as the desktop gets them, from a notification service of
// the test's own on a private session bus: the deadline digest at the start
// (the clock set to noon by the time zone, so it is past 08:30), a new 공문 a
// few seconds after its card, and no second digest from a second start.
class WatcherNotifying : public testing::WatcherProgram {
 protected:
  void SetUp() override {
    if (std::string why = testing::NotificationService::missing(); !why.empty()) GTEST_SKIP() << why;
    WatcherProgram::SetUp();
    service = std::make_unique<testing::NotificationService>();
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    int offset = (12 - utc.tm_hour + 24) % 24;
    if (offset > 12) offset -= 24;
    // POSIX writes the zones east of UTC with a minus.
    env["TZ"] = "PNT" + std::string(offset >= 0 ? "-" : "+") + std::to_string(std::abs(offset));
    std::time_t local = now + offset * 3600;
    std::tm day{};
    ::gmtime_r(&local, &day);
    today = std::to_string(day.tm_year + 1900) + "-" + (day.tm_mon < 9 ? "0" : "") + std::to_string(day.tm_mon + 1) +
            "-" + (day.tm_mday < 10 ? "0" : "") + std::to_string(day.tm_mday);
    env["PAPYRN_NOTIFY"] = "1";
    env["DBUS_SESSION_BUS_ADDRESS"] = service->address();
    env["DISPLAY"] = std::nullopt;
  }

  std::unique_ptr<testing::NotificationService> service;
  std::string today;  // YYYY-MM-DD where the watcher runs
};

TEST_F(WatcherNotifying, TheDigestAtStartANew공문SoonAfterItsCardAndOneDigestADay) {
  std::filesystem::create_directories(state);
  store::NewDocument due;
  due.filename = "(한빛초등학교-1700 (본문) 교육청) 설문.hwp";
  due.status = "disabled";
  due.fields_json = "{\"title\": \"교육과정 <설문> & 회신\", \"deadlines\": [{\"label\": \"회신\", \"date\": \"" +
                    today.substr(0, 4) + "." + today.substr(5, 2) + "." + today.substr(8, 2) + ". 17:00까지\"}]}";
  store::record_document(db, due);
  store::NewDocument done = due;
  done.filename = "(한빛초등학교-1600 (본문) 교육청) 완료한 일.hwp";
  store::record_document(db, done);
  env["PAPYRN_CARD_STATUS_CSV"] = platform::path_to_utf8(state / "card_status.csv");
  testing::write_text(state / "card_status.csv", "doc_key,status\r\n한빛초등학교-1600,done\r\n");

  start();
  std::string log = service->wait_for_notifications(1, 30s);
  EXPECT_NE(log.find("\"오늘 마감 1건\" \"오늘 17:00 · 교육과정 &lt;설문&gt; &amp; 회신\""), std::string::npos)
      << log << output();

  const auto dropped = std::chrono::steady_clock::now();
  drop("현장체험학습 안내.txt", NOTICE);
  log = service->wait_for_notifications(2, 30s);
  EXPECT_LT(std::chrono::steady_clock::now() - dropped, 15s) << "about ten seconds after its card";
  EXPECT_NE(log.find("\"새 공문\" \"현장체험학습 안전 관리 안내\n"), std::string::npos) << log << output();
  EXPECT_NE(testing::read_text(state / "papyrn-notified.json").find("\"digest_date\": \"" + today + "\""),
            std::string::npos);
  EXPECT_EQ(stop(), 0);

  start();
  ASSERT_TRUE(wait_for_output("공문 폴더를 지켜봅니다"));
  std::this_thread::sleep_for(5s);
  log = service->wait_for_notifications(3, 0s);
  std::size_t notices = 0;
  for (std::size_t at = log.find(" Notify "); at != std::string::npos; at = log.find(" Notify ", at + 1)) ++notices;
  EXPECT_EQ(notices, 2u) << "the day's digest was given: " << log;
  EXPECT_EQ(stop(), 0);
}

}  // namespace
}  // namespace dashboard::watcher
