// The personal-data filter every text passes before it reaches an AI: a text
// holding a resident registration number with a right check digit is withheld
// whole; otherwise six kinds of identifiers are masked, in table order. Pure and
// safe on any number of threads; the document watcher links this module alone.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dashboard::privacy {

struct FilterResult {
  // The masked text (the input itself when nothing matched); nothing when the
  // text is withheld.
  std::optional<std::string> text;
  // Withheld: {"resident_id"}. Passed: the labels of the mask entries that
  // replaced at least once, in table order.
  std::vector<std::string> reasons;
};

// Any bytes are accepted: invalid UTF-8 is never part of a match and is
// returned unchanged in a passed text.
FilterResult sanitize_for_ai(std::string_view text);

// True iff the ASCII digits of `match` are exactly thirteen and the last one is
// the resident registration number's check digit of the first twelve.
bool rrn_checksum_valid(std::string_view match);

struct BlockPattern {
  std::string_view label;
  std::string_view pattern;
};

struct MaskPattern {
  std::string_view label;
  std::string_view pattern;
  std::string_view replacement;  // literal text, "[" + upper-case label + "_MASKED]"
};

inline constexpr std::array<BlockPattern, 1> BLOCK_PATTERNS{{
    {"resident_id", R"((?<!\d)\d{6}[- ]?[1-8]\d{6}(?!\d))"},
}};

inline constexpr std::array<int, 12> RRN_WEIGHTS{2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5};

inline constexpr std::array<MaskPattern, 6> MASK_PATTERNS{{
    {"email", R"((?<![\w.+-])[\w.+-]+@[\w.-]+\.[A-Za-z]{2,}(?![\w.-]))", "[EMAIL_MASKED]"},
    {"phone", R"((?<!\d)(?:01[016789]|0\d{1,2})[- .]?\d{3,4}[- .]?\d{4}(?!\d))", "[PHONE_MASKED]"},
    {"path", R"((?i)(?:[A-Z]:\\|\\\\)[^\r\n]+)", "[PATH_MASKED]"},
    {"account", R"((?:계좌(?:번호)?\s*[:：]?\s*)(?:\d[- ]?){7,19}\d(?!\d))", "[ACCOUNT_MASKED]"},
    {"student_id", R"((?:학번|학생번호)\s*[:：]?\s*\d{2,12}(?!\d))", "[STUDENT_ID_MASKED]"},
    {"birthdate", R"((?:생년월일|생일)(?:은|는|이|가)?\s*[:：]?\s*\d{2,4}\s*[.\-/년]\s*\d{1,2}\s*[.\-/월]\s*\d{1,2}\s*일?)",
     "[BIRTHDATE_MASKED]"},
}};

}  // namespace dashboard::privacy
