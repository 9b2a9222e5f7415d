// Regular expressions through PCRE2, compiled once and shared by all threads.
// Patterns run in UTF and Unicode-property mode (\d \w \s are Unicode) and match
// safely on invalid UTF-8: bad bytes are simply never part of a match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dashboard::common {

struct RegexMatch {
  std::string_view subject;
  // Byte offsets of each group, group 0 being the whole match; an unset group
  // has begin == npos.
  std::vector<std::pair<std::size_t, std::size_t>> groups;

  bool has(std::size_t n) const { return n < groups.size() && groups[n].first != std::string_view::npos; }
  // The text of group n, empty when it did not take part.
  std::string_view group(std::size_t n = 0) const;
  std::size_t begin(std::size_t n = 0) const { return groups[n].first; }
  std::size_t end(std::size_t n = 0) const { return groups[n].second; }
};

class Regex {
 public:
  // Compiles the pattern; `flags` are extra PCRE2 compile options such as
  // PCRE2_CASELESS or PCRE2_MULTILINE. Throws std::runtime_error on a bad pattern.
  explicit Regex(std::string_view pattern, std::uint32_t flags = 0);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // The first match starting at or after byte `start`.
  bool search(std::string_view subject, RegexMatch& m, std::size_t start = 0) const;
  bool search(std::string_view subject) const;
  // A match that starts at byte 0 (like Python's re.match).
  bool match_start(std::string_view subject, RegexMatch& m) const;
  // A match of the whole subject (like Python's re.fullmatch).
  bool full_match(std::string_view subject, RegexMatch* m = nullptr) const;
  // Every non-overlapping match, left to right, empty matches included.
  std::vector<RegexMatch> find_all(std::string_view subject) const;
  // Replaces every match by the text that `f` returns for it.
  std::string replace_all(std::string_view subject, const std::function<std::string(const RegexMatch&)>& f) const;
  // Replaces every match by a template in which \1 .. \9 stand for the groups.
  std::string replace_all(std::string_view subject, std::string_view replacement) const;
  std::uint32_t group_count() const { return groups_; }

 private:
  bool run(std::string_view subject, std::size_t start, std::uint32_t options, RegexMatch& m) const;
  void* code_ = nullptr;  // pcre2_code_8*, immutable after construction
  std::uint32_t groups_ = 0;
};

}  // namespace dashboard::common
