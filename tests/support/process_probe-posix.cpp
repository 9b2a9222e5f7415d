// On Linux a process is gone when /proc no longer lists it or lists it as a
// zombie: a SIGKILLed process whose parent is gone may stay a zombie until
// init reaps it, and it runs no more either way.
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "support/process_probe.hpp"

namespace dashboard::testing {
namespace {

bool is_running(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto close = stat.rfind(") ");
  if (close == std::string::npos || close + 2 >= stat.size()) return false;
  char state = stat[close + 2];
  return state != 'Z' && state != 'X';
}

}  // namespace

bool process_gone(int pid, std::chrono::milliseconds limit) {
  for (auto until = std::chrono::steady_clock::now() + limit;;) {
    if (!is_running(pid)) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace dashboard::testing
