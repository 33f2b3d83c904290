#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "shell/open_link.h"
#include "support/temp_dir.h"

namespace {

// A stand-in for xdg-open first on PATH, writing the arguments it got.
class OpenLink : public testing::Test {
 protected:
  void SetUp() override {
    saved_path_ = getenv("PATH") ? getenv("PATH") : "";
    const auto script = bin_.write("xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    setenv("PATH", (bin_.path().string() + ":" + saved_path_).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", saved_path_.c_str(), 1); }

  // What the opener received, once it has run (bounded wait).
  std::string received() {
    const auto file = bin_.path() / "xdg-open.args";
    for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      shell::reap_link_openers();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return TempDir::read_from(file);
  }

  TempDir bin_;
  std::string saved_path_;
};

TEST_F(OpenLink, HandsTheDestinationOverAsOneArgumentWithoutAShell) {
  const std::string destination = "https://example.org/a b?x=1&y=$(touch pwned);`id`";
  ASSERT_TRUE(shell::open_link(destination));
  EXPECT_EQ(received(), destination + "\n");
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(OpenLink, RefusesDestinationsThatWouldReadAsOptions) {
  EXPECT_FALSE(shell::open_link("--help"));
  EXPECT_FALSE(shell::open_link("-x"));
  EXPECT_FALSE(shell::open_link(""));
  EXPECT_FALSE(shell::open_link(std::string("a\0b", 3)));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(bin_.path() / "xdg-open.args"));
}

}  // namespace
