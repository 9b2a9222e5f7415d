// The demo documents. An HWPX package is built in memory with libzip: the
// "mimetype" entry first and stored, as the format wants, then the manifest,
// the header and the section; each paragraph is one hp:p with one hp:t.
#include "demo_documents.hpp"

#include <zip.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/clock.hpp"
#include "common/html.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"

namespace {

namespace fs = std::filesystem;
using dashboard::common::Date;

// zip_source_free gives up one reference rather than destroying the source outright, so this
// closer is right even after an archive has held the same source.
struct SourceCloser {
  void operator()(zip_source_t* s) const { zip_source_free(s); }
};

// Entries go in the order given, which is what puts "mimetype" first. The finished package is read
// back from libzip's memory buffer; failing to open, add, write or read back throws
// std::runtime_error.
std::string zip_package(const std::vector<std::pair<std::string, std::string>>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  std::unique_ptr<zip_source_t, SourceCloser> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!buffer) throw std::runtime_error("libzip: no buffer");
  // The archive takes over one reference and releases it in zip_close. This extra one keeps the
  // buffer alive afterwards, so that the written bytes can still be read.
  zip_source_keep(buffer.get());
  zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("libzip: cannot open the package");
  for (const auto& [name, data] : entries) {
    // The last argument, 0, leaves the data with the caller. libzip reads it only in zip_close, so
    // the strings in `entries` must stay unchanged until then.
    zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
    zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
    // The archive owns a source only once zip_file_add has succeeded, so a refused one is freed
    // here. zip_discard then drops the archive without writing it.
    if (index < 0) {
      if (source) zip_source_free(source);
      zip_discard(archive);
      throw std::runtime_error("libzip: cannot add " + name);
    }
    if (name == "mimetype") zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  // A failed zip_close leaves the archive open, so it still has to be discarded.
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    throw std::runtime_error("libzip: cannot write the package");
  }
  zip_stat_t stat;
  if (zip_source_stat(buffer.get(), &stat) != 0 || zip_source_open(buffer.get()) != 0) {
    throw std::runtime_error("libzip: cannot read the package back");
  }
  std::string bytes(static_cast<std::size_t>(stat.size), '\0');
  zip_int64_t n = zip_source_read(buffer.get(), bytes.data(), stat.size);
  zip_source_close(buffer.get());
  if (n != static_cast<zip_int64_t>(stat.size)) throw std::runtime_error("libzip: short read");
  return bytes;
}

// The ids and hrefs in the manifest must match the entry names below: a renamed section has to
// change in both places. An empty list gives a section without paragraphs.
std::string hwpx(const std::vector<std::string>& paragraphs) {
  std::string body;
  for (const std::string& p : paragraphs) {
    // The text goes into XML, where a bare & or < would break the section.
    body += "<hp:p><hp:run><hp:t>" + dashboard::common::escape_html(p) + "</hp:t></hp:run></hp:p>";
  }
  return zip_package({
      {"mimetype", "application/hwp+zip"},
      {"Contents/content.hpf",
       R"(<?xml version="1.0" encoding="UTF-8"?><opf:package xmlns:opf="http://www.idpf.org/2007/opf/">)"
       R"(<opf:manifest><opf:item id="header" href="Contents/header.xml" media-type="application/xml"/>)"
       R"(<opf:item id="section0" href="Contents/section0.xml" media-type="application/xml"/></opf:manifest>)"
       R"(<opf:spine><opf:itemref idref="header"/><opf:itemref idref="section0" linear="yes"/></opf:spine>)"
       R"(</opf:package>)"},
      {"Contents/header.xml", R"(<hh:head xmlns:hh="http://www.hancom.co.kr/hwpml/2011/head"/>)"},
      {"Contents/section0.xml",
       R"(<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>)"
       R"(<hs:sec xmlns:hp="http://www.hancom.co.kr/hwpml/2011/paragraph" )"
       R"(xmlns:hs="http://www.hancom.co.kr/hwpml/2011/section">)" +
           body + "</hs:sec>"},
  });
}

// Month and day are not padded: 9 March 2027 becomes "2027. 3. 9.".
std::string dotted(const Date& d) {
  return std::to_string(d.year) + ". " + std::to_string(d.month) + ". " + std::to_string(d.day) + ".";
}

// Counting in day numbers carries over month and year ends: 5 days after 30 January is 4 February.
Date in_days(long long days) {
  return dashboard::common::civil_from_days(dashboard::common::days_from_civil(dashboard::common::today_local()) + days);
}

// The name is UTF-8 and goes through path_from_utf8, since on Windows a path built from a plain
// narrow string is read in the system's code page.
void write(const fs::path& inbox, const std::string& name, const std::string& bytes) {
  dashboard::platform::replace_file(inbox / dashboard::platform::path_from_utf8(name), bytes);
}

}  // namespace

int write_demo_documents(const fs::path& inbox) {
  fs::create_directories(inbox);
  const std::string today = dotted(in_days(0));
  write(inbox, "(한빛초등학교-1782 (본문) 강남서초교육지원청) 현장체험학습 안전 관리 안내.hwpx",
        hwpx({"서울특별시강남서초교육지원청", "수신 관내 초등학교장", "(경유)",
              "제목 2027학년도 1학기 현장체험학습 안전 관리 안내",
              "1. 관련: 서울특별시교육청 학생안전과 지침",
              "2. 현장체험학습을 계획한 학교는 붙임 신청서를 작성하여 " + dotted(in_days(9)) + "까지 제출하여 주시기 바랍니다.",
              "3. 사전 답사 결과 보고는 " + dotted(in_days(16)) + "까지 공문으로 회신하여 주십시오.",
              "붙임 현장체험학습 신청서 1부. 끝.", "서울특별시강남서초교육지원청교육장",
              "시행 학생안전과-1782 (" + today + ")", "접수 한빛초등학교-3310 (" + today + ")"}));
  // The school, the number 1782 and the office repeat those of the file above; change them in both
  // names or the pair comes apart.
  write(inbox, "(한빛초등학교-1782 (첨부) 강남서초교육지원청) 현장체험학습 신청서.hwpx",
        hwpx({"현장체험학습 신청서", "학교명:", "체험 일자:", "인솔 교사 수:", "안전 요원 배치 계획:"}));
  write(inbox, "(한빛초등학교-1790 (본문) 서울특별시교육청) 방과후학교 운영 계획 제출.hwpx",
        hwpx({"서울특별시교육청", "수신 각급학교장", "제목 2027학년도 방과후학교 운영 계획 제출 안내",
              "1. 각 학교는 방과후학교 운영 계획을 수립하여 제출 기한 " + dotted(in_days(5)) + "까지 나이스로 입력하여 주시기 바랍니다.",
              "2. 문의: 평생교육과 담당자 02-123-4567", "서울특별시교육감", "시행 평생교육과-5521 (" + today + ")"}));
  write(inbox, "교무회의 안내.txt",
        "교무회의 안내\n일시: " + dotted(in_days(2)) + " 15:00, 장소: 2층 회의실\n"
        "안건: 2학기 학사 일정, 학부모 상담주간 운영\n"
        "학년별 협의 결과는 " + dotted(in_days(1)) + "까지 교무부에 제출해 주세요.\n");
  // Counted by hand: it must equal the number of write calls above.
  return 4;
}
