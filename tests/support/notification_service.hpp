// A freedesktop notification service of the test's own: a private session bus
// (dbus-daemon) with python-dbusmock's notification template on it, which logs
// every call it gets. Linux only; both processes end with the object.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "support/subprocess.hpp"
#include "support/temp_dir.hpp"

namespace dashboard::testing {

class NotificationService {
 public:
  // What this machine lacks for it (a skip reason), or empty.
  static std::string missing();

  // Starts the bus and, unless `bus_only`, the service on it; throws
  // std::runtime_error when either does not come up.
  explicit NotificationService(bool bus_only = false);

  // The bus, for DBUS_SESSION_BUS_ADDRESS.
  const std::string& address() const { return address_; }

  // The service's log once it holds `count` Notify calls, or when `timeout`
  // passes: one line per call, its arguments as Python writes them.
  std::string wait_for_notifications(std::size_t count, std::chrono::milliseconds timeout) const;

  // What the desktop sends when the user clicks notification `id`.
  void click(unsigned id) const;

 private:
  TempDir dir_;
  std::unique_ptr<Subprocess> bus_;
  std::unique_ptr<Subprocess> service_;
  std::string address_;
};

}  // namespace dashboard::testing
