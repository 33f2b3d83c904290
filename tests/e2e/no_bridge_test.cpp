// The viewer where no screen reader can be reached: whatever keeps the
// accessibility bridge from starting, the window shows its first frame,
// takes keys and closes as it does with a screen reader listening.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer.h"
#include "x11_harness.h"

namespace {

using namespace e2e;

// A socket nobody listens on.
constexpr char kGoneBus[] = "unix:path=/nonexistent/orvalen-test-bus";

struct NoBridgeCase {
  const char* name;
  std::vector<std::string> env;  // added to a display and nothing else of D-Bus or AT-SPI
  int most_stderr_lines;
};
void PrintTo(const NoBridgeCase& c, std::ostream* out) { *out << c.name; }

std::vector<std::string> environment_for(const XServer& server, const std::vector<std::string>& added) {
  std::vector<std::string> env;
  for (const std::string& entry : server.environment())
    if (!entry.starts_with("DBUS_") && !entry.starts_with("AT_SPI") && !entry.starts_with("NO_AT_BRIDGE="))
      env.push_back(entry);
  env.insert(env.end(), added.begin(), added.end());
  return env;
}

// GLib starts each warning with an empty line.
long written_lines(const std::string& text) {
  long lines = 0;
  bool blank = true;
  for (char c : text) {
    if (c == '\n') {
      if (!blank) ++lines;
      blank = true;
    } else {
      blank = false;
    }
  }
  return lines + (blank ? 0 : 1);
}

class NoBridge : public testing::TestWithParam<NoBridgeCase> {};

TEST_P(NoBridge, ShowsTheFirstFrameAndRunsOn) {
  XServer server;
  ASSERT_TRUE(server.ok());
  TempDir dir;
  Program program(install_copy(dir), {}, dir.path(), environment_for(server, GetParam().env));
  const auto window = server.wait_for_window(program);
  ASSERT_TRUE(window) << "no first frame; stderr:\n" << program.stderr_so_far();
  // The bridge is tried after the first frame; the loop must still answer,
  // and keys must still reach the window.
  ASSERT_TRUE(server.ping(*window)) << "stderr:\n" << program.stderr_so_far();
  ASSERT_TRUE(server.press_key(*window, "F5"));
  ASSERT_TRUE(server.ping(*window)) << "stderr:\n" << program.stderr_so_far();

  server.close(*window);
  const auto exit = program.wait_exit();
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->status, 0);
  EXPECT_LE(written_lines(exit->stderr_text), GetParam().most_stderr_lines)
      << exit->stderr_text;
}

INSTANTIATE_TEST_SUITE_P(
    , NoBridge,
    testing::Values(NoBridgeCase{"NoSessionBus", {}, 0},
                    NoBridgeCase{"SessionBusGone", {std::string("DBUS_SESSION_BUS_ADDRESS=") + kGoneBus}, 1},
                    NoBridgeCase{"StaleAccessibilityBus", {std::string("AT_SPI_BUS_ADDRESS=") + kGoneBus}, 1},
                    // The same stale bus, never tried: not a word.
                    NoBridgeCase{"NoAtBridge", {std::string("AT_SPI_BUS_ADDRESS=") + kGoneBus, "NO_AT_BRIDGE=1"}, 0}),
    [](const testing::TestParamInfo<NoBridgeCase>& row) { return std::string(row.param.name); });

}  // namespace
