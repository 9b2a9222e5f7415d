// A private temporary directory that lives as long as its owner: created in the
// system's temporary directory with a given prefix and a random part, removed
// with everything in it when the owner goes out of scope, on every path.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace dashboard::platform {

class TempDir {
 public:
  // Creates <system temporary directory>/<prefix><random part>, readable by
  // this user only. Throws std::system_error when it cannot be created.
  explicit TempDir(std::string_view prefix);
  // Removes the directory and its contents; never throws (a directory that
  // cannot be removed is left behind).
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace dashboard::platform
