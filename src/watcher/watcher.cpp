// The loop. A file is taken when two looks at least a second apart see the
// same size and time (and, on Windows, nobody holds it open); folder events
// only make the next look come sooner, and a scan every few seconds finds what
// the events missed. Exactly once: the ledger's intent is on the disk before
// record_document, its done line after; a start settles every intent without
// one against the database. Page writes are coalesced while catching up. A
// document is recorded as soon as it is read; its AI analysis comes later, on
// a thread of its own, so a slow or hung AI never holds the folder up. The
// Downloads default is never made: while it is missing, the loop looks for it
// at every scan and takes it, first look included, once it is there.
#include "watcher/watcher.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iomanip>
#include <map>
#include <set>
#include <mutex>
#include <sstream>
#include <thread>

#include "common/clock.hpp"
#include "common/utf8.hpp"
#include "extract/extract.hpp"
#include "fields/gongmun.hpp"
#include "platform/digest.hpp"
#include "platform/file_access.hpp"
#include "platform/files.hpp"
#include "platform/folder_watch.hpp"
#include "platform/instance_lock.hpp"
#include "platform/paths.hpp"
#include "platform/platform.hpp"
#include "platform/process.hpp"
#include "server/http_server.hpp"
#include "server/page_writer.hpp"
#include "server/watcher_state.hpp"
#include "store/document_store.hpp"
#include "watcher/analysis.hpp"
#include "watcher/analysis_queue.hpp"
#include "watcher/file_names.hpp"
#include "watcher/ledger.hpp"
#include "watcher/notice_thread.hpp"
#include "watcher/pipeline.hpp"

namespace dashboard::watcher {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto STABLE_FOR = 1s;             // between the two looks of a complete file
constexpr auto SCAN_INTERVAL = 3s;          // the look that finds what events missed
constexpr auto MIN_SCAN_GAP = 150ms;        // a burst of events still gives one look per gap
constexpr auto PAGE_EVERY = 3s;             // page writes while catching up
constexpr auto SERVER_RETRY = 10s;          // taking the port over once it is free
constexpr auto REANALYSIS_EVERY = 5min;     // "ai_failed" rows, while the AI may work again
constexpr auto WRITER_LOOK = 1s;            // how often a file still being written is looked at
constexpr auto HELD_OPEN_AT_MOST = 30s;     // unchanged this long, a file is taken though a program keeps it open
constexpr auto YOUNG = 2min;                // a file this fresh that fails to read may be unfinished
constexpr int YOUNG_ATTEMPTS = 3;
constexpr auto FIRST_START_WINDOW = std::chrono::hours(24 * 7);
constexpr auto STATE_LOOK = 1s;             // how soon a change of the queue reaches the state file

std::string seconds_text(Clock::duration d) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(1) << std::chrono::duration<double>(d).count();
  return s.str();
}

// The name's own bytes (on POSIX they need not be UTF-8), for matching.
std::string base_name(const fs::path& path) { return platform::path_to_utf8(path.filename()); }

// The name as it is shown, recorded and sent on: valid UTF-8, a byte that is
// not replaced by U+FFFD.
std::string display_name(const fs::path& path) { return common::make_valid_utf8(base_name(path)); }

struct Candidate {
  FileStamp stamp;
  fs::path path;
  Clock::time_point stable_since;  // the look that first saw this stamp
  bool stable = false;             // a later look saw the same stamp
  int attempts = 0;                // failed reads of a young file
  Clock::time_point not_before{};
};

class Watcher {
 public:
  Watcher(const WatcherSettings& settings, std::shared_ptr<const server::ServerConfig> config, std::ostream& out,
          std::stop_token stop)
      : s_(settings),
        config_(std::move(config)),
        out_(out),
        forward_stop_(std::move(stop), StopForward{&own_stop_}),
        stop_(own_stop_.get_token()),
        ledger_(settings.state_dir / "papyrn-ledger.jsonl"),
        ai_(analysis_state(settings)),
        ai_on_(ai_.on),
        started_at_(common::local_iso_timestamp()) {}

  int run();

 private:
  // Names and a tool's words reach the console in these lines: none of them
  // may move the cursor or start a line of its own.
  void say(const std::string& line) {
    std::lock_guard lock(out_mutex_);
    out_ << common::printable_text(line) << std::endl;
  }
  void document_line(const std::string& filename, const std::string& status, Clock::duration took,
                     const std::string& note);
  bool pause(Clock::duration d);
  template <typename F>
  bool with_db_retry(F f);
  void start_server(bool first);
  void first_look(const fs::path& dir);
  void look_for_missing_folder();
  void settle();
  std::string recorded_status(const std::string& backup_path);
  bool skip_link(const fs::path& path);
  void scan();
  void process_ready();
  bool take(Candidate& c);
  void tell_duplicates();
  bool still_written(const Candidate& c, Clock::time_point now, std::optional<platform::OpenFiles>& open_files);
  bool record(const std::string& filename, const FileStamp& stamp, const std::string& hash, Outcome& outcome,
              Clock::time_point started);
  void queue_analysis(const Outcome& outcome);
  std::string analysing() const;
  void queue_backlog(bool at_start);
  void set_status(const std::string& backup_path, const std::string& status);
  void analysis_loop();
  void reread_stored_rows();
  void analyse_one(const AnalysisJob& job);
  void write_page(bool force);
  server::WatcherState current_state() const;
  void state_loop();

