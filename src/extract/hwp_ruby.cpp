// Ruby text in HWP: the paragraphs still open, by level, with the marks of
// their text; the 덧말 header's two strings (a length, then that many UTF-16
// units, each) read from the front of its data; and the text put in place in
// two passes over the section's text, one that drops the marks left without
// text and one from the back that widens each kept mark into its text, so
// that no byte moves more than twice and nothing but the text grows.
#include "extract/hwp_ruby.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/utf8_codec.hpp"
#include "extract/format.hpp"
#include "extract/hwp_records.hpp"

namespace dashboard::extract {
namespace {

constexpr std::uint32_t make_ctrl_id(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(b) << 16 |
         static_cast<std::uint32_t>(c) << 8 | static_cast<std::uint32_t>(d);
}
constexpr std::uint32_t CTRL_RUBY = make_ctrl_id('t', 'd', 'u', 't');     // 덧말
constexpr std::uint32_t CTRL_OVERLAP = make_ctrl_id('t', 'c', 'p', 's');  // 글자 겹침

// The id and both strings at their longest; what follows them (position,
// size, style, alignment) is not wanted.
constexpr std::size_t RUBY_DATA_MAX = 4 + 2 * (2 + 2 * 0xFFFF);

std::uint32_t u32(std::string_view b) {
  auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[k])); };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

std::uint16_t u16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

bool is_code_23(std::uint32_t id) { return id == CTRL_RUBY || id == CTRL_OVERLAP; }

// The string at `at`, a length and that many UTF-16 units, appended to `out`
// as UTF-8 without control characters, `at` moved past it; false when the
// data ends first.
bool take_string(std::string_view data, std::size_t& at, std::string& out, Hold& hold) {
  if (data.size() - at < 2) return false;
  const std::size_t units = u16(data, at);
  at += 2;
  if ((data.size() - at) / 2 < units) return false;
  reserve_held(out, out.size() + 3 * units, hold);
  for (std::size_t i = 0; i < units; ++i) {
    char32_t c = u16(data, at + 2 * i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
      char32_t low = u16(data, at + 2 * (i + 1));
      if (low >= 0xDC00 && low <= 0xDFFF) {
        common::detail::append_utf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    if (c < 32) continue;
    common::detail::append_utf8(out, c >= 0xD800 && c <= 0xDFFF ? common::detail::REPLACEMENT : c);
  }
  at += 2 * units;
  return true;
}

}  // namespace

HwpRubyTexts::HwpRubyTexts(Budget& budget) : budget_(budget), texts_hold_(budget), placed_hold_(budget) {}

HwpRubyTexts::Open* HwpRubyTexts::owner(std::uint16_t level) {
  while (!open_.empty() && open_.back().level >= level) open_.pop_back();
  if (level == 0 || open_.empty() || open_.back().level != level - 1) return nullptr;
  return &open_.back();
}

void HwpRubyTexts::paragraph(std::uint16_t level) {
  while (!open_.empty() && open_.back().level >= level) open_.pop_back();
  open_.push_back({level, marks_, 0, 0});
}

void HwpRubyTexts::text(std::uint16_t level, std::size_t marks) {
  if (marks == 0) return;
  // Marks of no open paragraph, or apart from its others, get no header and
  // so no text.
  if (Open* p = owner(level)) {
    if (p->count == 0) p->first = marks_;
    if (p->first + p->count == marks_) p->count += marks;
  }
  marks_ += marks;
}

void HwpRubyTexts::control(std::uint16_t level, RecordStream& records) {
  Hold data_hold(budget_);
  std::string data;
  for (std::string_view piece = records.data_piece(); !piece.empty(); piece = records.data_piece()) {
    // Most headers are of other controls: their id, at the front of the
    // first piece, is all that is read of them.
    if (data.empty() && piece.size() >= 4 && !is_code_23(u32(piece))) return;
    std::size_t take = std::min(piece.size(), RUBY_DATA_MAX - data.size());
    reserve_held(data, data.size() + take, data_hold);
    data.append(piece.substr(0, take));
    if (data.size() == RUBY_DATA_MAX) break;
  }
  if (data.size() < 4 || !is_code_23(u32(data))) return;
  Open* p = owner(level);
  if (p == nullptr || p->matched == p->count) return;
  const std::size_t mark = p->first + p->matched++;
  if (u32(data) != CTRL_RUBY) return;
  // A header cut short leaves its mark without text, as if it had none.
  Hold base_hold(budget_), note_hold(budget_);
  std::string base, note;
  std::size_t at = 4;
  if (!take_string(data, at, base, base_hold) || !take_string(data, at, note, note_hold)) return;
  keep(mark, base, note);
}

void HwpRubyTexts::keep(std::size_t mark, std::string_view base, std::string_view note) {
  const std::size_t at = texts_.size();
  append_ruby(texts_, texts_hold_, budget_, base, note);
  if (texts_.size() == at) return;
  if (placed_.size() == placed_.capacity()) {
    const std::size_t capacity = std::max<std::size_t>(16, 2 * placed_.capacity());
    placed_hold_.set(capacity * sizeof(Placed));
    placed_.reserve(capacity);
  }
  placed_.push_back({mark, at, texts_.size() - at});
}

void HwpRubyTexts::place(std::string& text, std::size_t from, Hold& hold) {
  std::size_t write = marks_ == 0 ? std::string::npos : text.find(RUBY_MARK, from);
  if (write != std::string::npos) {
    std::sort(placed_.begin(), placed_.end(), [](const Placed& a, const Placed& b) { return a.mark < b.mark; });
    // Front to back: the marks without text go, and placed_ keeps the texts
    // of the marks that stay, in their order.
    std::size_t read = write, mark = 0, kept = 0, grow = 0;
    auto next = placed_.begin();
    while (read < text.size()) {
      while (next != placed_.end() && next->mark < mark) ++next;
      if (next != placed_.end() && next->mark == mark) {
        text[write++] = RUBY_MARK;
        grow += next->size - 1;
        placed_[kept++] = *next;
      }
      ++mark;
      ++read;
      std::size_t end = std::min(text.find(RUBY_MARK, read), text.size());
      std::memmove(text.data() + write, text.data() + read, end - read);
      write += end - read;
      read = end;
    }
    text.resize(write);
    // Back to front: each text ends where the text after its mark begins,
    // which has moved as far as the texts after it have grown.
    read = text.size();
    reserve_held(text, read + grow, hold);
    text.resize(read + grow);
    write = text.size();
    for (std::size_t i = kept; i-- > 0;) {
      const std::size_t at = text.rfind(RUBY_MARK, read - 1);
      const std::size_t tail = read - (at + 1);
      write -= tail;
      std::memmove(text.data() + write, text.data() + at + 1, tail);
      write -= placed_[i].size;
      std::memcpy(text.data() + write, texts_.data() + placed_[i].at, placed_[i].size);
      read = at;
    }
  }
  open_.clear();
  marks_ = 0;
  free_held(texts_, texts_hold_);
  placed_ = {};
  placed_hold_.set(0);
}

}  // namespace dashboard::extract
