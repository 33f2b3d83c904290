/*
 * Checks how link destinations reach the desktop's opener and which are refused. The fixture puts
 * a recording script named xdg-open at the front of PATH, so open_link runs that script and the
 * tests read back the arguments it wrote. Since the opener runs as a separate process, its effects
 * are awaited by polling with a limit. The rules in may_open are tested directly, without starting
 * anything.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "shell/open_link.h"
#include "support/temp_dir.h"

namespace {

// A stand-in for xdg-open first on PATH, writing the arguments it got.
class OpenLink : public testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string because setenv may invalidate what getenv returned. An unset PATH is
    // treated as empty and restored as such.
    saved_path_ = getenv("PATH") ? getenv("PATH") : "";
    // Writes each argument on its own line to a file beside the script, so a destination split in
    // two would show as two lines.
    const auto script = bin_.write("xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    setenv("PATH", (bin_.path().string() + ":" + saved_path_).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", saved_path_.c_str(), 1); }

  // What the opener received, once it has run (bounded wait).
  std::string received() {
    const auto file = bin_.path() / "xdg-open.args";
    // Gives up after 500 waits of 10 ms, about five seconds.
    for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The shell creates the file when it sets up the redirection, before anything is printed, so
    // its existence alone could mean an empty file.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return TempDir::read_from(file);
  }

  TempDir bin_;
  std::string saved_path_;
};

TEST_F(OpenLink, HandsTheDestinationOverAsOneArgumentWithoutAShell) {
  // A shell would split this at the space and act on "&", ";", "$(...)" and the backticks,
  // creating a file named pwned in the working directory.
  const std::string destination = "https://example.org/a b?x=1&y=$(touch pwned);`id`";
  ASSERT_TRUE(shell::open_link(destination));
  EXPECT_EQ(received(), destination + "\n");
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

// Children of this process that have ended but were never collected.
int zombie_children() {
  int zombies = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // Skips entries of /proc that are not processes, and processes that ended during the scan.
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: comm may hold spaces, so read after ")".
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    char state = 0;
    int parent = 0;
    rest >> state >> parent;
    if (parent == ::getpid() && state == 'Z') ++zombies;
  }
  return zombies;
}

TEST_F(OpenLink, AFinishedOpenerIsCollectedWithoutBeingAskedFor) {
  ASSERT_TRUE(shell::open_link("https://example.org/"));
  received();
  // Starts at 1 so that the loop takes at least one real count; it then polls for up to about two
  // seconds.
  int zombies = 1;
  for (int i = 0; i < 200 && zombies > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    zombies = zombie_children();
  }
  EXPECT_EQ(zombies, 0);
}

TEST_F(OpenLink, RefusesDestinationsThatWouldReadAsOptions) {
  EXPECT_FALSE(shell::open_link("--help"));
  EXPECT_FALSE(shell::open_link("-x"));
  EXPECT_FALSE(shell::open_link(""));
  // The explicit length keeps the NUL inside the string. As a program argument it would be cut to
  // "a".
  EXPECT_FALSE(shell::open_link(std::string("a\0b", 3)));
  // Nothing should start, so there is no event to wait for; the pause gives a wrongly started
  // script time to leave its file.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(bin_.path() / "xdg-open.args"));
}

// Local files the desktop would run rather than show are never handed to
// the opener; everything else goes as written.
TEST(MayOpen, RefusesLocalFilesThatWouldRunAndPassesEverythingElse) {
  TempDir dir;
  const auto program = dir.write("ferramenta", "#!/bin/sh\n");
  // The file has no extension, so its execute permission is what marks it as a program.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  const auto text = dir.write("guia.md", "# guia\n");
  const std::string absolute = program.string();
  // The refused spellings of one program cover a bare path, several forms of file URL, a query,
  // and an escape: "%61" is "a", so "ferr%61menta" names ferramenta. Names such as "instalar.exe"
  // are refused by extension though no such file was made, while the https address ending in
  // ".exe" passes because it is not local.
  const struct {
    std::string destination;
    bool allowed;
  } cases[] = {
      {"https://example.org/setup.exe", true},
      {"mailto:alguem@example.org", true},
      {"#instalacao", true},
      {text.string(), true},
      {"file://" + text.string(), true},
      {"docs/guia.md", true},
      {absolute, false},
      {"file://" + absolute, false},
      {"FILE://localhost" + absolute, false},
      {"file:" + absolute, false},
      {"file://" + dir.path().string() + "/ferr%61menta", false},
      {"file://" + absolute + "?x=1", false},
      {"atalho.desktop", false},
      {"file:///usr/share/applications/algo.DESKTOP", false},
      {"instalar.exe", false},
      {"pacote.msi", false},
      {"correr.bat", false},
      {"app.jar", false},
      {"--help", false},
      {"", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::may_open(c.destination), c.allowed) << c.destination;
}

}  // namespace
