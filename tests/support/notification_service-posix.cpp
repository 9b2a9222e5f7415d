// The service's programs: dbus-daemon itself rather than dbus-run-session, so
// that killing the object's children leaves no bus behind; Debian's python3,
// which python3-dbusmock installs into; gdbus for the click and the readiness.
#include "support/notification_service.hpp"

#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace dashboard::testing {
namespace {

using namespace std::chrono_literals;

// Runs a private D-Bus session bus and, unless only the bus is wanted, a mocked notification
// daemon on it that logs its calls to a file. The constructor reads the bus address from the bus's
// own output and hands it to the daemon and to gdbus. After that, wait_for_notifications polls the
// log, and click has the mock emit the signal that a user's click would cause.
constexpr const char* PYTHON = "/usr/bin/python3";

bool is_program(const char* path) { return ::access(path, X_OK) == 0; }

int run_to_end(const std::vector<std::string>& argv) {
  Subprocess p(argv, {});
  // A program that has not ended after ten seconds gives -1, which missing takes for a failure and
  // click ignores.
  return p.wait(10s).value_or(-1);
}

std::size_t count_of(const std::string& text, const std::string& word) {
  std::size_t n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

}  // namespace

std::string NotificationService::missing() {
  for (const char* program : {"/usr/bin/dbus-daemon", "/usr/bin/gdbus", PYTHON}) {
    if (!is_program(program)) return std::string(program) + " is needed (scripts/install-deps installs it)";
  }
  if (run_to_end({PYTHON, "-c", "import dbusmock"}) != 0) {
    return "python3-dbusmock is needed (scripts/install-deps installs it)";
  }
  return {};
}

NotificationService::NotificationService(bool bus_only) {
  bus_ = std::make_unique<Subprocess>(
      std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"},
      std::map<std::string, std::optional<std::string>>{});
  address_ = bus_->read_lines(1, 10s);
  // The line end shows that the address came whole; it is then cut off, as it is no part of the
  // address.
  if (address_.empty() || address_.back() != '\n') throw std::runtime_error("dbus-daemon gave no address");
  address_.pop_back();
  if (bus_only) return;
  service_ = std::make_unique<Subprocess>(
      std::vector<std::string>{PYTHON, "-m", "dbusmock", "--template", "notification_daemon", "-l",
                               (dir_ / "calls.log").string()},
      std::map<std::string, std::optional<std::string>>{{"DBUS_SESSION_BUS_ADDRESS", address_}});
  // A started process does not own its bus name yet, so the bus is asked up to 100 times, 100 ms
  // apart, whether the name has an owner.
  for (int i = 0; i < 100; ++i) {
    Subprocess ask({"/usr/bin/gdbus", "call", "--address", address_, "--dest", "org.freedesktop.DBus",
                    "--object-path", "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner",
                    "org.freedesktop.Notifications"},
                   {});
    std::string answer = ask.read_lines(1, 5s);
    ask.wait(5s);
    if (answer.find("true") != std::string::npos) return;
    std::this_thread::sleep_for(100ms);
  }
  throw std::runtime_error("the notification service did not come up");
}

std::string NotificationService::wait_for_notifications(std::size_t count, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string log;
  for (;;) {
    log = read_text(dir_ / "calls.log");
    // The log is returned at the deadline too, perhaps with fewer than count calls, so the caller
    // has to check it. It is read before the clock, hence at least once even with a zero timeout.
    if (count_of(log, " Notify ") >= count || std::chrono::steady_clock::now() >= deadline) return log;
    std::this_thread::sleep_for(50ms);
  }
}

void NotificationService::click(unsigned id) const {
  // The signature us means an unsigned number and a string, and the angle brackets wrap the values
  // as variants: id 7 gives [<uint32 7>, <'default'>].
  run_to_end({"/usr/bin/gdbus", "call", "--address", address_, "--dest", "org.freedesktop.Notifications",
              "--object-path", "/org/freedesktop/Notifications", "--method", "org.freedesktop.DBus.Mock.EmitSignal",
              "org.freedesktop.Notifications", "ActionInvoked", "us",
              "[<uint32 " + std::to_string(id) + ">, <'default'>]"});
}

}  // namespace dashboard::testing
