// The personal-data filter every text passes before it reaches an AI: a text
// holding a resident registration number with a right check digit is withheld
// whole; otherwise eight kinds of identifiers are masked, in table order. Both
// steps read the text through its normalised view and change the original's
// spans. Pure and safe on any number of threads; the document watcher links
// this module alone.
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

// Six digits, a separator, a digit from 1 to 8 and six digits, with no digit
// on either side, in the normalised view, where every decimal digit is ASCII
// (so [0-9] is any digit, and the engine can skip ahead to one). The separator
// is white space with at most one line break in all, and at most one hyphen,
// dot or dash look-alike of OCR (ㅡ, 一, ─, ~) in it; the look-alikes count only
// here, since ranges and Hangul text hold them everywhere else. Groups: first
// half, separator, second half.
inline constexpr std::string_view RESIDENT_NUMBER_SHAPE =
    R"((?<![0-9])([0-9]{6})(\h*(?:\R\h*)?(?:[-.ㅡ一─~]\h*)?|\h*[-.ㅡ一─~]\h*\R\h*)([1-8][0-9]{6})(?![0-9]))";

inline constexpr std::array<BlockPattern, 1> BLOCK_PATTERNS{{
    {"resident_id", RESIDENT_NUMBER_SHAPE},
}};

inline constexpr std::array<int, 12> RRN_WEIGHTS{2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5};

// "rrn" masks only the matches that masks_as_resident_number accepts. "email"
// allows blanks around "@" and the domain .한국; "phone" takes an area code in
// parentheses ("(02) 123-4567", "02)123-4567") and +82 with or without the
// trunk 0; "birth" is a date followed by 생 or 출생, with a digit written as
// [0-9] for the same reason as in the shape.
inline constexpr std::array<MaskPattern, 8> MASK_PATTERNS{{
    {"rrn", RESIDENT_NUMBER_SHAPE, "[RRN_MASKED]"},
    {"email", R"((?<![\w.+-])[\w.+-]+\h*@\h*[\w.-]+\.(?:[A-Za-z]{2,}|한국)(?![\w.-]))", "[EMAIL_MASKED]"},
    {"phone",
     R"((?<!\d)(?:(?:01[016789]|0\d{1,2})[- .]?|(?:\(\h*)?0\d{1,2}\h*\)\h*|\+\h*82[- .]?(?:\(\h*0\h*\)\h*|0)?(?:1[016789]|[2-9]\d?)[- .]?)\d{3,4}[- .]?\d{4}(?!\d))",
     "[PHONE_MASKED]"},
    {"path", R"((?i)(?:[A-Z]:\\|\\\\)[^\r\n]+)", "[PATH_MASKED]"},
    {"account", R"((?:계좌(?:번호)?\s*[:：]?\s*)(?:\d[- ]?){7,19}\d(?!\d))", "[ACCOUNT_MASKED]"},
    {"student_id", R"((?:학번|학생번호)\s*[:：]?\s*\d{2,12}(?!\d))", "[STUDENT_ID_MASKED]"},
    {"birthdate", R"((?:생년월일|생일)(?:은|는|이|가)?\s*[:：]?\s*\d{2,4}\s*[.\-/년]\s*\d{1,2}\s*[.\-/월]\s*\d{1,2}\s*일?)",
     "[BIRTHDATE_MASKED]"},
    {"birth",
     R"((?<![0-9])(?:[0-9]{4}|[0-9]{2})\h*(?:년\h*[0-9]{1,2}\h*월\h*[0-9]{1,2}\h*일|[./-]\h*[0-9]{1,2}\h*[./-]\h*[0-9]{1,2}\.?)(?:생|\h*출생))",
     "[BIRTH_MASKED]"},
}};

}  // namespace dashboard::privacy
