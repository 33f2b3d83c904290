/*
 * Runs shell::open_link against a small script named xdg-open, placed first on PATH, and checks
 * what reaches it. The script writes its arguments to a file beside itself, which the tests then
 * poll for, since the opener runs as a separate process. A missing file is how the refusal test
 * sees that nothing was started. Another test looks in /proc for ended children, and
 * shell::refusal_of is checked by itself against a table of destinations. PATH belongs to the
 * whole process, so it is put back after each test.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "shell/link_policy.h"
#include "shell/open_link.h"
#include "support/temp_dir.h"

namespace {

// A stand-in for xdg-open first on PATH, writing the arguments it got.
class OpenLink : public testing::Test {
 protected:
  void SetUp() override {
    // getenv gives null for an unset PATH, which a std::string cannot be built from, so unset is
    // kept as empty.
    saved_path_ = getenv("PATH") ? getenv("PATH") : "";
    // $0 is the path the script was started by, so its output lands in bin_ as xdg-open.args, the
    // file received() reads. One line per argument makes a split destination visible.
    const auto script = bin_.write("xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
    // Without the execute bit the search along PATH would pass over this script and could start
    // the desktop's own opener.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    setenv("PATH", (bin_.path().string() + ":" + saved_path_).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", saved_path_.c_str(), 1); }

  // What the opener received, once it has run (bounded wait).
  std::string received() {
    const auto file = bin_.path() / "xdg-open.args";
    // At most 500 waits of 10 ms, about 5 s, so an opener that never runs cannot hang the test.
    for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The shell creates the file before the loop writes into it, so existing does not yet mean
    // complete.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return TempDir::read_from(file);
  }

  TempDir bin_;
  std::string saved_path_;
};

TEST_F(OpenLink, HandsTheDestinationOverAsOneArgumentWithoutAShell) {
  // A shell would split this at the space and run the touch and id parts; split, the file would
  // hold two lines, the first ending in "/a".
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
    // Entries of /proc that are no process mostly have no stat file, and a process may end during
    // the walk; both are skipped.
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
  // Starts at 1 so that /proc is read at least once; collection then has about 2 s to happen.
  int zombies = 1;
  for (int i = 0; i < 200 && zombies > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    zombies = zombie_children();
  }
  EXPECT_EQ(zombies, 0);
}

TEST_F(OpenLink, StartsNothingForARefusedDestination) {
  EXPECT_FALSE(shell::open_link("steam://run/440"));
  EXPECT_FALSE(shell::open_link("java%0Ascript:alert(1)"));
  EXPECT_FALSE(shell::open_link("--help"));
  EXPECT_FALSE(shell::open_link("-x"));
  EXPECT_FALSE(shell::open_link(""));
  EXPECT_FALSE(shell::open_link(std::string("a\0b", 3)));
  // An opener started by mistake would need a moment to write its file, so its absence means
  // something only after a wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(bin_.path() / "xdg-open.args"));
}

// Destinations go to a browser, a mail program or as a local document, and
// nowhere else however they are spelt; local files the desktop would run
// rather than show are never handed over.
TEST(LinkPolicy, OpensTheWebMailAndDocumentsAndRefusesEveryOtherSchemeAndProgram) {
  using Reason = ui::LinkRefusal::Reason;
  TempDir dir;
  // The name has no extension, so it must be refused for what the file is, not for how it is
  // called.
  const auto program = dir.write("ferramenta", "#!/bin/sh\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  const auto text = dir.write("guia.md", "# guia\n");
  const std::string absolute = program.string();
  // An empty scheme is expected wherever the reason is not the scheme. A long one is cut for
  // display: "x" and 40 "y" come back as 24 characters and an ellipsis. In "ferr%61menta" the %61
  // is an "a", so it names the program above.
  const struct {
    std::string destination;
    std::optional<Reason> refused;  // nothing: opened
    std::string scheme = {};
  } cases[] = {
      {"https://example.org/setup.exe", {}},
      {"HTTP://example.org/", {}},
      {"  https://example.org/", {}},
      {"mailto:alguem@example.org", {}},
      {"MailTo:alguem@example.org", {}},
      {"#instalacao", {}},
      {text.string(), {}},
      {"file://" + text.string(), {}},
      {"docs/guia.md", {}},
      {"docs/a:b.md", {}},
      {"./c:d", {}},
      {"steam://run/440", Reason::scheme, "steam"},
      {"vscode://file/etc/passwd", Reason::scheme, "vscode"},
      {"smb://host/share", Reason::scheme, "smb"},
      {"javascript:alert(1)", Reason::scheme, "javascript"},
      {"data:text/html,hi", Reason::scheme, "data"},
      {"  JaVaScRiPt:alert(1)", Reason::scheme, "javascript"},
      {"java%0Ascript:alert(1)", Reason::scheme, "javascript"},
      {"java\nscript:alert(1)", Reason::scheme, "javascript"},
      {"\x01\x1f java\tscript:alert(1)", Reason::scheme, "javascript"},
      {"%6Aavascript:alert(1)", Reason::scheme, "javascript"},
      {"ftp://example.org/", Reason::scheme, "ftp"},
      {"x" + std::string(40, 'y') + ":z", Reason::scheme, "x" + std::string(23, 'y') + "\u2026"},
      {absolute, Reason::runs},
      {"file://" + absolute, Reason::runs},
      {"FILE://localhost" + absolute, Reason::runs},
      {"file:" + absolute, Reason::runs},
      {"file://" + dir.path().string() + "/ferr%61menta", Reason::runs},
      {"file://" + absolute + "?x=1", Reason::runs},
      {"atalho.desktop", Reason::runs},
      {"file:///usr/share/applications/algo.DESKTOP", Reason::runs},
      {"instalar.exe", Reason::runs},
      {"pacote.msi", Reason::runs},
      {"correr.bat", Reason::runs},
      {"app.jar", Reason::runs},
      {"--help", Reason::malformed},
      {" -x", Reason::malformed},
      {"", Reason::malformed},
      {" \t", Reason::malformed},
      {std::string("a\0b", 3), Reason::malformed},
  };
  for (const auto& c : cases) {
    const std::optional<ui::LinkRefusal> refused = shell::refusal_of(c.destination);
    // Stops here on a mismatch, since the lines below dereference both optionals.
    ASSERT_EQ(refused.has_value(), c.refused.has_value()) << c.destination;
    if (!refused) continue;
    EXPECT_EQ(refused->reason, *c.refused) << c.destination;
    EXPECT_EQ(refused->scheme, c.scheme) << c.destination;
  }
}

// What the opener is handed: the destination without the controls and
// spaces around it, or the line breaks and tabs within, that a browser
// drops; nothing else of it changes.
TEST_F(OpenLink, HandsOverTheDestinationAsABrowserReadsIt) {
  // The blanks at both ends go and "exa\nmple" is joined, but %20 stays encoded.
  ASSERT_TRUE(shell::open_link(" \thttps://exa\nmple.org/a%20b \r\n"));
  EXPECT_EQ(received(), "https://example.org/a%20b\n");
}

}  // namespace
