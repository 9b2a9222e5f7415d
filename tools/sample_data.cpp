// papyrn-dashboard-sample: fills a document database with realistic sample
// documents through the store's writer, the way the document watcher does, then
// regenerates the static page file. For demos, browser tests and benchmarks.
//
//   papyrn-dashboard-sample [--count N] [--detail-bytes N] [--seed N]
//   papyrn-dashboard-sample --inbox DIR
//
// The database is the one PAPYRN_DASHBOARD_DB names (or its default). With
// --inbox it writes no rows but a handful of 공문 files into DIR, for the
// document watcher to process.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "common/clock.hpp"
#include "demo_documents.hpp"
#include "common/json_text.hpp"
#include "common/settings.hpp"
#include "platform/paths.hpp"
#include "platform/platform.hpp"
#include "server/page_writer.hpp"
#include "store/document_store.hpp"

namespace {

using dashboard::common::Json;

// A small deterministic generator, so that the same seed gives the same data.
class Random {
 public:
  // One step of the generator is applied to the seed, so even seed 0 starts from a nonzero state.
  // Unsigned arithmetic wraps modulo 2^64, which the generator relies on.
  explicit Random(unsigned long long seed) : state_(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
  // Gives 0 to n - 1; n must not be 0, as it is the divisor. The shift keeps the upper 31 bits,
  // because the low bits of such a generator repeat after short periods.
  std::size_t below(std::size_t n) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::size_t>((state_ >> 33) % n);
  }
  // The result refers into `v`, so `v` must not be empty and must outlive the reference. The pools
  // below live as long as the program.
  template <typename T>
  const T& pick(const std::vector<T>& v) { return v[below(v.size())]; }

 private:
  // Every draw moves this on, so a draw added, removed or reordered anywhere changes all data
  // after it for the same seed.
  unsigned long long state_;
};

const std::vector<std::string> SCHOOLS = {"한빛초등학교", "푸른중학교", "새솔고등학교", "다온초등학교"};
const std::vector<std::string> ORGANIZATIONS = {"서울특별시교육청", "강남서초교육지원청", "교육부",
                                                "한국교육학술정보원", "서울특별시교육연수원"};
// These become part of file names as well as of the text, so they must hold no slash or other
// character that a file name cannot have.
const std::vector<std::string> TITLES = {
    "현장체험학습 안전 관리 안내", "2027학년도 방과후학교 운영 계획 제출", "교원 직무연수 신청 안내",
    "학교폭력 예방교육 실시 결과 보고", "개인정보 보호 실태 점검", "겨울방학 중 학생 안전 지도",
    "학교 급식 위생 점검 결과 통보", "정보공시 자료 제출 협조", "교육과정 편성·운영 자료 제출",
    "학부모 상담주간 운영 안내"};
const std::vector<std::string> ATTACHMENTS = {"신청서 서식", "계획서 양식", "점검표", "안내 자료", "결과 보고서 양식"};
const std::vector<std::string> TARGETS = {"각급 학교장", "초등학교 교무부장", "담임교사", "행정실장", "전 교직원"};
const std::vector<std::string> ACTIONS = {"기한 내 공문으로 제출", "교직원 회의에서 안내", "가정통신문 발송",
                                          "담당자 지정 후 회신", "나이스 시스템에 입력", "결과 보고서 작성"};
const std::vector<std::string> CAUTIONS = {"개인정보가 포함된 자료는 암호화하여 제출", "기한 엄수",
                                           "붙임 서식 외 임의 양식 사용 금지", "학생 안전 최우선"};
// Each entry needs an extension: main inserts a number before the last dot, and
// std::string::insert throws when there is none.
const std::vector<std::string> SINGLES = {"가정통신문_겨울방학 안내.hwp", "교무회의록_12월.hwp", "학년협의회 자료.hwp",
                                          "연수 참고자료.hwp", "학교운영위원회 회의 결과.hwp", "업무분장표.hwp"};
// Each ends in a blank so that paragraphs joined on one line stay apart. They must not be empty,
// or body_text would not reach its length.
const std::vector<std::string> PARAGRAPHS = {
    "1. 관련: 교육청 지침에 따라 아래와 같이 안내하오니 각 학교에서는 업무에 참고하시기 바랍니다. ",
    "2. 추진 목적: 학생과 교직원의 안전을 확보하고 교육활동의 질을 높이기 위함입니다. ",
    "3. 세부 내용: 가. 대상 및 기간은 붙임 계획서를 참고하시기 바랍니다. 나. 제출 서류는 기한 내 제출하여 주십시오. ",
    "4. 협조 사항: 각 학교에서는 담당자를 지정하여 회신하여 주시고, 문의 사항은 담당 부서로 연락 바랍니다. ",
    "5. 유의 사항: 제출 자료에 개인정보가 포함되지 않도록 유의하여 주시기 바랍니다. "};

// `bytes` is a lower limit in UTF-8 bytes, not characters. Whole paragraphs are added until it is
// reached, so no character is cut and the text may run over by about one paragraph. With 0 only
// the title and a blank line remain.
std::string body_text(Random& random, const std::string& title, std::size_t bytes) {
  std::string text = title + "\n\n";
  while (text.size() < bytes) {
    text += random.pick(PARAGRAPHS);
    if (random.below(3) == 0) text += "\n";
  }
  return text;
}

std::string deadline_text(Random& random, const dashboard::common::Date& today) {
  // The draw of 0 to 49 less 10 gives a date from 10 days ago to 39 days ahead, so some deadlines
  // have already passed.
  auto date = dashboard::common::civil_from_days(dashboard::common::days_from_civil(today) +
                                                 static_cast<long long>(random.below(50)) - 10);
  // The same date in several spellings, one without its year and one with a time, and finally a
  // deadline given as unknown. 9 March 2027 can come out as "3월 9일까지", "2027.3.9" or "2027년 3월 9일
  // 17:00".
  switch (random.below(5)) {
    case 0: return std::to_string(date.month) + "월 " + std::to_string(date.day) + "일까지";
    case 1: return std::to_string(date.year) + "." + std::to_string(date.month) + "." + std::to_string(date.day);
    case 2: return dashboard::common::iso_date(date);
    case 3: return std::to_string(date.year) + "년 " + std::to_string(date.month) + "월 " + std::to_string(date.day) +
                   "일 17:00";
    default: return "미상";
  }
}

// One to `max` distinct entries of the pool.
std::vector<std::string> some(Random& random, const std::vector<std::string>& pool, std::size_t max) {
  std::vector<std::string> out;
  // `n` counts draws, not results: a repeated entry is dropped, so three draws may leave one or
  // two. The first is always kept, so the list is never empty.
  std::size_t n = 1 + random.below(max);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& pick = random.pick(pool);
    if (std::find(out.begin(), out.end(), pick) == out.end()) out.push_back(pick);
  }
  return out;
}

