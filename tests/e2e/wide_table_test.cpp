// A table thousands of columns wide and many rows long, as a person meets
// it: scrolled into with the wheel and zoomed with Ctrl+=, its striped rows
// reach the right edge of the document, cut off there, their cells drawn up
// to it, and the window keeps answering.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "pictures.h"
#include "viewer.h"
#include "x11_harness.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;

// The dark palette the program starts with: the panel, and the stripes of
// every other row (the bar has that fill too, so it is left out).
constexpr Rgb kPanel = hex(0x20242B);
constexpr Rgb kStripe = hex(0x262B33);
constexpr int kBarHeight = 42;
// Far enough from the stripe to be a glyph's ink.
constexpr int kInk = 60;

std::string wide_table() {
  std::string text = "# Tabela larga\n\nUma tabela de 2000 colunas.\n\n|";
  for (int c = 0; c < 2000; ++c) text += " c" + std::to_string(c) + " |";
  text += "\n|";
  for (int c = 0; c < 2000; ++c) text += "---|";
  text += "\n";
  for (int r = 0; r < 80; ++r) {
    text += "|";
    for (int c = 0; c < 2000; ++c) text += " r" + std::to_string(r) + "c" + std::to_string(c) + " |";
    text += "\n";
  }
  return text;
}

// The tallest band of the document whose rows are stripe from the table's
// left margin to the right edge of the document: a stripe row drawn whole.
struct Stripe {
  int top = 0, height = 0;
};
std::optional<Stripe> full_stripe(const Image& shot) {
  // The document ends some 38 pixels short of the window's right edge,
  // before its margin and the scroll bar; the table's margin is on the left.
  const int left = 40, right = shot.width - 40;
  std::optional<Stripe> best;
  int run = 0;
  for (int y = 0; y < shot.height - kBarHeight; ++y) {
    // Glyphs stand on a stripe, blended with its fill: none of the row is
    // the panel, and much of it is the fill.
    int fill = 0, panel = 0;
    for (int x = left; x < right; ++x) {
      fill += shot.at(x, y) == kStripe;
      panel += shot.at(x, y) == kPanel;
    }
    const bool full = panel == 0 && fill > (right - left) / 3;
    run = full ? run + 1 : 0;
    if (run > 0 && (!best || run > best->height)) best = Stripe{y - run + 1, run};
  }
  return best;
}

// Text drawn on that stripe within the last 200 pixels before the
// document's edge: the cells that reach the edge are there.
int ink_near_the_edge(const Image& shot, const Stripe& stripe) {
  int ink = 0;
  for (int y = stripe.top; y < stripe.top + stripe.height; ++y)
    for (int x = shot.width - 240; x < shot.width - 40; ++x) ink += distance(shot.at(x, y), kStripe) > kInk;
  return ink;
}

TEST(WideTable, ScrolledAndZoomedItsRowsReachTheRightEdgeWithTheirCells) {
  XServer server;
  ASSERT_TRUE(server.ok());
  Viewer viewer(server, {}, wide_table());
  ASSERT_TRUE(viewer.window);
  const WindowId window = *viewer.window;
  const auto striped = [](const Image& s) { return full_stripe(s).has_value(); };
  const auto shown = picture_when(server, window, striped, 120s);
  ASSERT_TRUE(shown);
  ASSERT_TRUE(striped(*shown)) << "no striped row across the document; " << saved(*shown, "shown");
  const Stripe before = *full_stripe(*shown);

  // Down into the table, past its first screen.
  ASSERT_TRUE(server.wheel(window, 500, 300, 15));
  const auto scrolled = picture_when(
      server, window, [&](const Image& s) { return striped(s) && s.pixels != shown->pixels; }, 60s);
  ASSERT_TRUE(scrolled);
  ASSERT_NE(scrolled->pixels, shown->pixels) << "the wheel did not scroll; " << saved(*scrolled, "scrolled");
  const std::optional<Stripe> down = full_stripe(*scrolled);
  ASSERT_TRUE(down) << "no striped row across the document; " << saved(*scrolled, "scrolled");
  EXPECT_EQ(down->height, before.height);
  EXPECT_GT(ink_near_the_edge(*scrolled, *down), 20) << "no cells drawn up to the edge; " << saved(*scrolled, "scrolled");
  EXPECT_GT(scrolled->count(kPanel), 0u);

  // A zoom makes every row taller; the columns are measured again and the
  // rows still reach the edge.
  ASSERT_TRUE(server.press_key(window, "ctrl+equal"));
  const auto zoomed = picture_when(
      server, window, [&](const Image& s) { return striped(s) && full_stripe(s)->height > before.height; }, 60s);
  ASSERT_TRUE(zoomed);
  const std::optional<Stripe> larger = full_stripe(*zoomed);
  ASSERT_TRUE(larger) << "no striped row across the document; " << saved(*zoomed, "zoomed");
  EXPECT_GT(larger->height, before.height) << "the rows did not grow; " << saved(*zoomed, "zoomed");
  EXPECT_GT(ink_near_the_edge(*zoomed, *larger), 20) << "no cells drawn up to the edge; " << saved(*zoomed, "zoomed");
  EXPECT_TRUE(server.ping(window));

  server.close(window);
  expect_clean_exit(viewer.program);
}

}  // namespace
