// The dashboard's port without a server: the ports a start may try, the
// record beside the database and what it is read as (only a port a start
// could have settled on counts), and a chosen port, which no record overrides.
#include "server/dashboard_port.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.hpp"

namespace dashboard::server {
namespace {

// Works on settings alone, each test in a temporary directory of its own, so a record written by
// one cannot reach another. The settings go through candidate_ports, dashboard_port and
// record_dashboard_port, and the record file is the only state that links a write to a later read.
// Left at its defaults, the helper gives port 8787 marked as not chosen.
common::Settings settings_in(const testing::TempDir& dir, int port = 8787, bool chosen = false) {
  common::Settings s = common::Settings::in_directory(dir / "state");
  s.DASHBOARD_PORT = port;
  s.DASHBOARD_PORT_SET = chosen;
  return s;
}

TEST(DashboardPort, TheDefaultAndTheFewAfterItAreTriedUnlessAPortIsChosen) {
  testing::TempDir dir;
  std::vector<int> tried = candidate_ports(settings_in(dir));
  ASSERT_EQ(tried.size(), static_cast<std::size_t>(FALLBACK_PORTS + 1));
  EXPECT_EQ(tried.front(), 8787);
  EXPECT_EQ(tried.back(), 8787 + FALLBACK_PORTS);
  EXPECT_EQ(candidate_ports(settings_in(dir, 8787, true)), std::vector<int>{8787});
  // The list is cut at 65535, the highest TCP port: from 65530 it holds six ports instead of
  // FALLBACK_PORTS + 1.
  EXPECT_EQ(candidate_ports(settings_in(dir, 65530)), (std::vector<int>{65530, 65531, 65532, 65533, 65534, 65535}));
}

TEST(DashboardPort, OnlyARecordOfAPortAStartCouldTakeCounts) {
  // 8807 is the last port tried from 8787 and still counts; 8808 and 8786 lie just outside the
  // range and read as the default. White space around the number is accepted, but a second number
  // or a stray letter voids the whole record.
  static const struct {
    const char* record;  // nullptr: no file
    int expected;
  } cases[] = {
      {nullptr, 8787},   {"8790\n", 8790}, {"8807\n", 8807}, {" 8788 \r\n", 8788}, {"8808\n", 8787},
      {"8786\n", 8787},  {"80\n", 8787},   {"", 8787},       {"87a\n", 8787},      {"8790 8791\n", 8787},
      {"-8790\n", 8787}, {"\xff\xfe", 8787},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    const common::Settings s = settings_in(dir);
    if (c.record) testing::write_text(port_file_path(s), c.record);
    EXPECT_EQ(dashboard_port(s), c.expected) << (c.record ? c.record : "(none)");
  }
}

TEST(DashboardPort, TheRecordLiesBesideTheDatabaseAndExistsOnlyForAnotherPort) {
  testing::TempDir dir;
  const common::Settings s = settings_in(dir);
  EXPECT_EQ(port_file_path(s), s.DB_PATH.parent_path() / "papyrn-port");

  record_dashboard_port(s, 8789);
  EXPECT_EQ(testing::read_text(port_file_path(s)), "8789\n");
  EXPECT_EQ(dashboard_port(s), 8789);

  // The record of 8789 has to go here, or the next read would still return it.
  record_dashboard_port(s, 8787);
  EXPECT_FALSE(std::filesystem::exists(port_file_path(s))) << "the default port needs no record";
  EXPECT_EQ(dashboard_port(s), 8787);
}

TEST(DashboardPort, AChosenPortIsNeitherRecordedNorOverridden) {
  testing::TempDir dir;
  const common::Settings free = settings_in(dir);
  record_dashboard_port(free, 8790);
  // Shares the directory with the record of 8790, a port that would count, so only the chosen flag
  // keeps it from being returned.
  const common::Settings chosen = settings_in(dir, 8787, true);
  EXPECT_EQ(dashboard_port(chosen), 8787);
  record_dashboard_port(chosen, 8791);
  EXPECT_EQ(testing::read_text(port_file_path(free)), "8790\n") << "left as it was";
}

}  // namespace
}  // namespace dashboard::server