Json analysis_fields(Random& random, const std::string& number, const std::string& organization,
                     const std::string& title, const dashboard::common::Date& today) {
  Json f = Json::object();
  // Stray files pass an empty number and get no such key at all, rather than an empty value.
  if (!number.empty()) f["document_number"] = number;
  auto received = dashboard::common::civil_from_days(dashboard::common::days_from_civil(today) -
                                                     static_cast<long long>(random.below(20)));
  f["receipt_date"] = dashboard::common::iso_date(received);
  f["organization"] = organization;
  f["target"] = random.pick(TARGETS);
  if (random.below(4) == 0) {
    f["deadline"] = deadline_text(random, today);  // the older single-deadline form
  } else {
    Json deadlines = Json::array();
    // Zero, one or two deadlines; with zero the empty array is still stored. The two dates are
    // drawn separately, so the second may come before the first.
    std::size_t n = random.below(3);
    for (std::size_t i = 0; i < n; ++i) {
      deadlines.push_back(Json{{"label", i == 0 ? "제출 기한" : "회신 기한"}, {"date", deadline_text(random, today)}});
    }
    f["deadlines"] = deadlines;
  }
  f["overview"] = title + "에 관한 공문으로, 기한 내 조치가 필요합니다.";
  f["actions"] = some(random, ACTIONS, 3);
  f["cautions"] = some(random, CAUTIONS, 2);
  return f;
}

// Every fifth document has one of the other statuses in turn, so that a sample
// of any size above 25 shows each kind.
std::string status_for(std::size_t index) {
  static const std::vector<std::string> RARE = {"blocked", "ai_failed", "extract_failed", "no_text", "disabled"};
  // Index 4 gives "blocked", 9 "ai_failed", 14 "extract_failed", 19 "no_text" and 24 "disabled";
  // 29 starts over with "blocked". The other indexes give "ok".
  return index % 5 == 4 ? RARE[(index / 5) % RARE.size()] : "ok";
}

// The status decides which columns are filled: no detail when extraction failed or found no text,
// a summary only for "ok" and "blocked", and fields only for "ok". Fields passed with another
// status are dropped, though their draws have been made.
void record(const std::filesystem::path& db, Random& random, const std::string& filename, const std::string& status,
            const std::string& title, std::size_t detail_bytes, const std::optional<Json>& fields) {
  dashboard::store::NewDocument doc;
  doc.filename = filename;
  doc.status = status;
  std::string stem = filename.substr(0, filename.rfind('.'));
  // Only the text of these paths is stored; nothing is created at them here.
  doc.backup_path = "/srv/papyrn/backup/" + filename;
  doc.converted_path = "/srv/papyrn/converted/" + stem + ".pdf";
  if (status != "extract_failed" && status != "no_text") doc.detail = body_text(random, title, detail_bytes);
  if (status == "ok") {
    doc.summary = title + " 관련 공문입니다. 주요 내용과 제출 기한을 확인하고 담당자가 조치해야 합니다.";
    if (fields) doc.fields_json = dashboard::common::json_text(*fields, dashboard::common::JsonChars::as_is);
  } else if (status == "blocked") {
    doc.summary = "개인정보가 감지되어 AI 요약을 하지 않았습니다.";
  }
  dashboard::store::record_document(db, doc);
}

}  // namespace

