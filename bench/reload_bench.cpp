// Time from a change to the frame that shows it, under a private Xvfb: a
// file written from outside (the watch, with its settling time) against
// F5 pressed in the window (the reference, measured in the same run). Both
// are timed the same way: screenshots in a tight loop until the window's
// picture changes. Prints each run, the medians and their ratio.
// Run: build/bench/reload_bench
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "e2e/x11_harness.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

TEST(Reload, ChangeToNewFrame) {
  e2e::XServer server;
  ASSERT_TRUE(server.ok());
  TempDir folder;
  std::filesystem::copy_file(ORVALEN_BINARY, folder.path() / "orvalen");
  const auto readme = folder.write("README.md", "# Recarga\n");
  e2e::Program program(folder.path() / "orvalen", {}, folder.path(), server.environment());
  const auto window = server.wait_for_window(program);
  ASSERT_TRUE(window);
  ASSERT_TRUE(server.move_pointer(*window, 900, 400));

  // Each run adds a line, so every change has something new to show.
  int line = 0;
  const auto time_change = [&](const std::function<void()>& change) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the loop is idle again
    const auto before = server.screenshot(*window);
    std::ofstream(readme, std::ios::app) << "\nlinha " << ++line << "\n";
    const auto start = Clock::now();
    change();
    for (;;) {
      const auto shot = server.screenshot(*window);
      if (!shot || shot->pixels != before->pixels || Clock::now() - start > std::chrono::seconds(10)) break;
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  std::vector<double> f5, watched;
  for (int run = 0; run < 8; ++run) {
    // F5 first: the watch then has nothing left to report for this line.
    f5.push_back(time_change([&] { server.press_key(*window, "F5"); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    watched.push_back(time_change([] {}));
    std::printf("run %d: F5 %.1f ms, file written %.1f ms\n", run, f5.back(), watched.back());
  }
  std::printf("median: F5 %.1f ms, file written %.1f ms, ratio %.2f\n", median(f5), median(watched),
              median(watched) / median(f5));
  server.close(*window);
  ASSERT_TRUE(program.wait_exit());
}

}  // namespace