  const WatcherSettings& s_;
  std::shared_ptr<const server::ServerConfig> config_;
  std::ostream& out_;
  // The caller's stop, and the end of run() on any path, stop both threads.
  struct StopForward {
    std::stop_source* to;
    void operator()() const { to->request_stop(); }
  };
  std::stop_source own_stop_;
  std::stop_callback<StopForward> forward_stop_;
  std::stop_token stop_;
  Ledger ledger_;
  const AnalysisState ai_;
  const bool ai_on_;
  std::shared_ptr<server::HttpServer> server_;
  std::map<std::string, Candidate> candidates_;  // by path
  std::set<std::string> links_told_;             // links already named on the console
  std::vector<std::string> duplicates_;          // skipped this round as content seen before
  std::mutex events_mutex_;                        // guards events_ against its replacement while a stop wakes it
  std::unique_ptr<platform::FolderWatch> events_;  // while the loop runs
  bool folder_missing_ = false;                    // the Downloads default is not there (yet)
  std::atomic<bool> page_dirty_{false};  // set by both threads, cleared by the loop
  std::mutex out_mutex_;                 // one console line at a time
  AnalysisQueue queue_;
  mutable std::mutex analysing_mutex_;  // guards analysing_
  std::string analysing_;               // the file name of the analysis under way, empty when none
  const std::string started_at_;
  mutable std::mutex arrival_mutex_;  // guards last_arrival_
  std::string last_arrival_;          // when the last document was recorded
  Clock::time_point last_page_{};
  Clock::time_point last_server_try_{};
  Clock::time_point last_retry_{};
  std::unique_ptr<NoticeThread> notices_;  // with PAPYRN_NOTIFY on, from the start's settling on
};

void Watcher::document_line(const std::string& filename, const std::string& status, Clock::duration took,
                            const std::string& note) {
  std::string line = common::local_time_text("%H:%M:%S") + "  " + filename + "  " + store::status_label(status) + "  " +
                     seconds_text(took) + "초";
  if (!note.empty()) line += "  (" + note + ")";
  say(line);
}

// Waits for `d` or the stop; true when the stop came.
bool Watcher::pause(Clock::duration d) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lock(m);
  return cv.wait_for(lock, stop_, d, [] { return false; }), stop_.stop_requested();
}

// Runs a database operation until it succeeds, pausing longer after each
// failure (a lock held past the busy wait, a full disk); false when the stop
// came first. A document is never dropped for it.
template <typename F>
bool Watcher::with_db_retry(F f) {
  for (int failures = 0;; ++failures) {
    try {
      f();
      return true;
    } catch (const std::exception& e) {
      auto wait = std::chrono::seconds(std::min(60, 2 << std::min(failures, 5)));
      say("데이터베이스에 기록하지 못했습니다 (" + common::make_valid_utf8(e.what()) + "). " +
          std::to_string(wait.count()) + "초 뒤 다시 시도합니다.");
      if (pause(wait)) return false;
    }
  }
}

void Watcher::start_server(bool first) {
  last_server_try_ = Clock::now();
  server_ = server::start_server_background(config_);
  std::string url = server::page_url(s_.dashboard);
  if (server_) {
    say(first ? "대시보드 서버 시작: " + url : "대시보드 서버를 이어받았습니다: " + url);
  } else if (first) {
    say("포트 " + std::to_string(s_.dashboard.DASHBOARD_PORT) +
        "이 이미 사용 중입니다. 그 프로그램이 대시보드를 보여 주며, 포트가 비면 papyrn이 이어받습니다.");
  }
}

void Watcher::write_page(bool force) {
  if (!page_dirty_ && !force) return;
  try {
    server::write_html(s_.dashboard);
    page_dirty_ = false;
  } catch (const std::exception& e) {
    say("대시보드 파일을 쓰지 못했습니다: " + common::make_valid_utf8(e.what()));
  }
  last_page_ = Clock::now();
}

std::optional<FileStamp> stamp_of(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  auto size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  auto time = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return FileStamp{platform::path_to_utf8(path), size, static_cast<std::int64_t>(time.time_since_epoch().count())};
}

bool older_than(const fs::path& path, std::chrono::seconds age) {
  std::error_code ec;
  auto time = fs::last_write_time(path, ec);
  return !ec && time < fs::file_time_type::clock::now() - age;
}