int main(int argc, char** argv) {
  dashboard::platform::use_utf8_console();
  std::size_t count = 40, detail_bytes = 3000;
  unsigned long long seed = 1;
  std::string inbox;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the value after an option and moves `i` onto it, so the loop does not read the value
    // as an option. A missing value ends the program with code 2.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "missing value after " << arg << "\n";
        std::exit(2);
      }
      return argv[++i];
    };
    try {
      if (arg == "--count") count = std::stoul(next());
      else if (arg == "--detail-bytes") detail_bytes = std::stoul(next());
      else if (arg == "--seed") seed = std::stoull(next());
      else if (arg == "--inbox") inbox = next();
      else {
        std::cerr << "usage: papyrn-dashboard-sample [--count N] [--detail-bytes N] [--seed N] | --inbox DIR\n";
        return 2;
      }
    } catch (const std::exception&) {
      // std::stoul and std::stoull throw for text that is no number and for one out of range.
      // next() has already moved `i`, so argv[i] is the value, not the option.
      std::cerr << "not a number: " << argv[i] << "\n";
      return 2;
    }
  }
  // Returns before the settings are read, so --count, --detail-bytes and --seed have no effect
  // together with --inbox.
  if (!inbox.empty()) {
    try {
      int n = write_demo_documents(dashboard::platform::path_from_utf8(inbox));
      std::cout << n << " demo documents written to " << inbox << "\n";
      return 0;
    } catch (const std::exception& e) {
      std::cerr << "papyrn-dashboard-sample: " << e.what() << "\n";
      return 1;
    }
  }
  try {
    auto settings = dashboard::common::Settings::from_environment(dashboard::platform::app_base_dir());
    Random random(seed);
    // Read once, so that a run across midnight uses one date. The same seed therefore repeats its
    // dates only on the same day.
    auto today = dashboard::common::today_local();
    std::size_t written = 0;
    int number = 1700;
    while (written < count) {
      // About one turn in three writes a stray file. `written` counts rows of both kinds and is
      // also the index for status_for, so the rare statuses fall evenly over them.
      if (random.below(3) == 0) {
        // A stray file outside the naming convention.
        std::string name = random.pick(SINGLES);
        // The running number keeps these names apart when an entry is drawn again: as the seventh
        // row, "교무회의록_12월.hwp" becomes "교무회의록_12월_7.hwp".
        name.insert(name.rfind('.'), "_" + std::to_string(written + 1));
        std::optional<Json> fields;
        if (random.below(2) == 0) fields = analysis_fields(random, "", random.pick(ORGANIZATIONS), name, today);
        record(settings.DB_PATH, random, name, status_for(written), name.substr(0, name.rfind('.')), detail_bytes,
               fields);
        ++written;
        continue;
      }
      // A 공문: its 본문 and up to two 첨부 files, written 첨부 first as they arrive.
      const std::string& school = random.pick(SCHOOLS);
      const std::string& organization = random.pick(ORGANIZATIONS);
      const std::string& title = random.pick(TITLES);
      // Each 공문 takes a new number, from 1700 on, so two with the same school and title still
      // differ. Its 첨부 and 본문 share the prefix built from it.
      std::string doc_number = std::to_string(number++);
      std::string prefix = "(" + school + "-" + doc_number + " ";
      std::size_t attachments = random.below(3);
      for (std::size_t a = 0; a < attachments && written < count; ++a) {
        std::string name = prefix + "(첨부) " + organization + ") " + title + " " + random.pick(ATTACHMENTS) + ".hwp";
        std::optional<Json> fields;
        if (random.below(2) == 0) fields = analysis_fields(random, school + "-" + doc_number, organization, title, today);
        record(settings.DB_PATH, random, name, status_for(written), title, detail_bytes / 2, fields);
        ++written;
      }
      // The count may be used up by the 첨부 files; the last 공문 then has no 본문, and the total is
      // still exact.
      if (written >= count) break;
      std::string name = prefix + "(본문) " + organization + ") " + title + ".hwp";
      record(settings.DB_PATH, random, name, status_for(written), title, detail_bytes,
             analysis_fields(random, school + "-" + doc_number, organization, title, today));
      ++written;
    }
    // Comes after the last row, so that the page is made from the complete sample.
    auto page = dashboard::server::write_html(settings);
    std::cout << written << " sample documents written to " << dashboard::platform::path_to_utf8(settings.DB_PATH)
              << "; page " << dashboard::platform::path_to_utf8(page) << "\n";
  } catch (const std::exception& e) {
    std::cerr << "papyrn-dashboard-sample: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
