// How close an extracted text is to a reference text: the multiset Dice
// coefficient of their character bigrams, taken over letters and digits alone
// after white space is collapsed, so that line breaks, spacing and punctuation
// that two extractors place differently do not count, while every letter out
// of place or missing does.
#pragma once

#include <string_view>

namespace dashboard::testing {

// 2·|A∩B| / (|A| + |B|) over the bigram multisets A and B; 1 when both texts
// have no bigram at all.
double bigram_dice(std::string_view a, std::string_view b);

}  // namespace dashboard::testing