// The first start over a folder takes the last week's files and leaves the
// older ones, which a school's download folder holds by the thousand.
void Watcher::first_look(const fs::path& dir) {
  std::string key = platform::path_to_utf8(dir);
  if (!ledger_.is_new_folder(key)) return;
  int old = 0;
  std::error_code ec;
  if (!s_.all) {
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      std::string name = base_name(entry.path());
      if (is_ignored_name(name) || platform::is_link(entry.path())) continue;
      auto stamp = stamp_of(entry.path());
      if (!stamp || !older_than(entry.path(), std::chrono::duration_cast<std::chrono::seconds>(FIRST_START_WINDOW))) {
        continue;
      }
      ledger_.add_seen(*stamp, "", SEEN_OLD);
      ++old;
    }
  }
  ledger_.add_folder(key);
  if (old > 0) {
    say("처음 지켜보는 폴더입니다: " + key + " — 최근 7일 안의 파일만 처리하고 그보다 오래된 파일 " +
        std::to_string(old) + "개는 건너뜁니다. 그 파일까지 처리하려면 papyrn --all 로 시작하세요.");
  }
}

// A link in a watched folder may point anywhere the user can read (one
// unpacked from an archive, say): it is never followed. True when `path` is
// one; the console names it once.
bool Watcher::skip_link(const fs::path& path) {
  if (!platform::is_link(path)) return false;
  if (links_told_.insert(platform::path_to_utf8(path)).second) {
    say(common::local_time_text("%H:%M:%S") + "  " + display_name(path) +
        "  링크라서 건너뜁니다 (링크가 가리키는 파일은 읽지 않습니다)");
  }
  return true;
}

void Watcher::scan() {
  auto now = Clock::now();
  std::map<std::string, bool> present;
  for (const fs::path& dir : s_.watch_dirs) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      if (is_ignored_name(base_name(entry.path())) || skip_link(entry.path())) continue;
      auto stamp = stamp_of(entry.path());
      if (!stamp || ledger_.knows(*stamp, !s_.all) || platform::is_hidden_file(entry.path())) continue;
      present[stamp->path] = true;
      auto [it, fresh] = candidates_.try_emplace(stamp->path);
      Candidate& c = it->second;
      if (fresh || !(c.stamp == *stamp)) {
        c.stamp = *stamp;
        c.path = entry.path();
        c.stable_since = now;
        c.stable = false;
      } else if (now - c.stable_since >= STABLE_FOR) {
        c.stable = true;
      }
    }
  }
  std::erase_if(candidates_, [&](const auto& item) { return !present.count(item.first); });
}

// A writer that keeps its file open between writes (one open, several writes
// seconds apart) must not have its file taken between them: a write without a
// close since says so, and where no event told, a descriptor of one of this
// user's programs that writes it. An editor keeps a document open for as long
// as it shows it: a file unchanged for HELD_OPEN_AT_MOST is taken all the same.
bool Watcher::still_written(const Candidate& c, Clock::time_point now, std::optional<platform::OpenFiles>& open_files) {
  if (now - c.stable_since >= HELD_OPEN_AT_MOST) return false;
  switch (events_ ? events_->writer(c.path) : platform::FolderWatch::Writer::unknown) {
    case platform::FolderWatch::Writer::closed: return false;
    case platform::FolderWatch::Writer::open: return true;
    case platform::FolderWatch::Writer::unknown: break;
  }
  if (!open_files) open_files = platform::OpenFiles::now();
  return open_files->open_for_writing(c.path);
}

void Watcher::process_ready() {
  auto now = Clock::now();
  std::vector<Candidate*> ready;
  std::optional<platform::OpenFiles> open_files;  // made once a round, when a file without events asks
  for (auto& [path, c] : candidates_) {
    if (!c.stable || now < c.not_before || !platform::can_open_unshared(c.path)) continue;
    if (still_written(c, now, open_files)) {
      c.not_before = now + WRITER_LOOK;  // its close wakes the loop sooner
      continue;
    }
    ready.push_back(&c);
  }
  std::sort(ready.begin(), ready.end(), [](const Candidate* a, const Candidate* b) {
    return std::tie(a->stamp.mtime, a->stamp.path) < std::tie(b->stamp.mtime, b->stamp.path);
  });
  const std::size_t total = ready.size();
  std::vector<std::string> finished;
  for (std::size_t i = 0; i < total && !stop_.stop_requested(); ++i) {
    Candidate& c = *ready[i];
    try {
      if (take(c)) finished.push_back(c.stamp.path);
    } catch (const std::exception& e) {
      // The ledger or the state directory cannot be written (a full disk):
      // the file stays a candidate and is tried again later.
      say(display_name(c.path) + ": 처리하지 못했습니다 (" + common::make_valid_utf8(e.what()) + "). 잠시 뒤 다시 시도합니다.");
      c.not_before = Clock::now() + SCAN_INTERVAL * 4;
    }
    if (total >= 10 && ((i + 1) % 10 == 0 || i + 1 == total)) {
      say("처리 중 " + std::to_string(i + 1) + "/" + std::to_string(total));
    }
    if (Clock::now() - last_page_ >= PAGE_EVERY) write_page(false);
  }
  for (const std::string& path : finished) candidates_.erase(path);
  tell_duplicates();
}

