// Temporary directories for tests: a new name below the system's temporary
// directory, taken by create_directory, which fails when the name exists.
#include "support/temp_dir.hpp"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace dashboard::testing {

// Each TempDir claims a fresh directory when built and removes the tree when destroyed, while
// write_text and read_text pass whole files as raw bytes.
TempDir::TempDir() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  const std::filesystem::path root = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = root / ("dashboard-test-" + std::to_string(random() % 1000000000000ull));
    // create_directory returns false for a directory that already exists, so a name in use leads
    // to another attempt, not to a shared directory.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no free name for a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor, which
  // would end the program.
  std::filesystem::remove_all(path_, ec);
}

void write_text(const std::filesystem::path& path, const std::string& bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // A missing or empty file inserts nothing and only sets the fail bit on s, so str() is empty.
  s << in.rdbuf();
  return s.str();
}

}  // namespace dashboard::testing
