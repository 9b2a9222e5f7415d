// Document sets: the rows of one 공문 (its 본문 and 첨부 files) gathered under one
// group key, by a manual link or the file-naming convention, with every value
// the card and the schedule read. Sets are derived anew on every page build;
// bad analysis fields never stop a build, they only read as absent. A user's
// correction of a set's deadlines stands in place of what its fields give.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/json_text.hpp"
#include "store/annotations.hpp"
#include "store/document_store.hpp"

namespace dashboard::render {

inline constexpr std::string_view SINGLE_KEY_PREFIX = "__single__";

struct DocGroup {
  std::string key;   // school name, "-", document number
  std::string part;  // "본문" or "첨부"
};

struct Deadline {
  std::string label;
  std::string date;    // free text as the analysis gave it
  std::string source;  // the sentence it was read from, or empty
};

struct SetMember {
  store::DocumentRow row;
  std::optional<std::string> part;     // nothing without a link or the naming convention
  std::optional<common::Json> fields;  // fields_of(row)
  bool linked = false;                 // placed in its set by a manual link
};

struct DocSet {
  std::string key;
  std::vector<SetMember> members;        // distinct file names, newest processed first
  std::size_t primary = 0;               // index into members
  std::vector<std::size_t> attachments;  // indices of the other members, in member order
  std::string document_number;
  bool bundle = false;
  bool has_body = false;
  std::string doctype;  // "official" or "other"
  std::string receipt_date;
  std::vector<Deadline> deadlines;
  bool deadlines_corrected = false;  // `deadlines` are the user's, from the corrections file
  std::string latest_processed;
  std::string workflow_status;
  std::string assignment;
  std::vector<store::MemoRow> memos;  // oldest first
};

struct SetCounters {
  long long official = 0;
  long long other = 0;
  long long mine = 0;
  long long fyi = 0;
};

using MemosByKey = std::map<std::string, std::vector<store::MemoRow>>;
using DeadlineCorrections = store::OrderedMap<std::vector<store::CardDeadline>>;

// The group key and part of a file name that follows the naming convention
// "(school-number (본문|첨부)...", or nothing.
std::optional<DocGroup> parse_doc_group(std::string_view filename);

// The row's analysis fields: an object with at least one key, else nothing.
std::optional<common::Json> fields_of(const store::DocumentRow& row);

// True iff the value counts as given: not null, false, zero, "", [] or {}.
bool is_given(const common::Json& value);

// The text form of fields[key] when it is given, else empty text.
std::string given_text(const common::Json& fields, std::string_view key);

// The deadlines of analysis fields; an element's `source` text comes along but
// decides nothing.
std::vector<Deadline> normalize_deadlines(const common::Json& fields);
std::vector<std::string> normalize_action_list(const common::Json& value);

// A memo's field by header name; empty when the file lacked that column.
const std::string& memo_field(const store::MemoRow& memo, std::string_view name);

// The memos grouped by doc_key, each group in file order.
MemosByKey group_memos(std::vector<store::MemoRow> memos);

// The group key of the card that shows each row, by row id: the key that
// build_doc_sets gives the row (its link, the naming convention, or its own
// single key). A row whose file a newer row of the same set already names is
// shown by that set's card too.
std::unordered_map<long long, std::string> group_keys_by_row(const std::vector<store::DocumentName>& rows,
                                                             const store::OrderedMap<store::GroupLink>& links);

// The sets in set order (first occurrence of each key over the rows, which
// come newest first). A key with corrections takes them as its deadlines, in
// their order and without sources (an empty label reads "기한").
std::vector<DocSet> build_doc_sets(std::vector<store::DocumentRow> rows,
                                   const store::OrderedMap<store::GroupLink>& links,
                                   const store::OrderedMap<std::string>& statuses,
                                   const store::OrderedMap<std::string>& assignments, MemosByKey memos,
                                   const DeadlineCorrections& corrections = {});

// The set's search text: each member's file name, summary and full text and the
// primary document's field values that are not arrays, joined by blanks, then
// lower-cased (full Unicode mapping) with every line feed as a blank.
std::string search_text(const DocSet& set);

// Appends search_text(set) HTML-escaped, as the card's attribute holds it,
// without making the lower-cased copy.
void append_search_text_escaped(std::string& out, const DocSet& set);

// Adds the set to the official or other counter, and to mine or fyi.
void count_set(SetCounters& counters, const DocSet& set);

inline const SetMember& primary_of(const DocSet& set) { return set.members[set.primary]; }

}  // namespace dashboard::render
