// What the pointer does on a real X server: links open on a click and only
// where they are drawn, a refused one says so and starts nothing, openers
// leave no zombie behind, and a drag past the window's edge on a scaled
// display keeps its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fake_opener.h"
#include "pictures.h"
#include "viewer.h"
#include "x11_harness.h"

namespace {

using namespace e2e;

// A table whose second column is one long link running far past the right
// edge of the document, which ends at x 996 (28 pt in from the window's
// edge); its data row is at y 52 to 71.
constexpr char kReadme[] =
    "| a | b |\n|---|---|\n| c | [uma liga\u00E7\u00E3o com um texto muito mais comprido do que a janela, que continua "
    "sem parar at\u00E9 muito depois da margem direita da tabela](https://example.org/destino) |\n";
constexpr int kRowY = 61;

TEST(Links, OpenOnAClickOnlyWhereDrawnAndLeaveNoZombie) {
  XServer server;
  ASSERT_TRUE(server.ok());
  TempDir dir;
  FakeOpener opener;
  Program program(install_copy(dir, kReadme), {}, dir.path(), opener.environment(server));
  const auto window = server.wait_for_window(program);
  ASSERT_TRUE(window);

  // The margin beyond the table's cut-off edge is not the link.
  ASSERT_TRUE(server.click(*window, 1008, kRowY));
  // A drag that starts on the link opens nothing, even back on it, and
  // however quick: no frame need see the pointer away from the link.
  ASSERT_TRUE(server.mouse_button(*window, 600, kRowY, true));
  ASSERT_TRUE(server.move_pointer(*window, 600, 200));
  ASSERT_TRUE(server.move_pointer(*window, 600, kRowY + 4));
  ASSERT_TRUE(server.mouse_button(*window, 600, kRowY + 4, false));
  ASSERT_TRUE(server.ping(*window));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(opener.received(0), "");

  // A click on the drawn part opens it, once.
  ASSERT_TRUE(server.click(*window, 900, kRowY));
  ASSERT_TRUE(server.ping(*window));
  EXPECT_EQ(opener.received(1), "https://example.org/destino\n");

  // Two seconds on, with the window idle, the finished opener is gone.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_EQ(program.zombie_children(), 0);
  EXPECT_EQ(opener.received(1), "https://example.org/destino\n");

  server.close(*window);
  expect_clean_exit(program);
}

// A click on a link to a scheme no browser opens itself starts nothing and
// says so in a tooltip by the pointer, which goes when the pointer moves on.
TEST(Links, ARefusedSchemeStartsNothingAndSaysSoByThePointer) {
  XServer server;
  ASSERT_TRUE(server.ok());
  TempDir dir;
  FakeOpener opener;
  Program program(install_copy(dir, "[jogo](steam://run/440)\n"), {}, dir.path(), opener.environment(server));
  const auto window = server.wait_for_window(program);
  ASSERT_TRUE(window);
  ASSERT_TRUE(server.move_pointer(*window, 600, 400));
  const auto idle = picture_when(server, *window, [](const Image&) { return true; });
  ASSERT_TRUE(idle);
  const auto link = ink_box(*idle, Box{0, 0, 400, 80}, has_hue);
  ASSERT_TRUE(link) << "no link drawn; " << saved(*idle, "idle");
  // Below and right of the pointer, where a tooltip stands.
  const Box note{link->centre_x() + 4, link->bottom + 2, link->centre_x() + 240, link->bottom + 40};

  ASSERT_TRUE(server.click(*window, link->centre_x(), link->centre_y()));
  const auto told =
      picture_when(server, *window, [&](const Image& s) { return crop(s, note).pixels != crop(*idle, note).pixels; });
  ASSERT_TRUE(told);
  EXPECT_TRUE(crop(*told, note).pixels != crop(*idle, note).pixels) << "no tooltip; " << saved(*told, "told");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(opener.received(0), "");

  ASSERT_TRUE(server.move_pointer(*window, 600, 400));
  const auto after =
      picture_when(server, *window, [&](const Image& s) { return crop(s, note).pixels == crop(*idle, note).pixels; });
  ASSERT_TRUE(after);
  EXPECT_TRUE(crop(*after, note).pixels == crop(*idle, note).pixels) << "the tooltip stayed; " << saved(*after, "after");
  EXPECT_EQ(opener.received(0), "");
  server.close(*window);
  expect_clean_exit(program);
}

// At scale 2 (Xft.dpi 192), a drag of the document that leaves the window
// sideways and comes back must move the document by exactly the pointer's
// travel, as the same drag kept inside does.
TEST(Drag, PastTheWindowsEdgeAtScaleTwoKeepsItsPlace) {
  XServer server(ServerOptions{{2800, 1800}, 192});
  ASSERT_TRUE(server.ok());
  std::string readme;
  for (int i = 0; i < 300; ++i) readme += "Linha " + std::to_string(i) + " de um documento comprido.\n\n";
  TempDir dir;
  Program program(install_copy(dir, readme), {}, dir.path(), server.environment());
  const auto window = server.wait_for_window(program);
  ASSERT_TRUE(window);
  ASSERT_EQ(server.client_size(*window), (Size{2048, 1360}));
  ASSERT_TRUE(server.focus(*window));

  const auto document = [](const Image& shot) { return crop(shot, Box{0, 0, shot.width, shot.height - 84}); };
  // Each step is seen by at least one frame before the next, so a frame is
  // drawn while the pointer is outside.
  const auto drag = [&](const std::vector<std::pair<int, int>>& path) {
    EXPECT_TRUE(server.mouse_button(*window, path.front().first, path.front().second, true));
    for (std::size_t i = 1; i < path.size(); ++i) {
      EXPECT_TRUE(server.move_pointer(*window, path[i].first, path[i].second));
      EXPECT_TRUE(server.ping(*window));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(server.mouse_button(*window, path.back().first, path.back().second, false));
    EXPECT_TRUE(server.ping(*window));
    return picture_when(server, *window, [](const Image&) { return true; });
  };
  // Up by 300 pixels inside the window; then back down to the top.
  const auto inside = drag({{800, 1000}, {800, 850}, {800, 700}});
  ASSERT_TRUE(inside);
  drag({{800, 700}, {800, 850}, {800, 1000}});
  // The same travel, leaving the window on the right half-way (at the same
  // height, so whatever moves while outside cannot count).
  const auto outside = drag({{800, 1000}, {800, 850}, {2400, 850}, {800, 850}, {800, 700}});
  ASSERT_TRUE(outside);
  EXPECT_TRUE(document(*inside).pixels == document(*outside).pixels)
      << "the document jumped when the pointer came back; " << saved(*inside, "inside") << "; "
      << saved(*outside, "outside");

  server.close(*window);
  expect_clean_exit(program);
}

}  // namespace