// A second download of a document gets a line of its own; a folder full of
// files seen before (a start over a copied folder) gets one line, not one a file.
void Watcher::tell_duplicates() {
  if (duplicates_.empty()) return;
  const std::string time = common::local_time_text("%H:%M:%S");
  if (duplicates_.size() == 1) {
    say(time + "  " + duplicates_.front() + "  같은 내용을 이미 처리해 건너뜁니다");
  } else {
    std::string names;
    for (std::size_t i = 0; i < duplicates_.size() && i < 3; ++i) names += (i == 0 ? "" : ", ") + duplicates_[i];
    if (duplicates_.size() > 3) names += " 외 " + std::to_string(duplicates_.size() - 3) + "개";
    say(time + "  같은 내용을 이미 처리한 파일 " + std::to_string(duplicates_.size()) + "개를 건너뜁니다 (" + names + ")");
  }
  duplicates_.clear();
}

// Processes one complete file; true when it is done with (recorded, skipped),
// false when it stays a candidate.
bool Watcher::take(Candidate& c) {
  auto started = Clock::now();
  std::string filename = display_name(c.path);
  if (c.stamp.size > extract::Limits{}.max_input_bytes) {
    // Never read whole: no 공문 is this large, and reading would cost its size in memory.
    ledger_.add_seen(c.stamp, "", SEEN_TOO_LARGE);
    say(common::local_time_text("%H:%M:%S") + "  " + filename + "  파일이 너무 커서 건너뜁니다 (" +
        std::to_string(extract::Limits{}.max_input_bytes >> 20) + "MB 초과)");
    return true;
  }
  std::optional<std::string> bytes;
  try {
    // Swapped since it was looked at, for a link, a pipe or a device, it is
    // not read; the next look sees what it is now.
    bytes = platform::read_regular_file(c.path, extract::Limits{}.max_input_bytes + 1);
  } catch (const std::exception&) {
    c.stable = false;  // locked or unreadable for now: look again
    return false;
  }
  auto now_stamp = stamp_of(c.path);
  if (!bytes) return true;
  if (!now_stamp || !(*now_stamp == c.stamp) || now_stamp->size != bytes->size()) {
    c.stable = false;
    return false;
  }
  std::string hash = platform::sha256_hex(*bytes);
  if (ledger_.has_content(filename, hash)) {
    ledger_.add_seen(c.stamp, hash, SEEN_DUPLICATE);
    duplicates_.push_back(filename);
    return true;
  }
  fs::path backup;
  try {
    backup = keep_original(s_.state_dir, filename, *bytes, hash);
  } catch (const std::exception& e) {
    say(filename + ": 원본 사본을 저장하지 못했습니다 (" + common::make_valid_utf8(e.what()) + "). 다시 시도합니다.");
    c.not_before = Clock::now() + SCAN_INTERVAL;
    return false;
  }
  bytes.reset();
  bool young = !older_than(c.path, std::chrono::duration_cast<std::chrono::seconds>(YOUNG)) &&
               c.attempts < YOUNG_ATTEMPTS;
  Outcome outcome;
  try {
    outcome = process_file(Step{s_, ai_on_, young, s_.downloads_default}, filename, backup);
  } catch (const std::exception& e) {
    say(filename + ": 처리하지 못했습니다 (" + common::make_valid_utf8(e.what()) + "). 다시 시도합니다.");
    c.not_before = Clock::now() + SCAN_INTERVAL;
    return false;
  }
  std::error_code ec;
  switch (outcome.kind) {
    case Outcome::Kind::not_document:
      fs::remove(backup, ec);
      ledger_.add_seen(c.stamp, hash, SEEN_UNSUPPORTED);
      say(common::local_time_text("%H:%M:%S") + "  " + filename + "  문서가 아니라 건너뜁니다 (" + outcome.note + ")");
      return true;
    case Outcome::Kind::try_again:
      fs::remove(backup, ec);
      ++c.attempts;
      c.not_before = Clock::now() + SCAN_INTERVAL * (1 << c.attempts);
      return false;
    case Outcome::Kind::record:
      break;
  }
  return record(filename, c.stamp, hash, outcome, started);
}

