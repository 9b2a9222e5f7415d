// The CSV dialect on any bytes. Whatever the reader makes of a text, writing
// those rows the way the annotation files are written (byte-order mark, then
// append_csv_row per row) and reading them again gives the same rows. Rows cut
// straight from the input at two separator bytes make the same round trip, so
// fields the reader would not produce by itself are written too.
#include <cstdint>
#include <string>
#include <vector>

#include "common/csv.hpp"
#include "fuzz_support.hpp"

namespace {

using namespace dashboard;
using common::CsvRow;

// Unit and record separators of ASCII: bytes a hand-made seed can show.
constexpr char FIELD_SEPARATOR = '\x1f';
constexpr char ROW_SEPARATOR = '\x1e';

std::string written(const std::vector<CsvRow>& rows) {
  std::string out(common::UTF8_BOM);
  for (const CsvRow& row : rows) {
    std::vector<std::string_view> fields(row.begin(), row.end());
    common::append_csv_row(out, fields);
  }
  return out;
}

std::vector<CsvRow> rows_cut_from(std::string_view input) {
  std::vector<CsvRow> rows;
  if (input.empty()) return rows;
  rows.emplace_back(1);
  for (char c : input) {
    if (c == ROW_SEPARATOR) {
      rows.emplace_back(1);
    } else if (c == FIELD_SEPARATOR) {
      rows.back().emplace_back();
    } else {
      rows.back().back() += c;
    }
  }
  return rows;
}

void check_round_trip(const std::vector<CsvRow>& rows, const char* what) {
  std::string text = written(rows);
  std::vector<CsvRow> again = common::parse_csv(text);
  fuzz::check(again == rows, what, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::as_text(data, size);
  std::vector<CsvRow> rows = common::parse_csv(input);
  for (const CsvRow& row : rows) fuzz::check(!row.empty(), "the reader gave a row without fields", input);
  check_round_trip(rows, "rows read from the input do not survive writing and reading");
  check_round_trip(rows_cut_from(input), "rows cut from the input do not survive writing and reading");
  return 0;
}
