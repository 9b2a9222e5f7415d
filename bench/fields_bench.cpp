// The reader of a 공문 over the labelled samples: first its precision and
// recall per field, scored by the labels' rules (a wrong value counts against
// precision, a missing one against recall only), beside the aims, with every
// value that was wrong or missed; then its speed, per sample and on a text of
// twenty million characters (the extraction's limit), of many lines, of one, and
// of the reader's worst case. The samples are read as the watcher reads them:
// extracted, then masked.
//   fields_bench [--samples=DIR] [Google Benchmark flags]
// DIR holds LABELS.tsv beside the documents (default: tests/fields/samples).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/utf8.hpp"
#include "extract/extract.hpp"
#include "fields/gongmun.hpp"
#include "fields/label_rules.hpp"
#include "platform/paths.hpp"
#include "privacy/privacy.hpp"

namespace {

namespace fs = std::filesystem;
using namespace dashboard;
using namespace dashboard::fields;

// The sample-built texts stop at the first whole sample that reaches this count, so they can run
// slightly over, while the "chars" counters report this figure itself.
constexpr std::size_t BIG_TEXT_CHARS = 20'000'000;

// One labelled document, ready for the reader. The row keeps its labels as written in the table;
// print_scores parses them field by field.
struct Sample {
  std::string file;
  std::string text;  // extracted and masked
  labels::Row row;
};

// Not const, because main replaces it when --samples= is given. That has to happen before the
// first call of samples(), which reads the folder once and never again.
fs::path samples_dir = fs::path(DASHBOARD_SOURCE_DIR) / "tests" / "fields" / "samples";

// Built on the first call and kept for the whole run, so the benchmarks can hold pointers to its
// elements. A document that can't be extracted is named on stderr and left out, so it lowers no
// score.
const std::vector<Sample>& samples() {
  static const std::vector<Sample> all = [] {
    std::vector<Sample> out;
    for (const labels::Row& row : labels::read_labels((samples_dir / "LABELS.tsv").string())) {
      std::string file = row.get("file");
      extract::Result r = extract::extract_file(samples_dir / platform::path_from_utf8(file));
      if (r.status != extract::Status::ok) {
        std::fprintf(stderr, "%s: not read (%s)\n", file.c_str(), r.reason.c_str());
        continue;
      }
      privacy::FilterResult masked = privacy::sanitize_for_ai(r.text);
      // A text the filter withholds is never given to the reader, so it is left out here too,
      // without a message.
      if (!masked.text) continue;
      out.push_back({file, *masked.text, row});
    }
    return out;
  }();
  return all;
}

// Recall has its own pair of counts because optional labels don't belong in it: an optional value
// read correctly raises right, and so precision, but neither required nor found_required.
struct Tally {
  int right = 0, wrong = 0, missed = 0, required = 0, found_required = 0;
};

// An empty denominator counts as perfect, so a field with nothing read or nothing required isn't
// marked below its aim.
double ratio(int a, int b) { return b == 0 ? 1.0 : static_cast<double>(a) / b; }

void print_scores() {
  // A field without an entry here shows "-" as its recall aim and is judged on precision alone.
  static const std::map<std::string, double> RECALL_AIMS = {
      {"document_number", 0.85}, {"sender", 0.85}, {"title", 0.85}, {"date_enforced", 0.85}, {"deadlines", 0.8}};
  // Keeps the columns in the order they are first met; the map would list them alphabetically.
  std::vector<std::string> order;
  std::map<std::string, Tally> tally;
  std::vector<std::string> notes;
  for (const Sample& s : samples()) {
    Reading r = read_gongmun(s.text);
    for (const labels::FieldOf& field : labels::FIELDS) {
      // This lookup must come before the tally[...] below, which creates the entry and would make
      // every column look already seen.
      if (tally.find(field.column) == tally.end()) order.push_back(field.column);
      Tally& t = tally[field.column];
      labels::Label label = labels::parse_label(s.row.get(field.column));
      const std::optional<Found>& found = r.*field.member;
      bool required = !label.absent && !label.optional;
      t.required += required ? 1 : 0;
      switch (labels::score_value(field.column, label, found)) {
        case labels::Outcome::right:
          ++t.right;
          t.found_required += required ? 1 : 0;
          break;
        case labels::Outcome::wrong:
          ++t.wrong;
          // Dereferencing found relies on score_value answering wrong only when a value was read.
          notes.push_back(s.file + " " + field.column + ": wrong \"" + found->value + "\" (label \"" +
                          s.row.get(field.column) + "\")");
          break;
        case labels::Outcome::missed:
          ++t.missed;
          notes.push_back(s.file + " " + field.column + ": missed (label \"" + s.row.get(field.column) + "\")");
          break;
        case labels::Outcome::rightly_none:
          break;
      }
    }
    // Deadlines are a list, so one document can add several to each count. Missed is derived: with
    // 3 required and 2 found, it grows by 1.
    labels::DeadlineScore d = labels::score_deadlines(labels::parse_deadlines(s.row.get("deadlines")), r.deadlines);
    if (tally.find("deadlines") == tally.end()) order.push_back("deadlines");
    Tally& t = tally["deadlines"];
    t.right += d.right, t.wrong += d.wrong, t.required += d.required, t.found_required += d.found;
    t.missed += d.required - d.found;
    // One note per document shows the whole list read beside the whole label, since a single wrong
    // entry says little alone.
    if (d.wrong > 0 || d.found < d.required) {
      std::string read;
      for (const Deadline& dl : r.deadlines) read += (read.empty() ? "" : "; ") + dl.label + "|" + dl.date;
      notes.push_back(s.file + " deadlines: read \"" + read + "\" (label \"" + s.row.get("deadlines") + "\")");
    }
  }
  std::printf("공문 reader over %zu labelled samples in %s\n\n", samples().size(), samples_dir.string().c_str());
  std::printf("| field | right | wrong | missed | precision | recall | aim (precision / recall) |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---|\n");
  for (const std::string& field : order) {
    const Tally& t = tally[field];
    auto aim = RECALL_AIMS.find(field);
    // to_string gives six decimals, so 0.8 becomes "0.800000" and is cut to "0.80".
    std::string aims = "0.95 / " + (aim == RECALL_AIMS.end() ? std::string("-") : std::to_string(aim->second).substr(0, 4));
    // Recall leaves out the missed column and uses only the required counts. For precision, 17
    // right and 1 wrong give 17/18, about 0.944, which is marked below although it prints as 0.94.
    double precision = ratio(t.right, t.right + t.wrong), recall = ratio(t.found_required, t.required);
    bool below = precision < 0.95 || (aim != RECALL_AIMS.end() && recall < aim->second);
    std::printf("| %s | %d | %d | %d | %.2f | %.2f (%d/%d) | %s%s |\n", field.c_str(), t.right, t.wrong, t.missed,
                precision, recall, t.found_required, t.required, aims.c_str(), below ? " **below**" : "");
  }
  std::printf("\n");
  for (const std::string& note : notes) std::printf("- %s\n", note.c_str());
  if (!notes.empty()) std::printf("\n");
}

void BM_ReadAllSamples(benchmark::State& state) {
  for (auto _ : state) {
    for (const Sample& s : samples()) {
      Reading r = read_gongmun(s.text);
      benchmark::DoNotOptimize(r);
    }
  }
  state.counters["documents"] = static_cast<double>(samples().size());
}

void BM_ReadSample(benchmark::State& state, const Sample* s) {
  for (auto _ : state) {
    Reading r = read_gongmun(s->text);
    benchmark::DoNotOptimize(r);
  }
  state.counters["chars"] = static_cast<double>(common::count_code_points(s->text));
}

// The samples one after another until the text holds `chars` characters.
std::string big_text(std::size_t chars, bool one_line) {
  // Needs at least one sample, or the outer loop would never end; main exits first when there is
  // none.
  std::string text;
  std::size_t n = 0;
  while (n < chars) {
    for (const Sample& s : samples()) {
      std::string piece = s.text + "\n";
      if (one_line) {
        // Replacing single bytes can't damage UTF-8, as a newline byte never occurs inside a
        // longer character.
        for (char& c : piece) c = c == '\n' ? ' ' : c;
      }
      text += piece;
      n += common::count_code_points(piece);
      if (n >= chars) break;
    }
  }
  return text;
}

// The first call builds both texts, whichever is asked for. Callers fetch theirs before the timing
// loop, so the building isn't measured.
const std::string& twenty_million(bool one_line) {
  static const std::string many = big_text(BIG_TEXT_CHARS, false);
  static const std::string single = big_text(BIG_TEXT_CHARS, true);
  return one_line ? single : many;
}

// Twenty million characters of the reader's worst case: a date before "까지" in
// every clause and nothing due, on one line, so that no clause ends and no cap stops it.
void BM_ReadTwentyMillionHostileCharacters(benchmark::State& state) {
  static const std::string text = [] {
    // The clause is 20 characters, so one million copies make exactly twenty million.
    const std::string clause = "2026. 3. 2.(월)까지 운영 ";
    std::string t;
    for (std::size_t n = 0; n < BIG_TEXT_CHARS; n += common::count_code_points(clause)) t += clause;
    return t;
  }();
  for (auto _ : state) {
    Reading r = read_gongmun(text);
    benchmark::DoNotOptimize(r);
  }
  state.counters["chars"] = static_cast<double>(BIG_TEXT_CHARS);
}

void BM_ReadTwentyMillionCharacters(benchmark::State& state, bool one_line) {
  const std::string& text = twenty_million(one_line);
  for (auto _ : state) {
    Reading r = read_gongmun(text);
    benchmark::DoNotOptimize(r);
  }
  state.counters["chars"] = static_cast<double>(BIG_TEXT_CHARS);
  state.counters["lines"] = static_cast<double>(std::count(text.begin(), text.end(), '\n') + 1);
}

}  // namespace