bool Watcher::record(const std::string& filename, const FileStamp& stamp, const std::string& hash,
                     Outcome& outcome, Clock::time_point started) {
  Processing p{stamp, hash, filename, outcome.doc.backup_path.value_or(""), outcome.converted_path, {}};
  ledger_.add_intent(p);
  if (!with_db_retry([&] { store::record_document(s_.dashboard.DB_PATH, outcome.doc); })) return false;
  ledger_.add_done(p.backup_path, outcome.doc.status);
  page_dirty_ = true;
  if (notices_) notices_->arrived();
  {
    std::lock_guard lock(arrival_mutex_);
    last_arrival_ = common::local_iso_timestamp();
  }
  document_line(filename, outcome.doc.status, Clock::now() - started, outcome.note);
  queue_analysis(outcome);
  return true;
}

// The status of the row that a processing recorded, so that an "ai_failed"
// row left by a kill is analysed again like any other; a row that is not
// among the newest is only known to be there.
std::string Watcher::recorded_status(const std::string& backup_path) {
  std::vector<store::DocumentRow> newest;
  if (!with_db_retry([&] { newest = store::list_documents(s_.dashboard.DB_PATH); })) return "recorded";
  for (const store::DocumentRow& row : newest) {
    if (row.backup_path == backup_path) return row.status;
  }
  return "recorded";
}

// An intent without its done line: the watcher ended between the two. The
// database says whether the row went in; if not, the document is processed
// again from its kept copy, which the intent names.
void Watcher::settle() {
  for (const Processing& p : ledger_.unsettled()) {
    bool registered = false;
    if (!with_db_retry([&] { registered = store::is_registered_path(s_.dashboard.DB_PATH, p.backup_path); })) return;
    if (registered) {
      ledger_.add_done(p.backup_path, recorded_status(p.backup_path));
      continue;
    }
    fs::path backup = platform::path_from_utf8(p.backup_path);
    std::error_code ec;
    if (!fs::is_regular_file(backup, ec)) {
      say(p.filename + ": 보관한 원본 사본이 없어 다시 처리하지 못했습니다 (" + p.backup_path + ")");
      ledger_.add_done(p.backup_path, "lost");
      continue;
    }
    auto started = Clock::now();
    Outcome outcome;
    try {
      outcome = process_file(Step{s_, ai_on_, false, s_.downloads_default}, p.filename, backup);
    } catch (const std::exception& e) {
      say(p.filename + ": 처리하지 못했습니다 (" + common::make_valid_utf8(e.what()) + "). 다음에 시작할 때 다시 합니다.");
      continue;
    }
    if (outcome.kind != Outcome::Kind::record) {
      ledger_.add_done(p.backup_path, "skipped");
      continue;
    }
    if (!record(p.filename, p.stamp, p.hash, outcome, started)) return;
  }
}

void Watcher::queue_analysis(const Outcome& outcome) {
  if (!outcome.analyse) return;
  const std::size_t ahead = queue_.new_waiting();
  const std::string busy = analysing();
  if (!queue_.add_new({outcome.doc.backup_path.value_or(""), outcome.doc.filename, outcome.converted_path, ""})) return;
  // A slow or hung AI holds up no card, but the user should see what waits.
  if (!busy.empty()) {
    say(common::local_time_text("%H:%M:%S") + "  " + outcome.doc.filename + "  AI 요약을 기다립니다 (앞에 " +
        std::to_string(ahead) + "건, 지금 요약 중: " + busy + ")");
  }
}

std::string Watcher::analysing() const {
  std::lock_guard lock(analysing_mutex_);
  return analysing_;
}

void Watcher::set_status(const std::string& backup_path, const std::string& status) {
  with_db_retry([&] { store::update_status_of_processing(s_.dashboard.DB_PATH, backup_path, status); });
}

// A row whose reader found no kind of 공문 in it (기타).
bool reads_as_other(const store::ProcessingRow& row) {
  auto fields = common::parse_json(row.fields_json.value_or(""));
  if (!fields || !fields->is_object()) return false;
  auto kind = fields->find("kind");
  return kind != fields->end() && kind->is_string() && kind->get<std::string>() == fields::kind_name(fields::Kind::other);
}

