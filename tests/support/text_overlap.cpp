// The bigram overlap of two texts, through ICU's character properties.
#include "support/text_overlap.hpp"

#include <unicode/uchar.h>

#include <map>
#include <string>

#include "common/utf8.hpp"

namespace dashboard::testing {
namespace {

// Letters and digits are joined in order and counted as overlapping pairs: "ab, abc" becomes
// "ababc", with ab twice, ba and bc once. bigram_dice then compares two such counts.
std::map<std::u32string, long> bigrams(std::string_view text) {
  std::u32string kept;
  for (char32_t cp : common::to_u32(text)) {
    if (u_isalnum(static_cast<UChar32>(cp))) kept += cp;
  }
  std::map<std::u32string, long> counts;
  // Written as i + 1 because size() - 1 would wrap round for an empty text.
  for (std::size_t i = 0; i + 1 < kept.size(); ++i) ++counts[kept.substr(i, 2)];
  return counts;
}

}  // namespace

double bigram_dice(std::string_view a, std::string_view b) {
  std::map<std::u32string, long> x = bigrams(a), y = bigrams(b);
  long total = 0, shared = 0;
  for (const auto& [gram, n] : x) total += n;
  for (const auto& [gram, n] : y) {
    total += n;
    auto it = x.find(gram);
    // "abab" (ab 2, ba 1) against "ab" shares 1 of 4 in total: 2·1/4 = 0.5.
    if (it != x.end()) shared += std::min(n, it->second);
  }
  return total == 0 ? 1.0 : 2.0 * static_cast<double>(shared) / static_cast<double>(total);
}

}  // namespace dashboard::testing