int main(int argc, char** argv) {
  // Holds the arguments left for Google Benchmark, program name included, with this program's own
  // option taken out.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--samples=", 10) == 0) {
      samples_dir = argv[i] + 10;
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  // The first use of samples(), placed after the folder is settled.
  if (samples().empty()) {
    std::fprintf(stderr, "no labelled samples in %s\n", samples_dir.string().c_str());
    return 1;
  }
  // Runs before any benchmark and whatever filter was given, so the scores are printed every time.
  print_scores();
  benchmark::RegisterBenchmark("BM_ReadAllSamples", BM_ReadAllSamples)->Unit(benchmark::kMicrosecond);
  // Registered at run time because the names come from the labels file. The reference must bind to
  // the stored element, as its address is used after this loop ends.
  for (const Sample& s : samples()) {
    benchmark::RegisterBenchmark(("BM_ReadSample/" + s.file).c_str(), BM_ReadSample, &s)->Unit(benchmark::kMicrosecond);
  }
  // A fixed iteration count keeps the library from choosing its own number of passes over so long
  // a text.
  benchmark::RegisterBenchmark("BM_ReadTwentyMillionCharacters/many_lines", BM_ReadTwentyMillionCharacters, false)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2);
  benchmark::RegisterBenchmark("BM_ReadTwentyMillionCharacters/one_line", BM_ReadTwentyMillionCharacters, true)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2);
  benchmark::RegisterBenchmark("BM_ReadTwentyMillionHostileCharacters", BM_ReadTwentyMillionHostileCharacters)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