// The rows that wait for an AI: at start those a stop left "analyzing" and
// those recorded while no AI was on (newest first), and every few minutes the
// "ai_failed" ones, the newest processing of each file name only. Rows
// recorded "disabled" show as "analyzing" while they wait their turn. In the
// Downloads folder a 기타 row waits for none.
void Watcher::queue_backlog(bool at_start) {
  last_retry_ = Clock::now();
  std::vector<std::string> statuses{"ai_failed"};
  if (at_start) statuses = {"analyzing", "disabled", "ai_failed"};
  std::vector<store::ProcessingRow> rows;
  if (!with_db_retry([&] { rows = store::list_processings(s_.dashboard.DB_PATH, statuses); })) return;
  if (!ai_on_) {
    // Left "analyzing" by a stop, while the AI is now off: what they are.
    for (const store::ProcessingRow& row : rows) {
      if (row.status == "analyzing") set_status(row.backup_path, "disabled");
    }
    return;
  }
  std::vector<AnalysisJob> jobs;
  std::set<std::string> names;
  for (const store::ProcessingRow& row : rows) {
    if (!row.converted_path || row.converted_path->empty()) continue;
    if (s_.downloads_default && reads_as_other(row)) continue;
    // An older processing of a file failed again is not worth a call.
    if (row.status == "ai_failed" && !names.insert(row.filename).second) continue;
    std::string before = row.status == "analyzing" ? "ai_failed" : row.status;
    jobs.push_back({row.backup_path, row.filename, *row.converted_path, before});
  }
  std::size_t waiting = 0;
  for (const AnalysisJob& job : queue_.add_backlog(std::move(jobs))) {
    if (job.status_before == "disabled") set_status(job.backup_path, "analyzing");
    ++waiting;
  }
  if (waiting > 0 && at_start) {
    page_dirty_ = true;
    say("이전 문서 " + std::to_string(waiting) + "건을 새 문서 사이사이에 AI로 요약합니다.");
  }
}

// Rows stored before the reader kept where each field came from, and not yet
// analysed by an AI: their fields are read again from their converted text.
// "ok" rows are left alone: their AI's values cannot be told from the rules'.
void Watcher::reread_stored_rows() {
  std::vector<store::ProcessingRow> rows;
  if (!with_db_retry([&] { rows = store::list_processings(s_.dashboard.DB_PATH, {"disabled", "ai_failed"}); })) return;
  int changed = 0;
  for (const store::ProcessingRow& row : rows) {
    if (stop_.stop_requested()) return;
    auto old = common::parse_json(row.fields_json.value_or(""));
    if ((old && old->is_object() && old->contains("sources")) || !row.converted_path) continue;
    auto fields = reread_fields(row.filename, platform::path_from_utf8(*row.converted_path));
    if (!fields) continue;
    if (!with_db_retry([&] { store::update_fields_of_processing(s_.dashboard.DB_PATH, row.backup_path, *fields); })) {
      return;
    }
    ++changed;
  }
  if (changed > 0) {
    page_dirty_ = true;
    say("전에 처리한 문서 " + std::to_string(changed) + "건의 항목을 다시 읽었습니다.");
  }
}

void Watcher::analyse_one(const AnalysisJob& job) {
  auto started = Clock::now();
  {
    std::lock_guard lock(analysing_mutex_);
    analysing_ = job.filename;
  }
  struct Done {
    Watcher& w;
    ~Done() {
      std::lock_guard lock(w.analysing_mutex_);
      w.analysing_.clear();
    }
  } done{*this};
  AnalysisOutcome r = analyse_processing(s_, job.filename, platform::path_from_utf8(job.converted_path), stop_);
  const std::string& path = job.backup_path;
  switch (r.kind) {
    case AnalysisOutcome::Kind::stopped:
      // It stays "analyzing"; the next start takes it again.
      say(job.filename + ": AI 요약을 중지했습니다. 다음에 시작할 때 다시 요약합니다.");
      return;
    case AnalysisOutcome::Kind::withheld:
    case AnalysisOutcome::Kind::missing:
      say(job.filename + ": AI에 보내지 않았습니다 (" + r.failure + ")");
      if (!job.status_before.empty()) set_status(path, job.status_before == "disabled" ? "disabled" : "ai_failed");
      return;
    case AnalysisOutcome::Kind::analysed:
      if (!with_db_retry([&] {
            store::update_analysis_of_processing(s_.dashboard.DB_PATH, path, "ok", r.summary, r.fields_json);
          })) {
        return;
      }
      break;
    case AnalysisOutcome::Kind::failed:
      if (!with_db_retry([&] {
            store::update_analysis_of_processing(s_.dashboard.DB_PATH, path, "ai_failed", std::nullopt, r.fields_json);
          })) {
        return;
      }
      break;
  }
  page_dirty_ = true;
  const bool ok = r.kind == AnalysisOutcome::Kind::analysed;
  document_line(job.filename, ok ? "ok" : "ai_failed", Clock::now() - started,
                ok ? (job.status_before.empty() ? "" : "이전 문서") : r.failure);
  if (!ok && !job.status_before.empty()) {
    // The AI does not answer: the rest of the backlog waits for another round.
    for (const AnalysisJob& rest : queue_.take_backlog()) {
      if (rest.status_before == "disabled") set_status(rest.backup_path, "disabled");
    }
  }
}

void Watcher::analysis_loop() {
  platform::set_thread_name("papyrn-analysis");
  reread_stored_rows();
  while (auto job = queue_.next(stop_)) {
    analyse_one(*job);
    queue_.finished(job->backup_path);
  }
}

