// The merge keeps the rules' word where the document states it on a labelled
// line and takes the AI's elsewhere; "sources" says which is which.
#include "watcher/field_merge.hpp"

#include <array>
#include <utility>

#include "common/utf8.hpp"
#include "render/doc_sets.hpp"

namespace dashboard::watcher {
namespace {

using common::Json;

// file_name_fields writes this text as a source's "line" and from_file_name compares against it,
// so both must use the same constant. A rules object carrying any other text there loses its
// number to the AI's.
constexpr const char* FILE_NAME_SOURCE = "파일 이름";

// Ties a JSON key to the matching member of Reading, so that merge_text_field and rule_hints can
// treat these fields in one loop.
struct TextField {
  const char* key;
  std::optional<fields::Found> fields::Reading::*member;
};

// The order here is also the order of the lines in rule_hints. Deadlines are a list and are merged
// on their own.
constexpr std::array<TextField, 6> TEXT_FIELDS{{
    {"document_number", &fields::Reading::document_number},
    {"receipt_date", &fields::Reading::receipt_date},
    {"organization", &fields::Reading::organization},
    {"target", &fields::Reading::target},
    {"title", &fields::Reading::title},
    {"enforcement_date", &fields::Reading::enforcement_date},
}};

// A value is given as Part of the card reads it: present, and not null,
// false, zero, empty text or an empty container.
bool given(const Json& fields, std::string_view key) {
  auto it = fields.find(key);
  if (it == fields.end() || it->is_null()) return false;
  if (it->is_string()) return !it->get_ref<const std::string&>().empty();
  if (it->is_array() || it->is_object()) return !it->empty();
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_number()) return it->get<double>() != 0;
  return true;
}

Json source(std::string_view field, const char* by, std::string_view line = {}) {
  Json s = Json::object();
  s["field"] = field;
  s["by"] = by;
  if (!line.empty()) s["line"] = line;
  return s;
}

Json& sources_of(Json& fields) {
  // Anything but an array under "sources" is replaced by an empty one, so callers can append
  // without checking.
  if (!fields.contains("sources") || !fields["sources"].is_array()) fields["sources"] = Json::array();
  return fields["sources"];
}

// The source entry of `field`, appended when there is none yet.
Json& source_entry(Json& fields, std::string_view field) {
  Json& sources = sources_of(fields);
  for (Json& s : sources) {
    if (s.is_object() && common::json_as_text(s, "field") == field) return s;
  }
  sources.push_back(source(field, "rule"));
  // The reference points into the array and may dangle after the next push_back, so callers use it
  // at once.
  return sources.back();
}

// The number of the naming convention is the one the school's own system gave
// the download: as firm as a labelled line.
bool from_file_name(const Json& fields, std::string_view field) {
  auto it = fields.find("sources");
  if (it == fields.end() || !it->is_array()) return false;
  for (const Json& s : *it) {
    // The first entry for the field decides; later ones are not looked at.
    if (s.is_object() && common::json_as_text(s, "field") == field) return common::json_as_text(s, "line") == FILE_NAME_SOURCE;
  }
  return false;
}

// Two writings of one value: the same once white space is set aside.
bool same_value(std::string_view a, std::string_view b) {
  // Works on code points rather than bytes, so a multi-byte space can be recognised too. "2026. 9.
  // 5." equals "2026.9.5.", but "2026-09-05" still differs from both.
  auto squeezed = [](std::string_view text) {
    std::string out;
    for (char32_t cp : common::to_u32(text)) {
      if (!common::is_space(cp)) out += common::from_u32(std::u32string(1, cp));
    }
    return out;
  };
  return squeezed(a) == squeezed(b);
}

std::string text_of(const Json& value) {
  return value.is_string() ? value.get<std::string>() : common::json_text(value, common::JsonChars::as_is);
}

void merge_text_field(Json& out, const TextField& field, const fields::Reading& reading, const Json& ai) {
  // An empty or null answer never erases a rule value. This check also guarantees that the key
  // exists, which operator[] on the const `ai` below requires.
  if (!given(ai, field.key)) return;
  const Json& ai_value = ai[field.key];
  const std::optional<fields::Found>& found = reading.*field.member;
  // The label comes from `reading` but the value from `out`, so a labelled find protects nothing
  // when `out` holds no value for the key.
  const bool from_labelled_line = given(out, field.key) && ((found && found->labelled) || from_file_name(out, field.key));
  if (from_labelled_line) {
    // The existing entry keeps its "by" and "line" and only gains "ai_value"; `out` keeps the
    // rule's value.
    if (!same_value(text_of(out[field.key]), text_of(ai_value))) source_entry(out, field.key)["ai_value"] = ai_value;
    return;
  }
  out[field.key] = ai_value;
  // Replaces the whole entry, so the "line" of the overruled rule value does not linger beside the
  // AI's.
  source_entry(out, field.key) = source(field.key, "ai");
}

void merge_deadlines(Json& out, const fields::Reading& reading, const Json& ai) {
  if (!given(ai, "deadlines")) return;
  // Built afresh from `reading`: with a labelled A and an unlabelled B there, and C from the AI,
  // the result is A, C.
  Json kept = Json::array();
  for (const fields::Deadline& d : reading.deadlines) {
    if (!d.labelled) continue;
    Json item = Json::object();
    item["label"] = d.label;
    item["date"] = d.date;
    if (!d.source.empty()) item["source"] = d.source;
    kept.push_back(std::move(item));
  }
  for (const Json& d : ai["deadlines"]) kept.push_back(d);
  out["deadlines"] = std::move(kept);
  source_entry(out, "deadlines") = source("deadlines", "ai");
}

}  // namespace

