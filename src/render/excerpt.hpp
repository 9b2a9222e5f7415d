// The opening of a document's 본문, for a card that has no summary to show: the
// lines after its 제목 (the 두문 above it names sender and addressee, which the
// fields already give), cut at a character boundary.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dashboard::render {

// About this many characters of text make the excerpt.
inline constexpr std::size_t EXCERPT_CHARS = 300;

// The non-empty lines after the 제목 line (and its value, when the label stands
// on a line of its own) among the first lines; from the first line when no 제목
// is found there. Each line trimmed, joined by line feeds, at most EXCERPT_CHARS
// code points, with "…" where the text was cut. Empty when nothing remains.
// Bad bytes never stop it; they stay for the caller's escaping to replace.
std::string body_excerpt(std::string_view detail);

}  // namespace dashboard::render
