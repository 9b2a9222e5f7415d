// The PDF reader: the real worker on what only a PDF can be (locked, cut short,
// no PDF behind its header, given as bytes alone, read under too small a memory
// cap, a Korean font it does not embed), and fake workers for the ways a worker can end that a real file cannot
// be made to show: past the time limit, crashed, aborted for want of memory,
// too much text, no text, pages counted by form feeds.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "extract/extract.hpp"
#include "platform/memory_limit.hpp"
#include "platform/paths.hpp"
#include "support/fake_tool.hpp"
#include "support/process_probe.hpp"
#include "support/temp_dir.hpp"
#include "support/wine.hpp"

namespace dashboard::extract {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::read_text;

constexpr bool WITH_PDF = DASHBOARD_WITH_PDF;

fs::path test_file(const char* relative) {
  return platform::path_from_utf8(std::string(DASHBOARD_SOURCE_DIR "/tests/extract/") + relative);
}

const fs::path SAMPLE = test_file("samples/pdf_fiscal_stats_2014.pdf");

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// A fake worker in `dir`, called as the real one is (--pdf-worker MEMORY INPUT
// OUTPUT): an sh script on POSIX, the fake tool with `behaviour` on Windows.
fs::path install_worker(const fs::path& dir, const std::string& script, const std::string& behaviour) {
#ifdef _WIN32
  (void)script;
  return testing::install_fake_tool(dir, "worker", behaviour);
#else
  (void)behaviour;
  fs::path worker = dir / "worker";
  testing::write_text(worker, "#!/bin/sh\n" + script);
  fs::permissions(worker, fs::perms::owner_all);
  return worker;
#endif
}

class Pdf : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!WITH_PDF) GTEST_SKIP() << "built without PDF support";
  }
};

TEST_F(Pdf, ALockedPdfIsEncrypted) {
  Result r = extract_file(test_file("fixtures/pdf_locked.pdf"));
  EXPECT_EQ(r.kind, Kind::pdf);
  EXPECT_EQ(status_name(r.status), status_name(Status::encrypted));
  EXPECT_EQ(r.reason, "암호가 걸린 PDF입니다");
  EXPECT_TRUE(r.text.empty());
}

// Poppler maps the font's codes to letters through poppler-data's Korean
// tables: the system's on Linux, share/poppler beside the program on Windows.
TEST_F(Pdf, AKoreanFontThatIsNotEmbeddedIsReadThroughPopplersTables) {
  Result r = extract_file(test_file("fixtures/pdf_korean_font_not_embedded.pdf"));
  ASSERT_EQ(status_name(r.status), status_name(Status::ok)) << r.reason;
  EXPECT_EQ(r.text, "가정통신문 현장체험학습 안내\n학부모님께 알려 드립니다.\n10월 15일에 출발합니다.");
}

TEST_F(Pdf, BytesWithoutAFileAreReadLikeTheFile) {
  Result from_file = extract_file(SAMPLE);
  Result from_bytes = extract_bytes(read_text(SAMPLE), "통합재정통계.pdf");
  ASSERT_EQ(from_bytes.status, Status::ok) << from_bytes.reason;
  EXPECT_GT(from_bytes.text.size(), 1000u);
  EXPECT_EQ(from_bytes.text, from_file.text);
}

TEST_F(Pdf, FilesThatAreNoWholePdfFailBeforeOrInPoppler) {
  std::string pdf = read_text(SAMPLE);
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      // Poppler would repair these and give what pages it found.
      {"half", pdf.substr(0, pdf.size() / 2), "파일이 손상되었거나 끝까지 저장되지 않았습니다"},
      {"all but its last bytes", pdf.substr(0, pdf.size() - 8), "파일이 손상되었거나 끝까지 저장되지 않았습니다"},
      {"a header alone", "%PDF-1.7\n", "파일이 손상되었거나 끝까지 저장되지 않았습니다"},
      {"no PDF behind the header", "%PDF-1.7\nthis is no document at all\n%%EOF\n", "파일이 손상되었습니다 ("},
  };
  for (const auto& c : cases) {
    Result r = extract_bytes(c.bytes, "문서.pdf");
    EXPECT_EQ(r.kind, Kind::pdf) << c.name;
    EXPECT_EQ(status_name(r.status), status_name(Status::failed)) << c.name;
    EXPECT_TRUE(starts_with(r.reason, c.reason)) << c.name << ": " << r.reason;
  }
}

TEST_F(Pdf, AMemoryCapTooSmallForTheDocumentFailsWithTheMemoryReason) {
  if (!platform::MEMORY_LIMIT_AVAILABLE) GTEST_SKIP() << "a sanitizer build runs the worker without a memory cap";
  if (testing::running_under_wine()) GTEST_SKIP() << "Wine does not enforce a job's memory limit";
  Options options;
  options.limits.pdf_worker_memory_bytes = 1 << 20;
  Result r = extract_file(SAMPLE, options);
  EXPECT_EQ(status_name(r.status), status_name(Status::failed));
  EXPECT_EQ(r.reason, "PDF를 읽는 데 메모리가 너무 많이 필요합니다 (1MB 한도 초과)");
}

