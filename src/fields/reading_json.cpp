// The reading as the analysis fields the store keeps: the values first, each
// only when found, then the kind, the lists, and where each value came from.
#include "fields/gongmun.hpp"

namespace dashboard::fields {

common::Json reading_json(const Reading& reading) {
  using common::Json;
  const std::pair<const char*, const std::optional<Found>*> FIELDS[] = {
      {"document_number", &reading.document_number}, {"receipt_date", &reading.receipt_date},
      {"organization", &reading.organization},       {"target", &reading.target},
      {"title", &reading.title},                     {"enforcement_date", &reading.enforcement_date}};
  Json out = Json::object();
  Json sources = Json::array();
  for (const auto& [key, found] : FIELDS) {
    if (!*found) continue;
    out[key] = (*found)->value;
    sources.push_back(Json{{"field", key}, {"by", "rule"}, {"line", (*found)->line}});
  }
  out["kind"] = std::string(kind_name(reading.kind));
  if (!reading.attachments.empty()) out["attachments"] = reading.attachments;
  if (!reading.deadlines.empty()) {
    Json deadlines = Json::array();
    for (const Deadline& d : reading.deadlines) {
      deadlines.push_back(Json{{"label", d.label}, {"date", d.date}, {"source", d.source}});
    }
    out["deadlines"] = std::move(deadlines);
  }
  out["sources"] = std::move(sources);
  return out;
}

}  // namespace dashboard::fields
