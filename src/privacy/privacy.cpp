// The personal-data filter. The seven patterns are compiled once, on first use,
// and only read afterwards, so concurrent calls share them without a lock.
#include "privacy/privacy.hpp"

#include <memory>

#include "common/regex.hpp"

namespace dashboard::privacy {
namespace {

using common::Regex;
using common::RegexMatch;

struct CompiledPatterns {
  std::vector<std::unique_ptr<Regex>> block;
  std::vector<std::unique_ptr<Regex>> mask;  // parallel to MASK_PATTERNS
};

const CompiledPatterns& compiled() {
  static const CompiledPatterns patterns = [] {
    CompiledPatterns p;
    for (const BlockPattern& entry : BLOCK_PATTERNS) p.block.push_back(std::make_unique<Regex>(entry.pattern));
    for (const MaskPattern& entry : MASK_PATTERNS) p.mask.push_back(std::make_unique<Regex>(entry.pattern));
    return p;
  }();
  return patterns;
}

// Text that every match of the mask entry holds, so that a text without it can
// skip the entry: the patterns that open with a look-behind and a Unicode class
// are otherwise tried at every character. Parallel to MASK_PATTERNS.
constexpr std::array<std::string_view, MASK_PATTERNS.size()> MASK_REQUIRED_TEXT{"@", "0", "\\", "계좌", "번", "생"};

// A number that passes the check digit is thirteen ASCII digits, the first six
// of them in a row; a text without such a run cannot be withheld.
bool has_six_ascii_digits_in_a_row(std::string_view text) {
  int run = 0;
  for (char c : text) {
    run = (c >= '0' && c <= '9') ? run + 1 : 0;
    if (run == 6) return true;
  }
  return false;
}

// The label of the first block entry with a match that passes the check digit.
std::optional<std::string_view> withholding_label(std::string_view text) {
  if (!has_six_ascii_digits_in_a_row(text)) return std::nullopt;
  const CompiledPatterns& p = compiled();
  for (std::size_t i = 0; i < BLOCK_PATTERNS.size(); ++i) {
    RegexMatch m;
    std::size_t start = 0;
    // The pattern cannot match empty text, so every step moves forward.
    while (p.block[i]->search(text, m, start)) {
      if (rrn_checksum_valid(m.group())) return BLOCK_PATTERNS[i].label;
      start = m.end();
    }
  }
  return std::nullopt;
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
  if (auto label = withholding_label(text)) {
    result.reasons.emplace_back(*label);
    return result;
  }
  const CompiledPatterns& p = compiled();
  std::string masked(text);
  for (std::size_t i = 0; i < MASK_PATTERNS.size(); ++i) {
    if (masked.find(MASK_REQUIRED_TEXT[i]) == std::string::npos) continue;
    bool replaced = false;
    std::string next = p.mask[i]->replace_all(masked, [&](const RegexMatch&) {
      replaced = true;
      return std::string(MASK_PATTERNS[i].replacement);
    });
    if (replaced) {
      masked = std::move(next);
      result.reasons.emplace_back(MASK_PATTERNS[i].label);
    }
  }
  // A mask can free a number from the digit that kept it from matching: the
  // birthdate's day takes at most two digits, so in "생일 2010.3.15" followed by
  // thirteen more the last thirteen stand alone once the date is masked. The
  // masked text must hold no number that the input would be withheld for.
  if (!result.reasons.empty()) {
    if (auto label = withholding_label(masked)) {
      result.reasons.assign(1, std::string(*label));
      return result;
    }
  }
  result.text = std::move(masked);
  return result;
}

}  // namespace dashboard::privacy
