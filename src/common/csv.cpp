// CSV reading and writing by hand, so that every quirk of a hand-edited file has
// one defined reading: the reader is a small state machine that accepts any
// input, and the writer produces text that the reader gives back unchanged.
#include "common/csv.hpp"

namespace dashboard::common {
namespace {

bool needs_quotes(std::string_view field) {
  return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

}  // namespace

std::vector<CsvRow> parse_csv(std::string_view text) {
  if (text.substr(0, UTF8_BOM.size()) == UTF8_BOM) text.remove_prefix(UTF8_BOM.size());

  enum class State { row_start, field_start, unquoted, quoted, quote_in_quoted };
  std::vector<CsvRow> rows;
  CsvRow row;
  std::string field;
  State state = State::row_start;

  auto end_field = [&] {
    row.push_back(std::move(field));
    field.clear();
  };
  auto end_row = [&] {
    end_field();
    rows.push_back(std::move(row));
    row.clear();
  };

  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool line_end = c == '\r' || c == '\n';
    // CR LF is one line end; the LF of the pair is consumed with the CR.
    auto skip_lf_after_cr = [&] {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    };
    // Outside quotes a comma ends the field and a line end the row; true when
    // `c` was one of them.
    auto end_at_separator = [&] {
      if (c == ',') {
        end_field();
        state = State::field_start;
        return true;
      }
      if (line_end) {
        skip_lf_after_cr();
        end_row();
        state = State::row_start;
        return true;
      }
      return false;
    };
    switch (state) {
      case State::row_start:
        if (line_end) {
          skip_lf_after_cr();  // a wholly empty line
          break;
        }
        [[fallthrough]];
      case State::field_start:
        if (c == '"') {
          state = State::quoted;
        } else if (!end_at_separator()) {
          field += c;
          state = State::unquoted;
        }
        break;
      case State::unquoted:
        if (!end_at_separator()) field += c;
        break;
      case State::quoted:
        if (c == '"') {
          state = State::quote_in_quoted;
        } else {
          field += c;
        }
        break;
      case State::quote_in_quoted:
        if (c == '"') {
          field += '"';
          state = State::quoted;
        } else if (!end_at_separator()) {
          // A stray quote closed the field early: what follows is kept as text.
          field += c;
          state = State::unquoted;
        }
        break;
    }
  }
  if (state != State::row_start) end_row();
  return rows;
}

void append_csv_row(std::string& out, const std::vector<std::string_view>& fields) {
  bool first = true;
  for (std::string_view f : fields) {
    if (!first) out += ',';
    first = false;
    if (!needs_quotes(f)) {
      out += f;
      continue;
    }
    out += '"';
    for (char c : f) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  // A row of one empty field must not read back as an empty line.
  if (fields.size() == 1 && fields[0].empty()) out += "\"\"";
  out += "\r\n";
}

}  // namespace dashboard::common