server::WatcherState Watcher::current_state() const {
  server::WatcherState state;
  state.pid = platform::current_process_id();
  state.started_at = started_at_;
  for (const fs::path& dir : s_.watch_dirs) state.folders.push_back(platform::path_to_utf8(dir));
  state.mode = std::string(run_mode_name(s_.mode));
  state.downloads_default = s_.downloads_default;
  state.ai_on = ai_on_;
  state.ai_why = ai_.why;
  state.waiting_new = static_cast<long long>(queue_.new_waiting());
  state.waiting_backlog = static_cast<long long>(queue_.backlog_waiting());
  state.analysing = analysing();
  std::lock_guard lock(arrival_mutex_);
  state.last_arrival = last_arrival_;
  return state;
}

// The state file that tells the dashboard this watcher runs and what it does:
// rewritten at once when what it says changes, and with a new heartbeat every
// HEARTBEAT_INTERVAL. A thread of its own, so that a long read or a locked
// database on either of the others never makes a running watcher look gone.
// The file stays when the watcher ends: its process id then tells that it did.
void Watcher::state_loop() {
  platform::set_thread_name("papyrn-state");
  const fs::path path = server::watcher_state_path(s_.dashboard);
  std::optional<server::WatcherState> written;
  Clock::time_point written_at{};
  bool failing = false;
  auto same = [](const server::WatcherState& a, const server::WatcherState& b) {
    return a.waiting_new == b.waiting_new && a.waiting_backlog == b.waiting_backlog && a.analysing == b.analysing &&
           a.last_arrival == b.last_arrival;
  };
  do {
    server::WatcherState state = current_state();
    const auto now = Clock::now();
    if (written && same(*written, state) && now - written_at < server::HEARTBEAT_INTERVAL) continue;
    state.heartbeat = common::local_iso_timestamp();
    try {
      server::write_watcher_state(path, state);
      written = std::move(state);
      written_at = now;
      failing = false;
    } catch (const std::exception& e) {
      // Said once until a write succeeds again; tried again at the next look.
      if (!failing) say("상태 파일을 쓰지 못했습니다: " + common::make_valid_utf8(e.what()));
      failing = true;
    }
  } while (!pause(STATE_LOOK));
}

std::string folders_text(const std::vector<fs::path>& dirs) {
  std::string text;
  for (const fs::path& dir : dirs) text += (text.empty() ? "" : ", ") + platform::path_to_utf8(dir);
  return text;
}

// The Downloads default that was missing, once it is there: its first look,
// then its events.
void Watcher::look_for_missing_folder() {
  std::error_code ec;
  if (!fs::is_directory(s_.watch_dirs.front(), ec)) return;
  folder_missing_ = false;
  say("다운로드 폴더가 생겼습니다. 공문 폴더를 지켜봅니다: " + folders_text(s_.watch_dirs));
  first_look(s_.watch_dirs.front());
  auto events = std::make_unique<platform::FolderWatch>(s_.watch_dirs);
  std::lock_guard lock(events_mutex_);
  events_ = std::move(events);
}

