// Time from exec to the first frame on screen, under a private Xvfb: the
// window answering a _NET_WM_PING means its event loop runs, which it only
// reaches after presenting its first frame. Prints each run and the median.
// Run: build/bench/startup_bench [BENCH_README=path/to/README.md in the environment]
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "e2e/x11_harness.h"
#include "support/temp_dir.h"

namespace {

TEST(Startup, ExecToFirstFrame) {
  e2e::XServer server;
  ASSERT_TRUE(server.ok());
  TempDir folder;
  std::filesystem::copy_file(ORVALEN_BINARY, folder.path() / "orvalen");
  // Any README can be timed: BENCH_README names it (default: the project's).
  const char* readme = std::getenv("BENCH_README");
  std::filesystem::copy_file(readme ? readme : README_FILE, folder.path() / "README.md");
  std::vector<double> ms;
  for (int run = 0; run < 6; ++run) {
    const auto start = std::chrono::steady_clock::now();
    e2e::Program program(folder.path() / "orvalen", {}, folder.path(), server.environment());
    const auto window = server.wait_for_window(program);
    ASSERT_TRUE(window);
    ASSERT_TRUE(server.ping(*window));
    const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    if (run > 0) ms.push_back(elapsed.count());  // the first run warms the caches
    server.close(*window);
    ASSERT_TRUE(program.wait_exit());
  }
  for (double m : ms) std::printf("exec to first frame: %.1f ms\n", m);
  std::sort(ms.begin(), ms.end());
  std::printf("median of %zu: %.1f ms\n", ms.size(), ms[ms.size() / 2]);
}

}  // namespace
