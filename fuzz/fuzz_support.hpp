// What every fuzz target shares: the input as text, a failure that stops the
// fuzzer with the reason, a scratch directory made once per process, and the
// two checks on markup: a canary that must never come out unescaped, and a
// scan that finds any raw "<" left once the markup's own tags are removed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/regex.hpp"
#include "common/utf8.hpp"

namespace dashboard::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Reports a broken invariant and aborts, so libFuzzer saves the input.
[[noreturn]] inline void fail(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "\n*** invariant broken: %s\n", what);
  if (!detail.empty()) {
    std::fprintf(stderr, "--- detail (%zu bytes, first 2000 shown):\n%.*s\n", detail.size(),
                 static_cast<int>(std::min<std::size_t>(detail.size(), 2000)), detail.data());
  }
  std::abort();
}

inline void check(bool ok, const char* what, std::string_view detail = {}) {
  if (!ok) fail(what, detail);
}

// A directory below the system temporary directory, made on first use and
// removed when the process exits normally.
class ScratchDir {
 public:
  static const std::filesystem::path& path() {
    static ScratchDir dir;
    return dir.path_;
  }

 private:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "papyrn-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) fail("cannot make the scratch directory");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::filesystem::path path_;
};

// Text that a fuzz target puts into values it hands to a renderer. Escaped it
// reads "&lt;&amp;&quot;&#x27;&gt;"; markup the renderer writes itself never
// holds "<&", so finding that pair means a value went in unescaped.
inline constexpr std::string_view CANARY = "<&\"'>";
inline constexpr std::string_view RAW_CANARY_MARK = "<&";

// `text` with the canary put in before the character at or after byte `at`
// (a character boundary, so valid UTF-8 stays valid).
inline std::string with_canary(std::string_view text, std::size_t at) {
  at = std::min(at, text.size());
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  std::string out(text.substr(0, at));
  out += CANARY;
  out += text.substr(at);
  return out;
}

inline void check_no_raw_canary(std::string_view html, const char* where) {
  check(html.find(RAW_CANARY_MARK) == std::string_view::npos, where, html);
}

// True iff every "&" in `text` starts one of the five references that HTML
// escaping writes.
inline bool only_escape_references(std::string_view text) {
  static constexpr std::string_view REFERENCES[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&#x27;"};
  for (std::size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1)) {
    bool known = false;
    for (std::string_view r : REFERENCES) known = known || text.substr(at, r.size()) == r;
    if (!known) return false;
  }
  return true;
}

// Removes every match of `tags` from `html`; what is left must be escaped text:
// no < > " ', and "&" only in escape references.
inline void check_escaped_outside_tags(std::string_view html, const common::Regex& tags, const char* where) {
  std::string text = tags.replace_all(html, std::string_view());
  check(text.find_first_of("<>\"'") == std::string::npos, where, html);
  check(only_escape_references(text), where, html);
}

}  // namespace dashboard::fuzz
