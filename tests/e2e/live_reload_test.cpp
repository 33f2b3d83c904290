// The README changed from outside while the viewer shows it: the window
// follows with no key pressed, whichever way the file was changed, and a
// watched window left alone still does no work.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pictures.h"
#include "viewer.h"
#include "x11_harness.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

constexpr int kBarHeight = 42;
constexpr Rgb kPanel = hex(0x20242B);

// The lowest row of the document area with anything drawn on it.
int text_bottom(const Image& shot) {
  for (int y = shot.height - kBarHeight - 9; y >= 0; --y)
    for (int x = 0; x < 990; ++x)
      if (distance(shot.at(x, y), kPanel) > 60) return y;
  return -1;
}

std::vector<Rgb> bar_of(const Image& shot) {
  return std::vector<Rgb>(shot.pixels.end() - static_cast<std::ptrdiff_t>(kBarHeight * shot.width), shot.pixels.end());
}

// The error document names the path in inline code, on the code
// background no README of these tests has.
bool error_document(const Image& shot) { return shot.count(hex(0x242933)) > 200; }

class LiveReload : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(viewer.window);
    window = *viewer.window;
    readme = viewer.dir.path() / "README.md";
    // The pointer rests where nothing reacts to it; no key is ever pressed.
    ASSERT_TRUE(server.move_pointer(window, 900, 400));
    shown = picture_when(server, window, [](const Image&) { return true; });
    ASSERT_TRUE(shown);
    viewer.dir.write("README.md", "# Vigiado\n\nPrimeiro par\u00E1grafo.\n");
    ASSERT_TRUE(next_picture("rewrite", Clock::now()));
  }

  // The picture once it differs from the last one shown; how long that took
  // goes to the test's output.
  std::optional<Image> next_picture(const char* what, Clock::time_point changed_at) {
    const Image before = *shown;
    std::optional<Image> after;
    const auto deadline = changed_at + 10s;
    do {
      after = server.screenshot(window);
      if (!after || after->pixels != before.pixels) break;
      std::this_thread::sleep_for(5ms);
    } while (Clock::now() < deadline);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - changed_at).count();
    std::printf("%s: the window changed %lld ms after the file\n", what, static_cast<long long>(ms));
    if (after && after->pixels != before.pixels)
      after = picture_when(server, window, [](const Image&) { return true; });  // the frame may still be arriving
    if (after) shown = after;
    return after;
  }

  XServer server;
  Viewer viewer{server};
  WindowId window = 0;
  std::filesystem::path readme;
  std::optional<Image> shown;
};

TEST_F(LiveReload, AppendRenameDeleteAndCreateAreEachShownWithNoKeyPressed) {
  const Image first = *shown;

  std::ofstream(readme, std::ios::app) << "\nPar\u00E1grafo acrescentado de fora.\n";
  const auto appended = next_picture("append", Clock::now());
  ASSERT_TRUE(appended);
  EXPECT_GT(text_bottom(*appended), text_bottom(first)) << "no new paragraph; " << saved(*appended, "appended");
  EXPECT_TRUE(bar_of(*appended) != bar_of(first)) << "the counts did not change; " << saved(*appended, "appended");

  // As editors save: a new file written beside it, then moved over it.
  viewer.dir.write(".README.md.swp", "# Vigiado\n\nUm.\n\nDois.\n\nTr\u00EAs.\n\nQuatro.\n");
  std::filesystem::rename(viewer.dir.path() / ".README.md.swp", readme);
  const auto renamed = next_picture("save by rename", Clock::now());
  ASSERT_TRUE(renamed);
  EXPECT_GT(text_bottom(*renamed), text_bottom(*appended)) << saved(*renamed, "renamed");

  std::filesystem::remove(readme);
  const auto deleted = next_picture("delete", Clock::now());
  ASSERT_TRUE(deleted);
  EXPECT_TRUE(error_document(*deleted)) << saved(*deleted, "deleted");

  viewer.dir.write("README.md", "# Vigiado\n\nPrimeiro par\u00E1grafo.\n");
  const auto back = next_picture("create again", Clock::now());
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->pixels == first.pixels) << "not the first picture again; " << saved(*back, "back");

  ASSERT_TRUE(viewer.program.running());
  server.close(window);
  expect_clean_exit(viewer.program);
}

// The watch waits in the kernel; after a change it wakes the window for one
// frame and waits again.
TEST_F(LiveReload, AWatchedWindowLeftAloneUsesNoCpu) {
  std::ofstream(readme, std::ios::app) << "\nMais um.\n";
  ASSERT_TRUE(next_picture("append", Clock::now()));
  std::this_thread::sleep_for(2s);
  const auto before = viewer.program.cpu_ticks();
  std::this_thread::sleep_for(10s);
  const auto after = viewer.program.cpu_ticks();
  ASSERT_TRUE(before && after);
  EXPECT_EQ(*after - *before, 0) << "clock ticks of CPU time spent in 10 s with nothing to do";

  server.close(window);
  expect_clean_exit(viewer.program);
}

}  // namespace
