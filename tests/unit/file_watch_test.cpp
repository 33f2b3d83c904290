// The watch on the README's folder: what it reports, how often, and that it
// wakes whoever waits for it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "shell/file_watch.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

class FileWatch : public testing::Test {
 protected:
  void SetUp() override {
    readme = dir.write("README.md", "# um\n");
    watch = shell::watch_file(readme, [this] { ++wakes; });
  }

  // Waits (within a generous deadline) for the watch to wake its owner
  // `count` times in all; then whether it reports the change.
  bool reported_after(int count) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (wakes < count && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    return wakes >= count && watch->changed();
  }

  // Long past the settling time: any report due has been made.
  static void let_it_settle() { std::this_thread::sleep_for(std::chrono::milliseconds(4 * shell::watch_settle_ms)); }

  TempDir dir;
  std::filesystem::path readme;
  std::atomic<int> wakes{0};
  std::unique_ptr<shell::FileWatch> watch;
};

TEST_F(FileWatch, ReportsEveryWayAnEditorChangesTheFile) {
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"append", [&] { std::ofstream(readme, std::ios::app) << "mais\n"; }},
      {"save by rename", [&] {
         const auto temp = dir.write(".README.md.swp", "# novo\n");
         std::filesystem::rename(temp, readme);
       }},
      {"delete", [&] { std::filesystem::remove(readme); }},
      {"create again", [&] { dir.write("README.md", "# de volta\n"); }},
  };
  int expected = 0;
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.make();
    EXPECT_TRUE(reported_after(++expected));
    let_it_settle();
    EXPECT_EQ(wakes, expected) << "one change, one report";
    EXPECT_FALSE(watch->changed()) << "a report is taken once";
  }
}

TEST_F(FileWatch, ASaveInSeveralWritesIsReportedOnce) {
  {
    std::ofstream out(readme, std::ios::trunc);
    for (int i = 0; i < 20; ++i) out << "linha " << i << "\n" << std::flush;
  }
  EXPECT_TRUE(reported_after(1));
  let_it_settle();
  EXPECT_EQ(wakes, 1);
}

TEST_F(FileWatch, OtherFilesInTheFolderAreNotReported) {
  dir.write("notes.md", "x");
  std::filesystem::rename(dir.write("a.tmp", "y"), dir.path() / "b.tmp");
  let_it_settle();
  EXPECT_EQ(wakes, 0);
  EXPECT_FALSE(watch->changed());
  // It still watches.
  dir.write("README.md", "# dois\n");
  EXPECT_TRUE(reported_after(1));
}

TEST(FileWatchOfAMissingFolder, NeverReportsAndStopsCleanly) {
  auto watch = shell::watch_file("/nonexistent-folder-of-orvalen/README.md", [] { FAIL() << "woken"; });
  EXPECT_FALSE(watch->changed());
}

}  // namespace
