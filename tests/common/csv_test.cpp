// The CSV dialect: reading hand-edited text without surprises and writing text
// that reads back unchanged.
#include "common/csv.hpp"

#include <gtest/gtest.h>

namespace dashboard::common {
namespace {

using Rows = std::vector<CsvRow>;

TEST(ParseCsv, ReadsEveryQuirkOfTheDialect) {
  // An empty line gives no row, but a line holding only "" gives a row with one empty field. A
  // quote opens a quoted field only as the field's first character, so ab"cd stays as it is. Text
  // after the closing quote joins the field: "ab"cd reads as abcd.
  static const struct {
    const char* name;
    // The byte-order mark is written as a literal of its own where text follows, because a hex
    // escape takes in every hex digit after it and would swallow the "a".
    std::string input;
    Rows expected;
  } cases[] = {
      {"plain rows with CR LF", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
      {"byte-order mark skipped", "\xEF\xBB\xBF" "a,b\r\n", {{"a", "b"}}},
      {"no final line end", "a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}},
      {"lone LF ends a row", "a\n1\n", {{"a"}, {"1"}}},
      {"lone CR ends a row", "a,b\r1,2\r", {{"a", "b"}, {"1", "2"}}},
      {"empty lines skipped", "\r\n\r\na\r\n\n\r\n1\r\n\r\n", {{"a"}, {"1"}}},
      {"quoted comma and quote", "\"x,y\",\"say \"\"hi\"\"\"\r\n", {{"x,y", "say \"hi\""}}},
      {"quoted field spans lines", "\"line1\r\nline2\nline3\",z\r\n", {{"line1\r\nline2\nline3", "z"}}},
      {"empty fields kept", ",,\r\n", {{"", "", ""}}},
      {"quoted empty field is a row", "\"\"\r\n", {{""}}},
      {"stray quote inside a field is text", "ab\"cd,e\r\n", {{"ab\"cd", "e"}}},
      {"text after a closing quote is kept", "\"ab\"cd,e\r\n", {{"abcd", "e"}}},
      {"open quote runs to the end", "a,\"never closed\r\nx,y", {{"a", "never closed\r\nx,y"}}},
      {"trailing comma gives an empty field", "a,\r\n", {{"a", ""}}},
      {"only a byte-order mark", "\xEF\xBB\xBF", {}},
      {"invalid UTF-8 passes through", "\xff\xfe,\xc3\r\n", {{"\xff\xfe", "\xc3"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_csv(c.input), c.expected) << c.name;
  }
}

TEST(AppendCsvRow, QuotesOnlyWhenNeeded) {
  // A row with a single empty field is written as "", because a bare line end would be skipped on
  // reading. Beside other fields an empty one needs no quotes. A lone CR or LF forces quotes,
  // since either one ends a row; blanks, apostrophes and angle brackets do not.
  static const struct {
    std::vector<std::string_view> fields;
    const char* expected;
  } cases[] = {
      {{"a", "b c", ""}, "a,b c,\r\n"},
      {{"x,y"}, "\"x,y\"\r\n"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
      {{"cr\rhere", "lf\nhere"}, "\"cr\rhere\",\"lf\nhere\"\r\n"},
      {{"<script>'&'"}, "<script>'&'\r\n"},
      {{""}, "\"\"\r\n"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_csv_row(out, c.fields);
    EXPECT_EQ(out, c.expected) << c.expected;
  }
}

TEST(AppendCsvRow, ReadsBackUnchanged) {
  std::vector<std::string_view> row = {"", "a,b", "\"", "multi\r\nline\n", "\r", " spaced ", "한글"};
  std::string out;
  append_csv_row(out, row);
  // Appending a second time shows that the text before it is kept and that the line breaks inside
  // the quoted fields do not shift where the next row starts.
  append_csv_row(out, row);
  Rows rows = parse_csv(out);
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& r : rows) EXPECT_EQ(r, CsvRow(row.begin(), row.end()));
}

}  // namespace
}  // namespace dashboard::common
