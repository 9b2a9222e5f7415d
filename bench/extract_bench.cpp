// Extraction speed over the sample documents, each kind beside its floor in the
// same run: HWP beside inflating the same section streams with zlib alone (on
// the compressed samples; the uncompressed one has nothing to inflate), HWPX
// beside unpacking the same entries with libzip alone, and PDF on its own.
// The figures are
// documents and bytes per second; the HWP set as a whole should take under
// 50 ms. The samples are the team's folder beside the project when it is
// there, else the copies under tests/extract/samples.
#include <benchmark/benchmark.h>
#include <zip.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "extract/compound_file.hpp"
#include "extract/extract.hpp"
#include "extract/hwp_distribution.hpp"

namespace {

namespace fs = std::filesystem;
using namespace dashboard;

struct Sample {
  std::string name;
  std::string bytes;
  extract::Kind kind;
};

fs::path samples_dir() {
  fs::path shared = fs::path(DASHBOARD_SOURCE_DIR) / ".." / "shared" / "samples" / "documents";
  return fs::is_directory(shared) ? shared : fs::path(DASHBOARD_SOURCE_DIR) / "tests" / "extract" / "samples";
}

const std::vector<Sample>& samples() {
  static const std::vector<Sample> all = [] {
    std::vector<Sample> out;
    for (const auto& entry : fs::directory_iterator(samples_dir())) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      std::string name = entry.path().filename().string();
      extract::Result r = extract::extract_bytes(bytes.str(), name);
      if (r.status == extract::Status::ok) out.push_back({name, bytes.str(), r.kind});
    }
    return out;
  }();
  return all;
}

std::uint32_t hwp_flags(const extract::CompoundFile& file) {
  std::string header = file.read(*file.find("FileHeader"));
  auto byte = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(header[at])); };
  return byte(36) | byte(37) << 8 | byte(38) << 16 | byte(39) << 24;
}

bool compressed(const Sample& s) {
  extract::Budget budget{extract::Limits{}};
  extract::CompoundFile file(s.bytes, budget);
  return (hwp_flags(file) & 1) != 0;
}

// The deflated section streams of a compressed HWP, decrypted first where the
// document is a distribution document: exactly what the reader inflates.
std::vector<std::string> deflated_sections(const Sample& s) {
  extract::Budget budget{extract::Limits{}};
  extract::CompoundFile file(s.bytes, budget);
  const bool distribution = (hwp_flags(file) & 4) != 0;
  std::vector<std::string> out;
  for (std::uint32_t child : file.children(*file.find(distribution ? "ViewText" : "BodyText"))) {
    std::string stream = file.read(child);
    out.push_back(distribution ? extract::decrypt_distribution_section(stream) : stream);
  }
  return out;
}

std::size_t inflate_alone(const std::string& deflated, std::string& buffer) {
  z_stream z{};
  inflateInit2(&z, -MAX_WBITS);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
  z.avail_in = static_cast<uInt>(deflated.size());
  std::size_t total = 0;
  int rc;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buffer.data());
    z.avail_out = static_cast<uInt>(buffer.size());
    rc = inflate(&z, Z_NO_FLUSH);
    total += buffer.size() - z.avail_out;
  } while (rc == Z_OK);
  inflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("inflate");
  return total;
}

std::size_t unzip_alone(const std::string& package, std::string& buffer) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(package.data(), package.size(), 0, &error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  std::size_t total = 0;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    std::string_view name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    bool read_by_reader = name == "mimetype" || name == "Contents/content.hpf" || name == "META-INF/manifest.xml" ||
                          (name.substr(0, 16) == "Contents/section" && name.size() > 20);
    if (!read_by_reader) continue;
    zip_file_t* f = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    for (zip_int64_t n; (n = zip_fread(f, buffer.data(), buffer.size())) > 0;) total += static_cast<std::size_t>(n);
    zip_fclose(f);
  }
  zip_discard(archive);
  zip_error_fini(&error);
  return total;
}

void count(benchmark::State& state, std::size_t documents, std::size_t bytes) {
  state.counters["documents/s"] =
      benchmark::Counter(static_cast<double>(documents), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["documents"] = static_cast<double>(documents);
}

template <class Keep>
void extract_all(benchmark::State& state, Keep keep) {
  std::size_t documents = 0, bytes = 0;
  for (const Sample& s : samples()) {
    if (keep(s)) ++documents, bytes += s.bytes.size();
  }
  if (documents == 0) return state.SkipWithError("no such sample");
  for (auto _ : state) {
    for (const Sample& s : samples()) {
      if (!keep(s)) continue;
      extract::Result r = extract::extract_bytes(s.bytes, s.name);
      benchmark::DoNotOptimize(r);
    }
  }
  count(state, documents, bytes);
}

bool is_hwp(const Sample& s) { return s.kind == extract::Kind::hwp; }
bool is_compressed_hwp(const Sample& s) { return is_hwp(s) && compressed(s); }
bool is_hwpx(const Sample& s) { return s.kind == extract::Kind::hwpx; }
bool is_pdf(const Sample& s) { return s.kind == extract::Kind::pdf; }

void BM_ExtractHwpAll(benchmark::State& state) { extract_all(state, is_hwp); }
void BM_ExtractHwpCompressed(benchmark::State& state) { extract_all(state, is_compressed_hwp); }
void BM_ExtractHwpx(benchmark::State& state) { extract_all(state, is_hwpx); }
// Each PDF through papyrn-extract beside this program: a process start and
// poppler's reading per document, timed by the wall clock as the work is the
// child's.
void BM_ExtractPdf(benchmark::State& state) { extract_all(state, is_pdf); }

void BM_FloorInflateHwpCompressed(benchmark::State& state) {
  std::vector<std::string> streams;
  std::size_t documents = 0, bytes = 0;
  for (const Sample& s : samples()) {
    if (!is_compressed_hwp(s)) continue;
    ++documents, bytes += s.bytes.size();
    for (std::string& stream : deflated_sections(s)) streams.push_back(std::move(stream));
  }
  std::string buffer(256 * 1024, '\0');
  for (auto _ : state) {
    for (const std::string& stream : streams) benchmark::DoNotOptimize(inflate_alone(stream, buffer));
  }
  count(state, documents, bytes);
}

void BM_FloorUnzipHwpx(benchmark::State& state) {
  std::size_t documents = 0, bytes = 0;
  for (const Sample& s : samples()) {
    if (is_hwpx(s)) ++documents, bytes += s.bytes.size();
  }
  std::string buffer(256 * 1024, '\0');
  for (auto _ : state) {
    for (const Sample& s : samples()) {
      if (is_hwpx(s)) benchmark::DoNotOptimize(unzip_alone(s.bytes, buffer));
    }
  }
  count(state, documents, bytes);
}

BENCHMARK(BM_ExtractHwpAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractHwpCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorInflateHwpCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractHwpx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorUnzipHwpx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
