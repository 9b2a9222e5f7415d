// PCRE2 wrapper. A compiled pattern is immutable and shared; each match uses
// its own match data, so concurrent matching on one pattern is safe.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "common/regex.hpp"

#include <pcre2.h>

#include <stdexcept>

namespace dashboard::common {
namespace {

// Owns one match's PCRE2 result block and frees it on every way out of run, exceptions included.
// Sizing it from the pattern gives it a slot for each group, and copying is deleted because two
// owners would free the same block twice.
struct MatchData {
  explicit MatchData(const pcre2_code* code) : data(pcre2_match_data_create_from_pattern(code, nullptr)) {
    if (data == nullptr) throw std::bad_alloc();
  }
  ~MatchData() { pcre2_match_data_free(data); }
  MatchData(const MatchData&) = delete;
  MatchData& operator=(const MatchData&) = delete;
  pcre2_match_data* data;
};

// Steps over the continuation bytes (80 to BF) after byte i, so the next search starts at a
// character: for C3 A9 at 0 it gives 2. At the end of the text it gives size + 1, which ends the
// loop in find_all.
std::size_t next_char_end(std::string_view s, std::size_t i) {
  if (i >= s.size()) return i + 1;
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

}  // namespace

// The result is a view into the subject, so it is valid only while the subject's bytes are.
std::string_view RegexMatch::group(std::size_t n) const {
  if (!has(n)) return {};
  return subject.substr(groups[n].first, groups[n].second - groups[n].first);
}

Regex::Regex(std::string_view pattern, std::uint32_t flags) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | flags, &error, &offset, nullptr);
  if (code == nullptr) {
    PCRE2_UCHAR buffer[256];
    pcre2_get_error_message(error, buffer, sizeof buffer);
    throw std::runtime_error("bad regular expression at " + std::to_string(offset) + ": " +
                             reinterpret_cast<const char*>(buffer));
  }
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // falls back to the interpreter when JIT is unavailable
  // The count leaves out group 0, hence the groups_ + 1 slots in run.
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups_);
  code_ = code;
}

Regex::~Regex() { pcre2_code_free(static_cast<pcre2_code*>(code_)); }

bool Regex::run(std::string_view subject, std::size_t start, std::uint32_t options, RegexMatch& m) const {
  auto* code = static_cast<const pcre2_code*>(code_);
  MatchData md(code);
  int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start, options, md.data,
                       nullptr);
  // No match leaves `m` as it was; other errors, such as an exceeded match limit, throw.
  if (rc < 0) {
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    throw std::runtime_error("regular expression match failed (" + std::to_string(rc) + ")");
  }
  PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.data);
  m.subject = subject;
  m.groups.assign(groups_ + 1, {std::string_view::npos, std::string_view::npos});
  // rc is one more than the highest group that was set, so later groups keep npos: (a)|(b) on "a"
  // gives rc 2 and leaves group 2 unset.
  for (std::uint32_t g = 0; g <= groups_ && g < static_cast<std::uint32_t>(rc); ++g) {
    if (ov[2 * g] != PCRE2_UNSET) m.groups[g] = {ov[2 * g], ov[2 * g + 1]};
  }
  return true;
}

bool Regex::search(std::string_view subject, RegexMatch& m, std::size_t start) const {
  // PCRE2 reports a start beyond the end as an error, which run would throw; a start equal to the
  // size can still match empty.
  if (start > subject.size()) return false;
  return run(subject, start, 0, m);
}

bool Regex::search(std::string_view subject) const {
  RegexMatch m;
  return search(subject, m);
}

bool Regex::match_start(std::string_view subject, RegexMatch& m) const { return run(subject, 0, PCRE2_ANCHORED, m); }

// The end anchor takes part in backtracking, so a|ab matches all of "ab" instead of failing after
// "a".
bool Regex::full_match(std::string_view subject, RegexMatch* m) const {
  RegexMatch local;
  return run(subject, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED, m ? *m : local);
}

// For a* on "baa" this gives 0-0, 1-3 and 3-3.
std::vector<RegexMatch> Regex::find_all(std::string_view subject) const {
  std::vector<RegexMatch> out;
  std::size_t pos = 0;
  bool after_empty = false;
  while (pos <= subject.size()) {
    RegexMatch m;
    // After an empty match, first try a non-empty match at the same place,
    // then move on by one character (the usual rule of global matching).
    if (after_empty) {
      if (run(subject, pos, PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED, m)) {
        after_empty = false;
      } else {
        pos = next_char_end(subject, pos);
        after_empty = false;
        continue;
      }
    } else if (!run(subject, pos, 0, m)) {
      break;
    }
    // Both offsets are read before `m` is moved from.
    pos = m.end();
    after_empty = m.begin() == m.end();
    out.push_back(std::move(m));
  }
  return out;
}

// All matches are found before `f` is first called, and its results are not searched again.
std::string Regex::replace_all(std::string_view subject,
                               const std::function<std::string(const RegexMatch&)>& f) const {
  std::string out;
  std::size_t last = 0;
  for (const RegexMatch& m : find_all(subject)) {
    out.append(subject.substr(last, m.begin() - last));
    out += f(m);
    last = m.end();
  }
  out.append(subject.substr(last));
  return out;
}

std::string Regex::replace_all(std::string_view subject, std::string_view replacement) const {
  return replace_all(subject, [&](const RegexMatch& m) {
    std::string r;
    for (std::size_t i = 0; i < replacement.size(); ++i) {
      // Only one digit is read, so \10 is group 1 followed by "0". An unset group adds nothing; \0
      // and other backslashes are copied as they stand.
      if (replacement[i] == '\\' && i + 1 < replacement.size() && replacement[i + 1] >= '1' &&
          replacement[i + 1] <= '9') {
        r += m.group(static_cast<std::size_t>(replacement[i + 1] - '0'));
        ++i;
      } else {
        r += replacement[i];
      }
    }
    return r;
  });
}

}  // namespace dashboard::common
