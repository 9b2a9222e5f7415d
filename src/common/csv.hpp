// The CSV dialect of the annotation files: comma separator, double quotes only
// around fields that need them, doubled quotes inside, CR LF after every row.
// The reader takes any bytes and never throws: hand-edited files read sanely.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dashboard::common {

inline constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

using CsvRow = std::vector<std::string>;

// The rows of CSV text in order. A leading byte-order mark is skipped; CR LF, a
// lone LF and a lone CR all end a row outside quotes; quoted fields keep their
// line breaks; wholly empty lines give no row. A quote that does not open a
// field is kept as text; a quote left open runs to the end of the text.
std::vector<CsvRow> parse_csv(std::string_view text);

// Appends one row ended by CR LF, each field quoted only when it holds a comma,
// a double quote, a CR or a LF.
void append_csv_row(std::string& out, const std::vector<std::string_view>& fields);

}  // namespace dashboard::common
