// The worker's side of the protocol: cap its own memory first, then load the
// PDF from memory (much faster than from the file under Wine), refuse a locked
// one, and write each page's text in poppler's reading order. Whatever poppler
// says goes to the log, never to the console. Poppler's tables for fonts a PDF
// names without embedding them come from share/poppler beside the program
// when it is there (the Windows package), else from poppler's own data
// directory (the system's poppler-data).
#include "extract/pdf_worker/pdf_worker.hpp"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <system_error>

#include "extract/pdf_worker/protocol.hpp"
#include "platform/memory_limit.hpp"
#include "platform/paths.hpp"
#include "platform/platform.hpp"

namespace dashboard::extract::pdf_worker {
namespace {

namespace fs = std::filesystem;

void ignore_message(const std::string&, void*) {}

// poppler-data's folders (cMap, cidToUnicode, ...) below the program's own.
constexpr char DATA_DIR[] = "share/poppler";

// Standard error goes to the log in the output's directory, unbuffered, as an
// abort flushes nothing. The working directory becomes that directory so the
// log's name is plain ASCII: std::freopen takes a narrow name, which Windows
// reads in the ANSI code page.
void log_beside(const fs::path& output) {
  std::error_code ignored;
  fs::current_path(output.parent_path(), ignored);
  if (std::freopen(LOG_NAME, "w", stderr)) std::setvbuf(stderr, nullptr, _IONBF, 0);
}

// Poppler takes the data directory's name as UTF-8 (on Windows through the
// Windows build's patch, packaging/windows/poppler-utf8-paths.patch); its own
// lookup beside the program would give the name in the ANSI code page, which
// a Korean folder does not survive. Before poppler's first use, which fixes
// the directory.
void use_tables_beside_program() {
  std::error_code error;
  fs::path tables = platform::app_base_dir() / DATA_DIR;
  if (fs::is_directory(tables, error)) poppler::set_data_dir(platform::path_to_utf8(tables));
}

std::optional<poppler::byte_array> read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  poppler::byte_array bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(bytes.data(), size)) return std::nullopt;
  return bytes;
}

int extract(const fs::path& input, const fs::path& output) {
  std::optional<poppler::byte_array> bytes = read_whole(input);
  if (!bytes) return EXIT_UNREADABLE;
  // The document takes the bytes over.
  std::unique_ptr<poppler::document> document(poppler::document::load_from_data(&*bytes));
  if (!document) return EXIT_NOT_LOADABLE;
  if (document->is_locked()) return EXIT_LOCKED;
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  for (int i = 0; out && i < document->pages(); ++i) {
    if (i > 0) out.put(PAGE_SEPARATOR);
    std::unique_ptr<poppler::page> page(document->create_page(i));
    if (!page) continue;
    poppler::byte_array text = page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
    // A form feed of the page's own would count as one more page.
    std::replace(text.begin(), text.end(), PAGE_SEPARATOR, '\n');
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  out.close();
  return out ? EXIT_OK : EXIT_UNWRITABLE;
}

}  // namespace

int run(const std::vector<std::string>& args) {
  try {
    std::optional<Call> call = parse(args);
    if (!call) return EXIT_USAGE;
    fs::path input = fs::absolute(platform::path_from_utf8(call->input));
    fs::path output = fs::absolute(platform::path_from_utf8(call->output));
    log_beside(output);
    use_tables_beside_program();
    try {
      platform::limit_memory(call->memory_bytes);
    } catch (const std::system_error&) {
      return EXIT_NO_LIMIT;
    }
    poppler::set_debug_error_function(ignore_message, nullptr);
    return extract(input, output);
  } catch (const std::bad_alloc&) {
    return EXIT_OUT_OF_MEMORY;
  }
}

}  // namespace dashboard::extract::pdf_worker