Json file_name_fields(std::string_view filename) {
  Json fields = Json::object();
  if (auto group = render::parse_doc_group(filename)) {
    fields["document_number"] = group->key;
    fields["sources"] = Json::array({source("document_number", "rule", FILE_NAME_SOURCE)});
  }
  return fields;
}

Json rule_fields(const fields::Reading& reading, std::string_view filename) {
  Json fields = fields::reading_json(reading);
  // A number found in the text wins; one that is present but empty counts as missing and is
  // overwritten below.
  if (given(fields, "document_number")) return fields;
  Json from_name = file_name_fields(filename);
  if (from_name.empty()) return fields;
  fields["document_number"] = from_name["document_number"];
  sources_of(fields).push_back(from_name["sources"][0]);
  return fields;
}

Json merge_analysis(const fields::Reading& reading, const Json& rules, const Json& ai) {
  Json out = rules.is_object() ? rules : Json::object();
  // Without a usable AI answer the rule fields come back unchanged.
  if (!ai.is_object()) return out;
  for (const TextField& field : TEXT_FIELDS) merge_text_field(out, field, reading, ai);
  merge_deadlines(out, reading, ai);
  for (const auto& [key, value] : ai.items()) {
    // Runs after the merges above, so whatever they settled is already in `out` and stays. The
    // AI's own "sources" is skipped because that record is kept here. Keys copied by this loop get
    // no source entry.
    if (key == "summary" || key == "deadlines" || key == "sources" || out.contains(key)) continue;
    out[key] = value;
  }
  return out;
}

std::string rule_hints(const fields::Reading& reading) {
  std::string out;
  for (const TextField& field : TEXT_FIELDS) {
    if (const auto& found = reading.*field.member) out.append(field.key).append(": ").append(found->value).append("\n");
  }
  for (const fields::Deadline& d : reading.deadlines) {
    out.append("deadline: ").append(d.label).append(" — ").append(d.date).append("\n");
  }
  // Must come before pop_back, which is undefined on an empty string; that call drops the last
  // line's newline.
  if (out.empty()) return "(규칙으로 찾은 값 없음)";
  out.pop_back();
  return out;
}

}  // namespace dashboard::watcher
