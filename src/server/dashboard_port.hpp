// The port our dashboard is served on. With PAPYRN_DASHBOARD_PORT set it is
// that one and no other. Without it, the default port or, when another user of
// the computer has a program there, one of the few after it; whichever process
// settles on one records it beside the database, so that the window, the
// notifications and a later start reach the same port.
#pragma once

#include <filesystem>
#include <vector>

#include "common/settings.hpp"

namespace dashboard::server {

// How many ports after the default one may be taken instead.
inline constexpr int FALLBACK_PORTS = 20;

std::filesystem::path port_file_path(const common::Settings& settings);

// The ports a server start tries, in order: DASHBOARD_PORT alone when the
// variable is set, else DASHBOARD_PORT and the FALLBACK_PORTS after it.
std::vector<int> candidate_ports(const common::Settings& settings);

// The port to reach the dashboard at: DASHBOARD_PORT when the variable is
// set; else the recorded port when it is one of the candidates, else
// DASHBOARD_PORT. Never throws.
int dashboard_port(const common::Settings& settings) noexcept;

// Records `port` as the one to reach, when the variable is not set: the
// record is removed for DASHBOARD_PORT itself. Never throws; a record that
// cannot be written or removed stays as it was.
void record_dashboard_port(const common::Settings& settings, int port) noexcept;

}  // namespace dashboard::server