TEST_F(Pdf, AWorkerPastTheTimeLimitIsKilledWithWhatItStarted) {
  testing::TempDir dir;
  std::string child_file = platform::path_to_utf8(dir / "child");
  Options options;
  options.pdf_worker = install_worker(dir.path(), "sleep 600 & echo $! > '" + child_file + "'\nwait\n",
                                      "child\nsleep 600000\n");
  // Long enough for a loaded machine to start both processes under Wine.
  options.limits.max_time = 3s;
  auto started = std::chrono::steady_clock::now();
  Result r = extract_bytes(read_text(SAMPLE), "문서.pdf", options);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 8s);
  EXPECT_EQ(status_name(r.status), status_name(Status::failed));
  EXPECT_EQ(r.reason, "문서를 읽는 데 시간이 너무 오래 걸립니다 (3초 초과)");
  ASSERT_FALSE(read_text(dir / "child").empty());
  EXPECT_TRUE(testing::process_gone(std::stoi(read_text(dir / "child")), 2000ms));
}

TEST_F(Pdf, EachOtherWayAWorkerEndsIsAResultWithAReason) {
  const std::string ten_letters = "가나다라마바사아자차";
  const struct {
    const char* name;
    std::string script;     // sh; $4 is the output file
    std::string behaviour;  // the Windows fake tool's; empty: a POSIX case only
    Status status;
    const char* reason;  // how the reason begins
  } cases[] = {
      {"crashes", "kill -SEGV $$\n", "exit 99\n", Status::failed, "PDF를 읽다가 프로그램이 비정상적으로 끝났습니다"},
      // What poppler's allocator does past the cap: a word on standard error, then abort().
      {"aborts for want of memory", "printf 'Out of memory\\n' > \"$(dirname \"$4\")/worker.log\"\nkill -ABRT $$\n", "",
       Status::failed, "PDF를 읽는 데 메모리가 너무 많이 필요합니다"},
      {"writes more than the output limit", "printf '%0201d' 0 > \"$4\"\n", "write-arg 4 " + std::string(201, '0') + "\n",
       Status::failed, "문서의 글자가 너무 많습니다"},
      {"ends well but leaves no text", "exit 0\n", "exit 0\n", Status::failed,
       "PDF를 읽는 프로그램이 글자를 남기지 않고 끝났습니다"},
      {"gives three pages of ten letters", "printf '" + ten_letters + "\\f" + ten_letters + "\\f" + ten_letters + "' > \"$4\"\n",
       "write-arg 4 " + ten_letters + "\\x0c" + ten_letters + "\\x0c" + ten_letters + "\n", Status::no_text,
       "PDF에 글자 정보가 없습니다"},
      {"gives one page of thirty letters", "printf '" + ten_letters + ten_letters + ten_letters + "' > \"$4\"\n",
       "write-arg 4 " + ten_letters + ten_letters + ten_letters + "\n", Status::ok, ""},
  };
  std::string pdf = read_text(SAMPLE);
  for (const auto& c : cases) {
#ifdef _WIN32
    if (c.behaviour.empty()) continue;
#endif
    testing::TempDir dir;
    Options options;
    options.pdf_worker = install_worker(dir.path(), c.script, c.behaviour);
    options.limits.max_output_chars = 50;
    Result r = extract_bytes(pdf, "문서.pdf", options);
    EXPECT_EQ(status_name(r.status), status_name(c.status)) << c.name << ": " << r.reason;
    EXPECT_TRUE(starts_with(r.reason, c.reason)) << c.name << ": " << r.reason;
  }
}

TEST_F(Pdf, AMissingWorkerIsNamed) {
  Options options;
  options.pdf_worker = test_file("no-such-dir/papyrn-extract");
  Result r = extract_file(SAMPLE, options);
  EXPECT_EQ(status_name(r.status), status_name(Status::failed));
  EXPECT_TRUE(starts_with(r.reason, "PDF를 읽는 papyrn-extract가 프로그램 옆에 없습니다")) << r.reason;
}

TEST(PdfWithoutPoppler, APdfIsUnsupported) {
  if (WITH_PDF) GTEST_SKIP() << "built with PDF support";
  Result r = extract_file(SAMPLE);
  EXPECT_EQ(r.kind, Kind::pdf);
  EXPECT_EQ(status_name(r.status), status_name(Status::unsupported));
  EXPECT_FALSE(r.reason.empty());
}

}  // namespace
}  // namespace dashboard::extract
