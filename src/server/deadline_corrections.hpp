// The reply of POST "/card-deadlines": the user's own deadlines for a card,
// which the page's dialog sends, checked and stored in the corrections file,
// or removed again ("원래대로"). What the user typed is checked here, so that a
// refusal can say in Korean what to change; nothing is stored then.
#pragma once

#include <cstddef>
#include <string>

#include "common/json_text.hpp"
#include "common/settings.hpp"

namespace dashboard::server {

inline constexpr std::size_t MAX_CORRECTED_DEADLINES = 20;
inline constexpr std::size_t MAX_DEADLINE_LABEL_CHARS = 100;
inline constexpr std::size_t MAX_DEADLINE_DATE_CHARS = 100;

// {doc_key, deadlines: [{label, date}, ...]} replaces the card's deadlines (an
// empty list, or rows left blank, says it has none); {doc_key, reset: true}
// removes the correction. Replies {"ok": true}, {"ok": false} without a key,
// or {"ok": false, "error": reason}. Throws what the annotation file throws.
std::string card_deadlines_reply(const common::Settings& settings, const common::Json& payload);

}  // namespace dashboard::server
