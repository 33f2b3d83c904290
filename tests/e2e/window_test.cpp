// The real binary on a private X server, seen from outside: what a window
// manager reads from its window, what a user sees and does, how it ends.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "viewer.h"
#include "x11_harness.h"

namespace {

using namespace e2e;

constexpr char kTitle[] = "Leitor de README - orvalen";

template <class Case>
std::string case_name(const testing::TestParamInfo<Case>& row) {
  return row.param.name;
}

// --- Start-up: the window as the window manager gets it, then a close -------

struct StartCase {
  const char* name;
  std::vector<std::string> args;
  int xft_dpi;  // 0: not set
  Size client;
  Size minimum;
};
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class Start : public testing::TestWithParam<StartCase> {};

TEST_P(Start, OpensTheMainWindowAndClosesCleanly) {
  const StartCase& c = GetParam();
  // A denser screen has as many more pixels, so the scaled window still fits
  // and can be read back whole.
  const int density = c.xft_dpi > 0 ? c.xft_dpi : 96;
  XServer server({{1600 * density / 96, 1200 * density / 96}, c.xft_dpi});
  ASSERT_TRUE(server.ok());
  Viewer viewer(server, c.args);
  ASSERT_TRUE(viewer.window);
  const WindowId window = *viewer.window;

  EXPECT_EQ(server.title(window), kTitle);
  EXPECT_EQ(server.client_size(window), c.client);
  EXPECT_EQ(server.min_size(window), c.minimum);

  const auto icon = server.icon(window);
  ASSERT_TRUE(icon) << "no _NET_WM_ICON";
  EXPECT_EQ(icon->size, (Size{1024, 1024}));
  EXPECT_EQ(icon->pixels, 1024u * 1024u) << "the icon property is cut short";

  // The root's colour shows through wherever the first frame did not reach.
  const auto shot = server.screenshot(window);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->count(XServer::root_colour()), 0u) << "pixels the program never drew";

  server.close(window);
  expect_clean_exit(viewer.program);
}

// The program takes no arguments: any it is given must leave the start as it is.
INSTANTIATE_TEST_SUITE_P(
    , Start,
    testing::Values(StartCase{"NoArguments", {}, 0, {1024, 680}, {480, 320}},
                    StartCase{"ExtraArguments", {"--help", "outro.md", "-", ""}, 0, {1024, 680}, {480, 320}},
                    StartCase{"Xft144dpi", {}, 144, {1536, 1020}, {720, 480}},
                    StartCase{"Xft192dpi", {}, 192, {2048, 1360}, {960, 640}}),
    case_name<StartCase>);

// --- No X server to talk to -------------------------------------------------

struct NoServerCase {
  const char* name;
  std::string display;  // empty: DISPLAY not set at all
};
void PrintTo(const NoServerCase& c, std::ostream* out) { *out << c.name; }

class NoServer : public testing::TestWithParam<NoServerCase> {};

TEST_P(NoServer, FailsWithOneErrorLine) {
  TempDir dir;
  Program program(install_copy(dir), {}, dir.path(), environment_with_display(GetParam().display));
  const auto exit = program.wait_exit();
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->status, 1);
  const std::string& err = exit->stderr_text;
  EXPECT_TRUE(std::regex_match(err, std::regex("Error: [^\n]+\n"))) << "not one \"Error: ...\" line:\n" << err;
}

INSTANTIATE_TEST_SUITE_P(, NoServer,
                         testing::Values(NoServerCase{"DisplayUnset", ""},
                                         // Far above the numbers Xvfb picks (it counts up from 0);
                                         // "unix:" keeps Xlib from trying the network instead.
                                         NoServerCase{"DisplayUnreachable", "unix:65000"}),
                         case_name<NoServerCase>);

// --- Input the program must survive -----------------------------------------

struct InputCase {
  const char* name;
  std::function<bool(XServer&, WindowId)> act;
};
void PrintTo(const InputCase& c, std::ostream* out) { *out << c.name; }

class Input : public testing::TestWithParam<InputCase> {};

TEST_P(Input, LeavesTheWindowOpen) {
  XServer server;
  ASSERT_TRUE(server.ok());
  Viewer viewer(server);
  ASSERT_TRUE(viewer.window);
  const WindowId window = *viewer.window;

  ASSERT_TRUE(GetParam().act(server, window)) << "xdotool failed";
  // Once it answers, the program has handled the input sent before.
  if (!server.ping(window)) {
    const auto exit = viewer.program.wait_exit();
    ASSERT_TRUE(exit);
    FAIL() << "the input ended the program with status " << exit->status << "; stderr:\n" << exit->stderr_text;
  }
  EXPECT_TRUE(server.viewable(window));

  server.close(window);
  expect_clean_exit(viewer.program);
}

INSTANTIATE_TEST_SUITE_P(, Input,
                         testing::Values(InputCase{"F5", [](XServer& s, WindowId w) { return s.press_key(w, "F5"); }},
                                         InputCase{"ClickInside",
                                                   [](XServer& s, WindowId w) { return s.click(w, 512, 340); }}),
                         case_name<InputCase>);

}  // namespace
