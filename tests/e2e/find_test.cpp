// Find as a person uses it, on a real X server: Ctrl+F, a word typed, the
// count and the highlights read back from screenshots in both palettes,
// Enter down the document and round to the first again, Esc.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pictures.h"
#include "viewer.h"
#include "x11_harness.h"

namespace {

using namespace e2e;

// The window opens at 1024x680, one pixel per point; the document area is
// inside the panel's 8 px margin, above the 42 px bar.
constexpr Box kArea{8, 8, 1000, 630};
constexpr Rgb kBarFill = hex(0x262B33);
constexpr Rgb kDarkMatch = {74, 64, 24}, kDarkCurrent = {127, 66, 0};
constexpr Rgb kLightMatch = {255, 230, 128}, kLightCurrent = {255, 165, 61};
constexpr int kRestX = 500, kRestY = 400;
// Width of the find field: the count and "Aa" lie right of it.
constexpr int kFieldPx = 220;

// "gato" in the heading and the paragraph under it, then three times far
// below: five in all.
std::string five_cats() {
  std::string text = "# O Gato\n\nUm gato aqui.\n\n";
  for (int section = 1; section <= 3; ++section) {
    for (int i = 1; i <= 40; ++i) text += "Linha " + std::to_string(section) + "." + std::to_string(i) + ".\n\n";
    text += "Mais um gato.\n\n";
  }
  return text;
}

std::size_t pixels_of(const Image& shot, Rgb colour) {
  std::size_t n = 0;
  for (int y = kArea.top; y < kArea.bottom; ++y)
    for (int x = kArea.left; x < kArea.right; ++x) n += shot.at(x, y) == colour;
  return n;
}

// The find bar: the box of its fill in the top right of the area.
std::optional<Box> bar_of(const Image& shot) {
  return ink_box(shot, Box{kArea.centre_x(), kArea.top, kArea.right, kArea.top + 80},
                 [](Rgb c) { return c == kBarFill; });
}

// The words right of the field: the count's ("1", "de", "5") and "Aa",
// each cut out at the full height of the bar.
std::vector<Image> words_after_field(const Image& shot, const Box& bar) {
  const int left = bar.left + 6 + kFieldPx + 2, top = bar.top + 4, bottom = bar.bottom - 4;
  const auto inked = [&](int x) {
    for (int y = top; y < bottom; ++y)
      if (distance(shot.at(x, y), kBarFill) > 60) return true;
    return false;
  };
  std::vector<Image> words;
  for (const auto& [first, last] : stretches(left, bar.right - 2, 4, inked))
    words.push_back(crop(shot, Box{first, top, last, bottom}));
  return words;
}

bool same(const Image& a, const Image& b) { return a.width == b.width && a.pixels == b.pixels; }

void type_word(XServer& server, WindowId window, const std::string& word) {
  for (const char c : word) ASSERT_TRUE(server.press_key(window, std::string(1, c)));
}

TEST(Find, CountsHighlightsStepsThroughAndClosesInBothPalettes) {
  XServer server;
  ASSERT_TRUE(server.ok());
  Viewer viewer(server, {}, five_cats());
  ASSERT_TRUE(viewer.window);
  const WindowId window = *viewer.window;
  ASSERT_TRUE(server.move_pointer(window, kRestX, kRestY));
  const auto start = picture_when(server, window, [](const Image&) { return true; });
  ASSERT_TRUE(start);
  EXPECT_FALSE(bar_of(*start));

  ASSERT_TRUE(server.press_key(window, "ctrl+f"));
  const auto opened = picture_when(server, window, [](const Image& s) { return bar_of(s).has_value(); });
  ASSERT_TRUE(opened && bar_of(*opened)) << "Ctrl+F opened no bar";
  type_word(server, window, "gato");
  const auto found = picture_when(server, window, [](const Image& s) {
    return pixels_of(s, kDarkCurrent) > 30 && pixels_of(s, kDarkMatch) > 30;
  });
  ASSERT_TRUE(found);
  // The heading's match is current; the paragraph's is highlighted too.
  ASSERT_GT(pixels_of(*found, kDarkCurrent), 30u) << saved(*found, "found");
  ASSERT_GT(pixels_of(*found, kDarkMatch), 30u) << saved(*found, "found");
  const auto bar = bar_of(*found);
  ASSERT_TRUE(bar) << saved(*found, "found");
  const std::vector<Image> one_of_five = words_after_field(*found, *bar);
  // "1", "de", "5", "Aa".
  ASSERT_EQ(one_of_five.size(), 4u) << saved(*found, "found");
  EXPECT_FALSE(same(one_of_five[0], one_of_five[2])) << "the first number is not the count";

  // Enter: the paragraph's match (in view), then three further down, each
  // moving the document. The document is read left of the bar, whose caret
  // blinks.
  const Box text{kArea.left, kArea.top, bar->left, kArea.bottom};
  const auto moved_on = [&](const Image& before) {
    return [&text, was = &before](const Image& s) {
      return crop(s, text).pixels != crop(*was, text).pixels && pixels_of(s, kDarkCurrent) > 30;
    };
  };
  ASSERT_TRUE(server.press_key(window, "Return"));
  auto last = picture_when(server, window, moved_on(*found));
  ASSERT_TRUE(last);
  for (int step = 3; step <= 5; ++step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(server.press_key(window, "Return"));
    const Image before = *last;
    last = picture_when(server, window, moved_on(before));
    ASSERT_TRUE(last);
    EXPECT_GT(pixels_of(*last, kDarkCurrent), 30u) << saved(*last, "step");
    EXPECT_FALSE(crop(*last, text).pixels == crop(before, text).pixels) << "the view did not move";
  }
  const std::vector<Image> five_of_five = words_after_field(*last, *bar);
  ASSERT_EQ(five_of_five.size(), 4u) << saved(*last, "five");
  // Only the number before "de" moved on; the total stayed.
  EXPECT_FALSE(same(five_of_five[0], one_of_five[0])) << saved(*last, "five");
  EXPECT_TRUE(same(five_of_five[1], one_of_five[1]) && same(five_of_five[2], one_of_five[2]));

  // Round to the first: the first picture of the count again, at the top.
  ASSERT_TRUE(server.press_key(window, "Return"));
  const auto again = picture_when(server, window, [&](const Image& s) {
    const auto words = words_after_field(s, *bar);
    return words.size() == 4 && same(words[0], one_of_five[0]);
  });
  ASSERT_TRUE(again);
  const std::vector<Image> round = words_after_field(*again, *bar);
  ASSERT_EQ(round.size(), 4u) << saved(*again, "again");
  EXPECT_TRUE(same(round[0], one_of_five[0])) << saved(*again, "again");

  // The light palette (the theme button, at the bar's right end) has a
  // pair of its own.
  ASSERT_TRUE(server.click(window, 1024 - 12 - 6, 680 - 21));
  ASSERT_TRUE(server.move_pointer(window, kRestX, kRestY));
  const auto light = picture_when(server, window, [](const Image& s) {
    return pixels_of(s, kLightCurrent) > 30 && pixels_of(s, kLightMatch) > 30;
  });
  ASSERT_TRUE(light);
  EXPECT_GT(pixels_of(*light, kLightCurrent), 30u) << saved(*light, "light");
  EXPECT_GT(pixels_of(*light, kLightMatch), 30u) << saved(*light, "light");

  // Esc: no highlight left.
  ASSERT_TRUE(server.press_key(window, "Escape"));
  const auto closed = picture_when(server, window, [](const Image& s) {
    return pixels_of(s, kLightCurrent) == 0 && pixels_of(s, kLightMatch) == 0;
  });
  ASSERT_TRUE(closed);
  EXPECT_EQ(pixels_of(*closed, kLightCurrent), 0u) << saved(*closed, "closed");
  EXPECT_EQ(pixels_of(*closed, kLightMatch), 0u) << saved(*closed, "closed");

  server.close(window);
  expect_clean_exit(viewer.program);
}

}  // namespace