int Watcher::run() {
  if (s_.downloads_default) {
    // Whatever the user downloads lands there: a folder of that name that
    // papyrn made would only hide where the browser really saves.
    std::error_code ec;
    folder_missing_ = !fs::is_directory(s_.watch_dirs.front(), ec);
  } else {
    for (const fs::path& dir : s_.watch_dirs) {
      std::error_code ec;
      fs::create_directories(dir, ec);
      if (!fs::is_directory(dir, ec)) {
        say("지켜볼 폴더를 만들 수 없습니다: " + platform::path_to_utf8(dir));
        return 1;
      }
    }
  }
  if (s_.mode == RunMode::child) {
    say("대시보드 창의 감시 프로그램으로 시작합니다. 대시보드는 창이 보여 주며, 창을 닫으면 함께 끝납니다.");
  } else {
    start_server(true);
  }
  if (folder_missing_) {
    say("다운로드 폴더가 없습니다: " + platform::path_to_utf8(s_.watch_dirs.front()) +
        ". 폴더를 만들지 않고 기다리다가, 생기면 바로 지켜봅니다. 다른 폴더를 지켜보려면 PAPYRN_WATCH_DIR에 적으세요.");
  } else {
    say("공문 폴더를 지켜봅니다: " + folders_text(s_.watch_dirs));
  }
  if (s_.downloads_default) {
    say("다운로드 폴더에서는 한글(HWP, HWPX)과 PDF 문서만 읽고, 공문이 아닌 문서는 AI로 요약하지 않습니다.");
  }
  if (ai_on_) {
    say("AI 요약: 켜짐 (" + ai_.why + ")");
    if (std::string reach = analysis_tool_reach(s_); !reach.empty()) say(reach);
  } else {
    say("AI 요약: 꺼짐 — " + ai_.why);
  }
  if (s_.mode == RunMode::console) say("이 창을 닫지 않아야 새 공문이 대시보드에 올라옵니다. 종료하려면 Ctrl+C.");
  std::thread analysis_thread([this] { analysis_loop(); });
  std::thread state_thread([this] { state_loop(); });
  struct Ends {
    std::stop_source& stop;
    std::thread& analysis;
    std::thread& state;
    ~Ends() {
      stop.request_stop();
      if (analysis.joinable()) analysis.join();
      if (state.joinable()) state.join();
    }
  } ends{own_stop_, analysis_thread, state_thread};
  if (s_.notify) notices_ = std::make_unique<NoticeThread>(s_, [this](const std::string& line) { say(line); });
  settle();
  if (!folder_missing_) {
    for (const fs::path& dir : s_.watch_dirs) first_look(dir);
  }
  queue_backlog(true);
  write_page(true);

  {
    auto events = std::make_unique<platform::FolderWatch>(s_.watch_dirs);
    std::lock_guard lock(events_mutex_);
    events_ = std::move(events);
  }
  std::stop_callback wake_on_stop(stop_, [this] {
    std::lock_guard lock(events_mutex_);
    events_->wake();
  });
  auto last_scan = Clock::now() - SCAN_INTERVAL;
  while (!stop_.stop_requested()) {
    if (folder_missing_) look_for_missing_folder();
    // Nothing is taken before the folder's first look has set its old files aside.
    if (!folder_missing_) scan();
    last_scan = Clock::now();
    process_ready();
    if (notices_ && candidates_.empty()) notices_->caught_up();
    if (page_dirty_ && (candidates_.empty() || Clock::now() - last_page_ >= PAGE_EVERY)) write_page(false);
    if (stop_.stop_requested()) break;
    if (!server_ && s_.mode != RunMode::child && Clock::now() - last_server_try_ >= SERVER_RETRY) {
      start_server(false);
    }
    if (Clock::now() - last_retry_ >= REANALYSIS_EVERY && queue_.backlog_waiting() == 0) queue_backlog(false);

    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(SCAN_INTERVAL);
    auto now = Clock::now();
    for (const auto& [path, c] : candidates_) {
      auto due = c.stable ? std::max(c.not_before, now) : c.stable_since + STABLE_FOR;
      wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(due - now));
    }
    wait = std::max(wait, std::chrono::duration_cast<std::chrono::milliseconds>(MIN_SCAN_GAP));
    events_->wait(wait);
    auto since = Clock::now() - last_scan;
    if (since < MIN_SCAN_GAP) {
      events_->wait(std::chrono::duration_cast<std::chrono::milliseconds>(MIN_SCAN_GAP - since));
    }
  }
  analysis_thread.join();
  state_thread.join();
  notices_.reset();
  write_page(false);
  if (server_) server_->stop();
  say("papyrn을 마칩니다.");
  return 0;
}

// What a killed watcher left of a kept copy or a converted text it was
// writing (replace_file's "<name>.tmp-<pid>-<n>"); only this watcher writes
// there, and only a file of a process that has ended goes.
void remove_stale_copies(const fs::path& state_dir) {
  auto any_name = [](std::string_view) { return true; };
  platform::remove_stale_replacements(state_dir / "converted", any_name);
  std::error_code ec;
  for (fs::directory_iterator it(state_dir / "originals", ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec) && !platform::is_link(it->path())) {
      platform::remove_stale_replacements(it->path(), any_name);
    }
  }
}

}  // namespace

int run_watcher(const WatcherSettings& settings, std::shared_ptr<const server::ServerConfig> config,
                std::ostream& out, std::stop_token stop) {
  std::unique_ptr<platform::InstanceLock> lock;
  try {
    lock = platform::InstanceLock::try_acquire(settings.state_dir / "papyrn.lock");
  } catch (const std::exception& e) {
    out << "상태 폴더를 쓸 수 없습니다: " << common::printable_text(e.what()) << std::endl;
    return 1;
  }
  if (!lock) {
    if (settings.mode == RunMode::child) {
      out << "다른 papyrn이 이미 이 상태 폴더를 지켜보고 있어, 창의 감시 프로그램은 따로 켜지 않습니다: "
          << common::printable_text(platform::path_to_utf8(settings.state_dir)) << std::endl;
      return EXIT_ANOTHER_WATCHER_RUNS;
    }
    out << "다른 papyrn이 이미 같은 상태 폴더를 쓰고 있습니다: "
        << common::printable_text(platform::path_to_utf8(settings.state_dir))
        << ". 이 papyrn은 끝냅니다." << std::endl;
    return 1;
  }
  remove_stale_copies(settings.state_dir);
  return Watcher(settings, std::move(config), out, std::move(stop)).run();
}

}  // namespace dashboard::watcher
