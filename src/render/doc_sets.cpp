// Set building: each row finds its group key (manual link, then the naming
// convention, then a key of its own), sets keep the order in which their keys
// first occur, and each file name stands once per set, as its newest row.
#include "render/doc_sets.hpp"

#include <cstring>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "common/lower_escape.hpp"
#include "common/regex.hpp"
#include "common/utf8.hpp"

namespace dashboard::render {
namespace {

using common::Json;

constexpr std::string_view BODY_PART = "본문";
constexpr std::string_view DEFAULT_DEADLINE_LABEL = "기한";
constexpr std::string_view UNKNOWN = "미상";

const common::Regex& doc_group_re() {
  // DOC_GROUP_RE: the school name is as short as possible, so the number is the
  // run of digits right before the part marker and earlier hyphens stay in the name.
  static const common::Regex re(R"(^\(([^()]+?)-(\d+)\s*\((본문|첨부)\))");
  return re;
}

// A value in text form: text as it is, null as empty text, anything else as its
// compact JSON text (numbers in decimal).
std::string text_form(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  return common::json_text(value, common::JsonChars::as_is);
}

const Json* member_of(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(std::string(key));
  return it == object.end() ? nullptr : &*it;
}

template <typename V>
std::unordered_map<std::string_view, const V*> index_of(const store::OrderedMap<V>& map) {
  std::unordered_map<std::string_view, const V*> index;
  index.reserve(map.size());
  for (const auto& [key, value] : map) index.emplace(key, &value);
  return index;
}

struct MemberKey {
  std::string key;
  std::optional<std::string> part;
  bool linked = false;
};

MemberKey member_key(long long id, const std::string& filename,
                     const std::unordered_map<std::string_view, const store::GroupLink*>& link_of) {
  if (auto link = link_of.find(filename); link != link_of.end()) {
    return MemberKey{link->second->group_key, link->second->part, true};
  }
  if (auto group = parse_doc_group(filename)) return MemberKey{std::move(group->key), std::move(group->part)};
  return MemberKey{std::string(SINGLE_KEY_PREFIX) + std::to_string(id), std::nullopt};
}

// Calls piece(text) for each part of the set's search text in order, the
// blanks that join them included: per member its file name, summary and full
// text, then the primary document's field values that are not arrays. Every
// part is joined to the next by a blank, which no lower-casing rule looks past,
// so the parts can be lower-cased one by one.
void for_each_search_piece(const DocSet& set, const std::function<void(std::string_view)>& piece) {
  static const std::string NONE;
  bool first_member = true;
  for (const SetMember& m : set.members) {
    if (!first_member) piece(" ");
    first_member = false;
    piece(m.row.filename);
    piece(" ");
    piece(m.row.summary ? *m.row.summary : NONE);
    piece(" ");
    piece(m.row.detail ? *m.row.detail : NONE);
  }
  piece(" ");
  const auto& fields = primary_of(set).fields;
  if (!fields) return;
  bool first = true;
  for (const auto& [key, value] : fields->items()) {
    if (value.is_array()) continue;
    if (!first) piece(" ");
    first = false;
    if (value.is_string()) {
      piece(value.get_ref<const std::string&>());
    } else {
      piece(text_form(value));
    }
  }
}

void complete_set(DocSet& set) {
  set.primary = 0;
  for (std::size_t i = 0; i < set.members.size(); ++i) {
    if (set.members[i].part == BODY_PART) {
      set.primary = i;
      set.has_body = true;
      break;
    }
  }
  for (std::size_t i = 0; i < set.members.size(); ++i) {
    if (i != set.primary) set.attachments.push_back(i);
  }
  static const Json NO_FIELDS = Json::object();
  const Json& fields = primary_of(set).fields ? *primary_of(set).fields : NO_FIELDS;

  set.document_number = given_text(fields, "document_number");
  for (std::size_t i = 0; set.document_number.empty() && i < set.attachments.size(); ++i) {
    const auto& att_fields = set.members[set.attachments[i]].fields;
    if (att_fields) set.document_number = given_text(*att_fields, "document_number");
  }
  set.bundle = !set.key.starts_with(SINGLE_KEY_PREFIX);
  // The reader's kind says a single file is a 공문 by its layout (a 시행 or
  // 접수 line, a 발신명의) even where it found no number.
  const bool read_as_gongmun = given_text(fields, "kind") == "공문";
  set.doctype = !set.document_number.empty() || set.bundle || read_as_gongmun ? "official" : "other";
  set.receipt_date = given_text(fields, "receipt_date");
  set.deadlines = normalize_deadlines(fields);
  set.latest_processed = set.members.front().row.processed_at;
}

// The user's deadlines as the set's: trimmed like the fields' ones, an empty
// label as the plain "기한", a row without a date left out.
std::vector<Deadline> corrected_deadlines(const std::vector<store::CardDeadline>& rows) {
  std::vector<Deadline> out;
  for (const store::CardDeadline& row : rows) {
    std::string date = common::trim(row.date);
    if (date.empty()) continue;
    std::string label = common::trim(row.label);
    if (label.empty()) label = DEFAULT_DEADLINE_LABEL;
    out.push_back(Deadline{std::move(label), std::move(date), {}});
  }
  return out;
}

}  // namespace

std::optional<DocGroup> parse_doc_group(std::string_view filename) {
  common::RegexMatch m;
  if (!doc_group_re().match_start(filename, m)) return std::nullopt;
  return DocGroup{std::string(m.group(1)) + "-" + std::string(m.group(2)), std::string(m.group(3))};
}

std::optional<Json> fields_of(const store::DocumentRow& row) {
  if (!row.fields_json || row.fields_json->empty()) return std::nullopt;
  std::optional<Json> parsed = common::parse_json(*row.fields_json);
  if (!parsed || !parsed->is_object() || parsed->empty()) return std::nullopt;
  return parsed;
}

bool is_given(const Json& value) {
  if (value.is_null()) return false;
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0.0;
  if (value.is_string()) return !value.get_ref<const std::string&>().empty();
  return !value.empty();  // array or object
}

std::string given_text(const Json& fields, std::string_view key) {
  const Json* value = member_of(fields, key);
  return value && is_given(*value) ? text_form(*value) : std::string();
}

std::vector<Deadline> normalize_deadlines(const Json& fields) {
  std::vector<Deadline> out;
  if (const Json* list = member_of(fields, "deadlines"); list && list->is_array()) {
    for (const Json& element : *list) {
      const Json* date = member_of(element, "date");
      if (!date || !is_given(*date)) continue;
      const Json* label = member_of(element, "label");
      std::string label_text = label && is_given(*label) ? common::trim(text_form(*label)) : std::string();
      // A label of only white space names nothing, like an empty one.
      if (label_text.empty()) label_text = DEFAULT_DEADLINE_LABEL;
      const Json* source = member_of(element, "source");
      std::string source_text;
      if (source && source->is_string()) source_text = common::trim(source->get_ref<const std::string&>());
      out.push_back(Deadline{std::move(label_text), common::trim(text_form(*date)), std::move(source_text)});
    }
    if (!out.empty()) return out;
  }
  if (const Json* single = member_of(fields, "deadline"); single && is_given(*single)) {
    std::string date = common::trim(text_form(*single));
    if (!date.empty() && date != UNKNOWN) out.push_back(Deadline{std::string(DEFAULT_DEADLINE_LABEL), date, {}});
  }
  return out;
}

std::vector<std::string> normalize_action_list(const Json& value) {
  std::vector<std::string> out;
  if (!value.is_array()) return out;
  for (const Json& element : value) {
    std::string text;
    if (element.is_string()) {
      text = common::trim(element.get_ref<const std::string&>());
    } else if (element.is_number()) {
      text = text_form(element);
    } else {
      continue;  // objects, arrays, null and true/false are not items
    }
    if (!text.empty()) out.push_back(std::move(text));
  }
  return out;
}

const std::string& memo_field(const store::MemoRow& memo, std::string_view name) {
  static const std::string EMPTY;
  for (const auto& [key, value] : memo) {
    if (key == name) return value;
  }
  return EMPTY;
}

MemosByKey group_memos(std::vector<store::MemoRow> memos) {
  MemosByKey groups;
  for (store::MemoRow& memo : memos) {
    std::string key = memo_field(memo, "doc_key");
    groups[key].push_back(std::move(memo));
  }
  return groups;
}

std::vector<DocSet> build_doc_sets(std::vector<store::DocumentRow> rows,
                                   const store::OrderedMap<store::GroupLink>& links,
                                   const store::OrderedMap<std::string>& statuses,
                                   const store::OrderedMap<std::string>& assignments, MemosByKey memos,
                                   const DeadlineCorrections& corrections) {
  auto link_of = index_of(links);
  std::vector<DocSet> sets;
  std::unordered_map<std::string, std::size_t> set_of_key;
  std::vector<std::unordered_set<std::string>> names_of_set;

  for (store::DocumentRow& row : rows) {
    auto [key, part, linked] = member_key(row.id, row.filename, link_of);
    auto [it, inserted] = set_of_key.emplace(key, sets.size());
    if (inserted) {
      sets.push_back(DocSet{});
      sets.back().key = key;
      names_of_set.emplace_back();
    }
    std::size_t s = it->second;
    if (!names_of_set[s].insert(row.filename).second) continue;  // a newer row of this file came first
    std::optional<Json> fields = fields_of(row);
    sets[s].members.push_back(SetMember{std::move(row), std::move(part), std::move(fields), linked});
  }

  auto status_of = index_of(statuses);
  auto assignment_of = index_of(assignments);
  auto correction_of = index_of(corrections);
  for (DocSet& set : sets) {
    complete_set(set);
    if (auto it = correction_of.find(set.key); it != correction_of.end()) {
      set.deadlines = corrected_deadlines(*it->second);
      set.deadlines_corrected = true;
    }
    if (auto it = status_of.find(set.key); it != status_of.end()) set.workflow_status = *it->second;
    if (auto it = assignment_of.find(set.key); it != assignment_of.end()) set.assignment = *it->second;
    if (auto it = memos.find(set.key); it != memos.end()) set.memos = std::move(it->second);
  }
  return sets;
}

std::unordered_map<long long, std::string> group_keys_by_row(const std::vector<store::DocumentName>& rows,
                                                             const store::OrderedMap<store::GroupLink>& links) {
  auto link_of = index_of(links);
  std::unordered_map<long long, std::string> keys;
  keys.reserve(rows.size());
  for (const store::DocumentName& row : rows) keys.emplace(row.id, member_key(row.id, row.filename, link_of).key);
  return keys;
}

std::string search_text(const DocSet& set) {
  std::string text;
  for_each_search_piece(set, [&](std::string_view piece) { text += piece; });
  std::string lowered = common::to_lower(text);
  char* end = lowered.data() + lowered.size();
  for (char* p = lowered.data(); (p = static_cast<char*>(std::memchr(p, '\n', end - p))) != nullptr;) *p++ = ' ';
  return lowered;
}

void append_search_text_escaped(std::string& out, const DocSet& set) {
  for_each_search_piece(set, [&](std::string_view piece) {
    if (piece == " ") {
      out += ' ';
    } else {
      common::append_lower_escaped(out, piece, common::LineFeeds::as_blanks);
    }
  });
}

void count_set(SetCounters& counters, const DocSet& set) {
  ++(set.doctype == "official" ? counters.official : counters.other);
  if (set.assignment == "mine") ++counters.mine;
  if (set.assignment == "fyi") ++counters.fyi;
}

}  // namespace dashboard::render
