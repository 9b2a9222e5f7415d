// Another account of this computer for the tests of what the dashboard
// refuses to programs of other users: "nobody", reached through runuser,
// which only root may use. POSIX only.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/http_client.hpp"
#include "support/subprocess.hpp"

namespace dashboard::testing {

// Why no program can be run as another user here (not root, no runuser, no
// such account), or nothing when one can.
std::optional<std::string> other_user_missing();

// The command line that runs `argv` as that user. REQUIRES: argv[0] is a path.
std::vector<std::string> as_other_user(const std::vector<std::string>& argv);

// A program run as that user, with the current environment plus `env`; its
// standard output is read after the line that names its process. It is
// killed when this object goes, if it still runs.
class OtherUserProgram {
 public:
  OtherUserProgram(const std::vector<std::string>& argv, const std::map<std::string, std::optional<std::string>>& env);
  ~OtherUserProgram();
  OtherUserProgram(const OtherUserProgram&) = delete;
  OtherUserProgram& operator=(const OtherUserProgram&) = delete;

  // Ctrl+C, sent to the program itself: runuser passes no SIGINT on.
  void interrupt();
  // The exit status, or nothing when it still runs after `timeout`.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  std::string read_lines(int lines, std::chrono::milliseconds timeout);

 private:
  std::unique_ptr<Subprocess> runner_;
  int pid_ = -1;
  bool ended_ = false;
};

// Makes `dir` and everything in it that user's, so that a program of theirs
// can use it as its own; the test, as root, still removes it.
void give_to_other_user(const std::filesystem::path& dir);

// `request` sent as it stands to 127.0.0.1:`port` by a program of that user,
// and the whole reply it read.
RawResponse send_raw_as_other_user(int port, const std::string& request);

}  // namespace dashboard::testing
