// The personal-data filter. The patterns run on the normalised view of the text
// and what they find is replaced in the text itself; after every entry that
// replaced, the next one reads the view of the text as it now stands. The
// patterns are compiled once, on first use, and only read afterwards, so
// concurrent calls share them without a lock.
#include "privacy/privacy.hpp"

#include <algorithm>
#include <memory>

#include "common/regex.hpp"
#include "privacy/normalized_view.hpp"
#include "privacy/resident_number.hpp"

namespace dashboard::privacy {
namespace {

using common::Regex;
using common::RegexMatch;

struct CompiledPatterns {
  std::vector<std::unique_ptr<Regex>> mask;  // parallel to MASK_PATTERNS
};

const CompiledPatterns& compiled() {
  static const CompiledPatterns patterns = [] {
    CompiledPatterns p;
    for (const MaskPattern& entry : MASK_PATTERNS) p.mask.push_back(std::make_unique<Regex>(entry.pattern));
    return p;
  }();
  return patterns;
}

constexpr std::size_t RRN = 0;

// The block entry and the resident-number mask read the same shape, so one pass
// over a view serves both.
static_assert(BLOCK_PATTERNS.size() == 1 && BLOCK_PATTERNS[0].pattern == MASK_PATTERNS[RRN].pattern);

// A number of the resident-number shape is six ASCII digits in a row in the
// view; a view without such a run holds none.
bool has_six_ascii_digits_in_a_row(std::string_view text) {
  int run = 0;
  for (char c : text) {
    run = (c >= '0' && c <= '9') ? run + 1 : 0;
    if (run == 6) return true;
  }
  return false;
}

// Text of which every match of the mask entry holds one, so that a view
// without any of them can skip the entry: the patterns that open with a
// look-behind and a Unicode class are otherwise tried at every character.
// Parallel to MASK_PATTERNS; the resident-number entry has its digit run.
struct RequiredText {
  std::string_view one;
  std::string_view other;
};
constexpr std::array<RequiredText, MASK_PATTERNS.size()> MASK_REQUIRED_TEXT{{
    {}, {"@", {}}, {"0", "+"}, {"\\", {}}, {"계좌", {}}, {"번", {}}, {"생", {}}, {"생", {}},
}};

bool may_match(std::size_t entry, std::string_view view) {
  if (entry == RRN) return has_six_ascii_digits_in_a_row(view);
  const RequiredText& required = MASK_REQUIRED_TEXT[entry];
  return view.find(required.one) != std::string_view::npos ||
         (!required.other.empty() && view.find(required.other) != std::string_view::npos);
}

enum class Outcome { unchanged, replaced, withheld };

FilterResult withheld() { return {std::nullopt, {std::string(BLOCK_PATTERNS[0].label)}}; }

// One pass of a mask entry: the original span of each match in the view that
// the entry takes is replaced. In the resident-number pass a match that
// withholds (withholds_as_resident_number) ends it. Two matches that map into the same
// original character (one whose view is several characters) become one
// replacement. When the pass replaced, `view` becomes the view of the new text;
// otherwise both are left alone.
Outcome apply(std::size_t entry, std::string& text, NormalizedView& view) {
  if (!may_match(entry, view.text)) return Outcome::unchanged;
  const Regex& pattern = *compiled().mask[entry];
  const std::string_view replacement = MASK_PATTERNS[entry].replacement;
  std::string out;
  std::size_t copied = 0;
  bool replaced = false;
  RegexMatch m;
  // No pattern matches empty text, so every step moves forward.
  for (std::size_t start = 0; pattern.search(view.text, m, start); start = m.end()) {
    if (entry == RRN) {
      if (withholds_as_resident_number(m)) return Outcome::withheld;
      if (!masks_as_resident_number(view.text, m)) continue;
    }
    const auto [begin, end] = original_span(view, m.begin(), m.end());
    if (replaced && begin < copied) {
      copied = std::max(copied, end);
      continue;
    }
    out.append(text, copied, begin - copied);
    out += replacement;
    copied = end;
    replaced = true;
  }
  if (!replaced) return Outcome::unchanged;
  out.append(text, copied, std::string::npos);
  text = std::move(out);
  // The replacements are ASCII, which reads as itself: a text that was its own
  // view still is.
  if (view.changed.empty()) {
    view.text = text;
  } else {
    view = normalized_view(text);
  }
  return Outcome::replaced;
}

}  // namespace

bool rrn_checksum_valid(std::string_view match) {
  std::array<int, 13> digits{};
  std::size_t count = 0;
  for (char c : match) {
    if (c < '0' || c > '9') continue;
    if (count == digits.size()) return false;
    digits[count++] = c - '0';
  }
  if (count != digits.size()) return false;
  int sum = 0;
  for (std::size_t i = 0; i < RRN_WEIGHTS.size(); ++i) sum += digits[i] * RRN_WEIGHTS[i];
  int check = (11 - sum % 11) % 10;
  return check == digits[12];
}

FilterResult sanitize_for_ai(std::string_view text) {
  FilterResult result;
  NormalizedView view = normalized_view(text);
  std::string masked(text);
  for (std::size_t i = 0; i < MASK_PATTERNS.size(); ++i) {
    switch (apply(i, masked, view)) {
      case Outcome::withheld: return withheld();
      case Outcome::replaced: result.reasons.emplace_back(MASK_PATTERNS[i].label); break;
      case Outcome::unchanged: break;
    }
  }
  // A mask can free a number from the digit that kept it from matching: the
  // birthdate's day takes at most two digits, so in "생일 2010.3.15" followed by
  // thirteen more the last thirteen stand alone once the date is masked. The
  // masked text holds no number that the input would be withheld for, and no
  // number that the resident-number mask takes.
  if (!result.reasons.empty()) {
    switch (apply(RRN, masked, view)) {
      case Outcome::withheld: return withheld();
      case Outcome::replaced:
        if (result.reasons.front() != MASK_PATTERNS[RRN].label) {
          result.reasons.insert(result.reasons.begin(), std::string(MASK_PATTERNS[RRN].label));
        }
        break;
      case Outcome::unchanged: break;
    }
  }
  result.text = std::move(masked);
  return result;
}

}  // namespace dashboard::privacy
