// What a user sees of the viewer on a real X server, read back from the
// screen: the two palettes and the switch between them, the glyphs of the
// bar's buttons, their tooltips, and a window left alone doing no work.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <numbers>
#include <sstream>
#include <thread>

#include "pictures.h"
#include "viewer.h"
#include "x11_harness.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

struct Palette {
  const char* name;
  Rgb panel;  // the document
  Rgb bar;
};
constexpr Palette kDark{"dark", hex(0x20242B), hex(0x262B33)};
constexpr Palette kLight{"light", hex(0xF7F8FA), hex(0xECEFF4)};

struct Point {
  int x = 0, y = 0;
};

// Where to read the colours of the document and the bar.
struct Spots {
  std::vector<Point> panel, bar;
};

// Where things are in a window of the size it opens with, from the sizes of
// the bar in points.
struct Layout {
  Size size;    // of the window, in pixels
  float scale;  // pixels per point

  int px(float pt) const { return static_cast<int>(std::lround(pt * scale)); }
  int bar_top() const { return size.height - px(42); }
  int bar_middle() const { return size.height - px(21); }
  // The theme button's right end.
  int theme_right() const { return size.width - px(12); }
  // Spots far from any text: in the empty lower half of the document, and
  // midway along just above the bar, just inside it and near its bottom, so
  // that a bar of another height shows too.
  Spots spots() const {
    const int middle = size.width / 2;
    return {{{px(900), px(400)}, {px(512), px(300)}, {middle, bar_top() - px(4)}},
            {{middle, bar_top() + px(4)}, {middle, size.height - px(5)}}};
  }
  // Where the pointer goes to be out of the way of every widget.
  Point rest() const { return {px(512), px(300)}; }
};

Layout layout_of(XServer& server, WindowId window, int dpi = 96) {
  return {server.client_size(window), static_cast<float>(dpi) / 96.0f};
}

testing::AssertionResult shows(const Image& shot, const Spots& spots, const Palette& palette) {
  std::ostringstream wrong;
  const auto check = [&](const std::vector<Point>& points, Rgb expected, const char* what) {
    for (const Point& p : points)
      if (shot.at(p.x, p.y) != expected)
        wrong << "\n  " << what << " at (" << p.x << ", " << p.y << ") is " << shot.at(p.x, p.y) << ", not "
              << expected;
  };
  check(spots.panel, palette.panel, "document");
  check(spots.bar, palette.bar, "bar");
  if (wrong.str().empty()) return testing::AssertionSuccess() << "the " << palette.name << " palette";
  return testing::AssertionFailure() << "not the " << palette.name << " palette:" << wrong.str();
}

testing::AssertionResult shows(const Image& shot, const Layout& layout, const Palette& palette) {
  return shows(shot, layout.spots(), palette);
}

std::optional<Image> picture_in(XServer& server, WindowId window, const Layout& layout, const Palette& palette) {
  return picture_when(server, window, [&](const Image& shot) { return bool(shows(shot, layout, palette)); });
}

// Far enough from the background to belong to a drawn shape rather than
// the faintest edge of its anti-aliasing. The bar's text is drawn weak, so
// this has to stay well below its contrast in the dark palette.
constexpr int kInk = 30;

// One separately drawn thing on the bar, cut out along its ink.
struct Mark {
  int left = 0, top = 0, right = 0, bottom = 0;  // the ink's box; right and bottom exclusive
  std::vector<bool> ink;                         // row by row inside the box
  std::vector<Rgb> colours;
  Rgb background;
  int strongest = 0;  // the greatest distance from the background

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  // Box coordinates; outside the box there is no ink.
  bool inked(int x, int y) const {
    return x >= 0 && y >= 0 && x < width() && y < height() && ink[static_cast<std::size_t>(y) * width() + x];
  }
  // From 0 on the background to 1 at the mark's strongest ink.
  double coverage(int x, int y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height() || strongest == 0) return 0.0;
    return static_cast<double>(distance(colours[static_cast<std::size_t>(y) * width() + x], background)) / strongest;
  }
  int count() const { return static_cast<int>(std::ranges::count(ink, true)); }
  Point centre() const { return {(left + right) / 2, (top + bottom) / 2}; }
};

std::ostream& operator<<(std::ostream& out, const Mark& m) {
  out << m.width() << "x" << m.height() << " at (" << m.left << ", " << m.top << "):";
  for (int y = 0; y < m.height(); ++y) {
    out << "\n    ";
    for (int x = 0; x < m.width(); ++x) out << (m.inked(x, y) ? '#' : '.');
  }
  return out;
}

// The marks on the right half of the bar's row, from the right end
// leftwards: runs of columns with ink, apart by at least a couple of empty
// columns (a glyph's own columns touch).
std::vector<Mark> marks_from_right(const Image& shot, const Layout& layout, Rgb background, std::size_t how_many) {
  const int top = layout.bar_top() + layout.px(4);
  const int bottom = shot.height - layout.px(2);
  const int gap = layout.px(2);
  const auto ink_at = [&](int x, int y) { return distance(shot.at(x, y), background) >= kInk; };
  const auto column_has_ink = [&](int x) {
    for (int y = top; y < bottom; ++y)
      if (ink_at(x, y)) return true;
    return false;
  };

  std::vector<Mark> marks;
  int x = shot.width - 1;
  while (x >= shot.width / 2 && marks.size() < how_many) {
    if (!column_has_ink(x)) {
      --x;
      continue;
    }
    Mark m;
    m.right = x + 1;
    m.left = x;
    for (int empty = 0; x >= shot.width / 2 && empty < gap; --x) {
      if (column_has_ink(x)) {
        m.left = x;
        empty = 0;
      } else {
        ++empty;
      }
    }
    m.top = bottom;
    m.bottom = top;
    for (int y = top; y < bottom; ++y)
      for (int c = m.left; c < m.right; ++c)
        if (ink_at(c, y)) {
          m.top = std::min(m.top, y);
          m.bottom = std::max(m.bottom, y + 1);
        }
    for (int y = m.top; y < m.bottom; ++y)
      for (int c = m.left; c < m.right; ++c) {
        m.ink.push_back(ink_at(c, y));
        m.colours.push_back(shot.at(c, y));
        m.strongest = std::max(m.strongest, distance(shot.at(c, y), background));
      }
    m.background = background;
    marks.push_back(std::move(m));
  }
  return marks;
}

// The bar's right end as the tests expect it: the theme glyph, the reload
// glyph, then the separator.
struct BarEnd {
  Mark theme, reload;
};

std::optional<BarEnd> bar_end(const Image& shot, const Layout& layout, const Palette& palette) {
  auto marks = marks_from_right(shot, layout, palette.bar, 3);
  if (marks.size() < 3) {
    ADD_FAILURE() << "fewer than three marks at the bar's right end, expected the theme glyph, the reload glyph "
                     "and the separator; found "
                  << marks.size();
    return std::nullopt;
  }
  // A line across the row: its height is the row's, 32 pt.
  const Mark& separator = marks[2];
  if (separator.width() > layout.px(3) || separator.height() < layout.px(28)) {
    ADD_FAILURE() << "the third mark from the right is not the separator:\n  " << separator;
    return std::nullopt;
  }
  return BarEnd{std::move(marks[0]), std::move(marks[1])};
}

// A glyph, neither nothing, a speck, a smear nor the rectangle a font draws
// for a character it lacks, standing in the middle of the bar's height.
testing::AssertionResult looks_like_a_glyph(const Mark& m, const Layout& layout) {
  const int min_ink = static_cast<int>(10 * layout.scale * layout.scale);
  if (m.count() < min_ink) return testing::AssertionFailure() << "only " << m.count() << " pixels of ink:\n  " << m;
  if (m.width() < layout.px(4) || m.height() < layout.px(4) || m.width() > layout.px(20) || m.height() > layout.px(20))
    return testing::AssertionFailure() << "not the size of an 11.5 pt glyph:\n  " << m;
  // The rim of a rectangle is inked all round; a real glyph touches its box
  // only here and there.
  int rim = 0, rim_inked = 0;
  for (int y = 0; y < m.height(); ++y)
    for (int x = 0; x < m.width(); ++x)
      if (x == 0 || y == 0 || x == m.width() - 1 || y == m.height() - 1) {
        ++rim;
        rim_inked += m.inked(x, y);
      }
  if (rim_inked * 4 > rim * 3)
    return testing::AssertionFailure() << rim_inked << " of the " << rim
                                       << " pixels round its box are inked: a rectangle, the missing-glyph box?\n  "
                                       << m;
  const int middle = (m.top + m.bottom) / 2;
  if (std::abs(middle - layout.bar_middle()) > layout.px(4))
    return testing::AssertionFailure() << "its middle is at y = " << middle << ", the bar's at " << layout.bar_middle()
                                       << ":\n  " << m;
  return testing::AssertionSuccess();
}

// How alike two marks look whatever the colours they are drawn in: the
// cosine of their coverages (the share of the way from the background to
// their strongest ink), at the best of a few small shifts, since the same
// glyph may land on a different fraction of a pixel. 1 for the same
// shape; well below for different ones.
double likeness(const Mark& a, const Mark& b, int max_shift) {
  double best = 0.0;
  for (int dy = -max_shift; dy <= max_shift; ++dy)
    for (int dx = -max_shift; dx <= max_shift; ++dx) {
      double ab = 0.0, aa = 0.0, bb = 0.0;
      for (int y = -max_shift; y < std::max(a.height(), b.height()) + max_shift; ++y)
        for (int x = -max_shift; x < std::max(a.width(), b.width()) + max_shift; ++x) {
          const double ca = a.coverage(x, y), cb = b.coverage(x + dx, y + dy);
          ab += ca * cb;
          aa += ca * ca;
          bb += cb * cb;
        }
      if (aa > 0.0 && bb > 0.0) best = std::max(best, ab / std::sqrt(aa * bb));
    }
  return best;
}

// Same shapes come out near 1 and different ones far below, ☀ against ↻
// about 0.55: the threshold sits between.
constexpr double kAlike = 0.9;

// How much ink lies in the 3 by 3 pixels at the middle of the box: a sun's
// disc fills them, a ring such as ↻ leaves them empty.
int inked_around_middle(const Mark& m) {
  int inked = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) inked += m.inked(m.width() / 2 + dx, m.height() / 2 + dy);
  return inked;
}

// Separate pieces of ink met on a circle round the middle, out where a
// sun's rays stand apart: one for each ray of a sun, one or two for the
// solid diamond of U+FFFD that stands in for a missing glyph, none inside
// the rim of a box.
int rays(const Mark& m) {
  constexpr int steps = 72;
  const double radius = 0.7 * std::min(m.width(), m.height()) / 2.0;
  std::vector<bool> on_circle;
  for (int i = 0; i < steps; ++i) {
    const double angle = 2.0 * std::numbers::pi * i / steps;
    on_circle.push_back(m.inked(static_cast<int>(std::floor(m.width() / 2.0 + radius * std::cos(angle))),
                                static_cast<int>(std::floor(m.height() / 2.0 + radius * std::sin(angle)))));
  }
  int pieces = 0;
  for (int i = 0; i < steps; ++i) pieces += on_circle[i] && !on_circle[(i + steps - 1) % steps];
  return pieces;
}

// Every pixel of the mark is the background or a blend of it with `ink`,
// and the strongest go some way to `ink` (the thin strokes of a small
// glyph never cover a whole pixel): drawn in that colour, not in a font's
// own.
testing::AssertionResult drawn_in(const Mark& m, Rgb ink) {
  for (const Rgb c : m.colours)
    if (!blend_of(c, m.background, ink))
      return testing::AssertionFailure() << "a pixel is " << c << ", not a blend of " << m.background << " and "
                                         << ink << ":\n  " << m;
  if (m.strongest * 3 < distance(ink, m.background))
    return testing::AssertionFailure() << "no pixel goes a third of the way to " << ink << " (the strongest goes "
                                       << m.strongest << " of " << distance(ink, m.background) << "):\n  " << m;
  return testing::AssertionSuccess();
}

// cor_fraca of each palette.
constexpr Rgb kWeakDark{83, 83, 83};
constexpr Rgb kWeakLight{164, 164, 164};

// --- Palettes ---------------------------------------------------------------

// No desktop theme reaches the program on X11, so it always starts dark.
TEST(Palette, StartsDark) {
  XServer server;
  ASSERT_TRUE(server.ok());
  Viewer viewer(server);
  ASSERT_TRUE(viewer.window);
  const WindowId window = *viewer.window;
  const Layout layout = layout_of(server, window);

  // No frame may show another palette, not even the first ones. They are
  // read only where any height of the bar gives the same colours: this is
  // about the palette; the settled picture below checks the layout too.
  Spots colour_only = layout.spots();
  colour_only.bar = {colour_only.bar.back()};
  const auto first = server.screenshot(window);
  ASSERT_TRUE(first);
  EXPECT_TRUE(shows(*first, colour_only, kDark)) << saved(*first, "first");

  const auto settled = picture_in(server, window, layout, kDark);
  ASSERT_TRUE(settled);
  EXPECT_TRUE(shows(*settled, layout, kDark)) << saved(*settled, "settled");

  server.close(window);
  expect_clean_exit(viewer.program);
}

TEST(Palette, ThemeButtonSwitchesToLightAndBack) {
  XServer server;
  ASSERT_TRUE(server.ok());
  Viewer viewer(server);
  ASSERT_TRUE(viewer.window);
  const WindowId window = *viewer.window;
  const Layout layout = layout_of(server, window);

  ASSERT_TRUE(server.move_pointer(window, layout.rest().x, layout.rest().y));
  const auto dark = picture_in(server, window, layout, kDark);
  ASSERT_TRUE(dark);
  ASSERT_TRUE(shows(*dark, layout, kDark)) << saved(*dark, "dark");

  // Where the button is by the layout, not where a scan finds it: a glyph
  // drawn elsewhere must make this miss. A few points inside its right end,
  // halfway up the bar, lies within both of its glyphs.
  const Point theme{layout.theme_right() - layout.px(4), layout.bar_middle()};
  ASSERT_TRUE(server.click(window, theme.x, theme.y));
  ASSERT_TRUE(server.move_pointer(window, layout.rest().x, layout.rest().y));
  const auto light = picture_in(server, window, layout, kLight);
  ASSERT_TRUE(light);
  EXPECT_TRUE(shows(*light, layout, kLight)) << saved(*light, "light");

  ASSERT_TRUE(server.click(window, theme.x, theme.y));
  ASSERT_TRUE(server.move_pointer(window, layout.rest().x, layout.rest().y));
  const auto again = picture_in(server, window, layout, kDark);
  ASSERT_TRUE(again);
  EXPECT_TRUE(shows(*again, layout, kDark)) << saved(*again, "dark_again");
  // Back where it started, nothing of the light palette left anywhere.
  EXPECT_TRUE(again->pixels == dark->pixels) << saved(*again, "dark_again") << "\n" << saved(*dark, "dark");

  server.close(window);
  expect_clean_exit(viewer.program);
}

// --- The bar's glyphs ---------------------------------------------------------

class BarGlyphs : public testing::TestWithParam<int> {};

TEST_P(BarGlyphs, AreDrawnFromFontsThatHaveThem) {
  const int dpi = GetParam();
  XServer server({{1600 * dpi / 96, 1200 * dpi / 96}, dpi == 96 ? 0 : dpi});
  ASSERT_TRUE(server.ok());
  Viewer viewer(server);
  ASSERT_TRUE(viewer.window);
  const WindowId window = *viewer.window;
  const Layout layout = layout_of(server, window, dpi);

  ASSERT_TRUE(server.move_pointer(window, layout.rest().x, layout.rest().y));
  const auto dark = picture_in(server, window, layout, kDark);
  ASSERT_TRUE(dark);
  ASSERT_TRUE(shows(*dark, layout, kDark)) << saved(*dark, "dark");
  const auto in_dark = bar_end(*dark, layout, kDark);
  ASSERT_TRUE(in_dark) << saved(*dark, "dark");
  const Mark& sun = in_dark->theme;
  const int shift = layout.px(2);
  EXPECT_TRUE(looks_like_a_glyph(sun, layout)) << "☀";
  EXPECT_TRUE(looks_like_a_glyph(in_dark->reload, layout)) << "↻";
  EXPECT_GE(inked_around_middle(sun), 6) << "☀ without its disc:\n  " << sun;
  EXPECT_GE(rays(sun), 6) << "☀ without its rays:\n  " << sun;
  EXPECT_LE(inked_around_middle(in_dark->reload), 3) << "↻ is not open in the middle:\n  " << in_dark->reload;
  // Its ink reaches close to the end of its box, 12 pt from the window's edge.
  EXPECT_LE(sun.right, layout.theme_right() + 1);
  EXPECT_GE(sun.right, layout.theme_right() - layout.px(5));
  EXPECT_TRUE(drawn_in(sun, kWeakDark)) << "☀";
  // One glyph in place of both would look the same.
  EXPECT_LT(likeness(sun, in_dark->reload, shift), kAlike)
      << "☀ and ↻ look alike:\n  " << sun << "\n  " << in_dark->reload;

  ASSERT_TRUE(server.click(window, sun.centre().x, sun.centre().y));
  ASSERT_TRUE(server.move_pointer(window, layout.rest().x, layout.rest().y));
  const auto light = picture_in(server, window, layout, kLight);
  ASSERT_TRUE(light);
  ASSERT_TRUE(shows(*light, layout, kLight)) << saved(*light, "light");
  const auto in_light = bar_end(*light, layout, kLight);
  ASSERT_TRUE(in_light) << saved(*light, "light");
  const Mark& moon = in_light->theme;
  EXPECT_TRUE(looks_like_a_glyph(moon, layout)) << "🌙";
  EXPECT_TRUE(looks_like_a_glyph(in_light->reload, layout)) << "↻";
  // A colour emoji would keep its own yellow whatever the palette.
  EXPECT_TRUE(drawn_in(moon, kWeakLight)) << "🌙";
  EXPECT_LE(moon.right, layout.theme_right() + 1);
  EXPECT_GE(moon.right, layout.theme_right() - layout.px(5));
  // The comparison must tell one glyph in two palettes from two glyphs.
  EXPECT_GE(likeness(in_dark->reload, in_light->reload, shift), kAlike)
      << "↻ changed shape with the palette:\n  " << in_dark->reload << "\n  " << in_light->reload;
  EXPECT_LT(likeness(sun, moon, shift), kAlike) << "☀ and 🌙 look alike:\n  " << sun << "\n  " << moon;

  server.close(window);
  expect_clean_exit(viewer.program);
}

// Fonts are rasterised for the screen's density, so a denser one gets its
// own glyphs.
INSTANTIATE_TEST_SUITE_P(, BarGlyphs, testing::Values(96, 192), [](const testing::TestParamInfo<int>& row) {
  return "Xft" + std::to_string(row.param) + "dpi";
});

// --- A narrow window and a long path ------------------------------------------

// Runs of inked columns across the bar's row in [left, right), apart by
// more than `gap` empty columns: letters and words of one label stay one.
std::vector<std::pair<int, int>> ink_groups(const Image& shot, const Layout& layout, Rgb background, int left,
                                            int right, int gap) {
  const int top = layout.bar_top() + layout.px(4);
  const int bottom = shot.height - layout.px(2);
  const auto column_has_ink = [&](int x) {
    for (int y = top; y < bottom; ++y)
      if (distance(shot.at(x, y), background) >= kInk) return true;
    return false;
  };
  std::vector<std::pair<int, int>> groups;  // [first, last + 1)
  int empty = gap + 1;
  for (int x = left; x < right; ++x) {
    if (!column_has_ink(x)) {
      ++empty;
      continue;
    }
    if (empty > gap || groups.empty()) groups.push_back({x, x + 1});
    groups.back().second = x + 1;
    empty = 0;
  }
  return groups;
}

TEST(NarrowBar, ALongPathIsShortenedSoNothingOverlapsAndBothButtonsWork) {
  XServer server;
  ASSERT_TRUE(server.ok());
  TempDir dir;
  std::filesystem::path folder = dir.path();
  for (const char* part : {"documentos", "projectos", "orvalen", "exemplos"})
    folder /= std::string(part) + std::string(70, 'x');
  std::filesystem::create_directories(folder);
  const auto readme = folder / "README.md";
  ASSERT_GE(readme.string().size(), 300u);
  TempDir::write_to(readme, "um\n");
  std::filesystem::copy_file(ORVALEN_BINARY, folder / "orvalen");
  Program program(folder / "orvalen", {}, folder, server.environment());
  const auto found = server.wait_for_window(program);
  ASSERT_TRUE(found);
  const WindowId window = *found;
  ASSERT_TRUE(server.resize(window, {480, 320}));
  const Layout layout = layout_of(server, window);
  // Where nothing is drawn in a window this small.
  const Spots spots{{{400, 150}, {layout.size.width / 2, layout.bar_top() - 4}},
                    {{layout.size.width / 2, layout.size.height - 5}}};
  const Point rest{400, 150};
  ASSERT_TRUE(server.move_pointer(window, rest.x, rest.y));
  const auto dark = picture_when(server, window, [&](const Image& shot) {
    return shot.width == 480 && bool(shows(shot, spots, kDark));
  });
  ASSERT_TRUE(dark);
  ASSERT_TRUE(shows(*dark, spots, kDark)) << saved(*dark, "dark");

  const auto right_end = marks_from_right(*dark, layout, kDark.bar, 3);
  ASSERT_EQ(right_end.size(), 3u) << saved(*dark, "dark");
  const Mark& separator = right_end[2];
  ASSERT_GE(separator.height(), layout.px(28)) << "not the separator:\n  " << separator;
  // The name, the path and the counts, each 10 pt from the next: a path
  // running into the counts would leave two.
  const auto groups = ink_groups(*dark, layout, kDark.bar, 0, separator.left, layout.px(7));
  ASSERT_EQ(groups.size(), 3u) << saved(*dark, "dark");
  EXPECT_NEAR(groups[0].first, layout.px(12), layout.px(2)) << "README.md starts at the bar's margin";
  EXPECT_GE(groups[1].second - groups[1].first, layout.px(20)) << "what is left of the path";
  EXPECT_LT(groups[1].second, groups[2].first) << "the path's right end is left of the counts";
  EXPECT_LE(groups[2].second, separator.left - layout.px(6)) << "the counts end before the separator";

  // ↻ reads the file again: the new heading shows in the document.
  TempDir::write_to(readme, "# Outro t\u00EDtulo\n\num dois tr\u00EAs\n");
  ASSERT_TRUE(server.click(window, right_end[1].centre().x, right_end[1].centre().y));
  ASSERT_TRUE(server.move_pointer(window, rest.x, rest.y));
  const auto reloaded = picture_when(server, window, [&](const Image& shot) {
    return shot.width == 480 && shot.pixels != dark->pixels;
  });
  ASSERT_TRUE(reloaded);
  EXPECT_FALSE(reloaded->pixels == dark->pixels) << "↻ did nothing; " << saved(*reloaded, "reloaded");

  // ☀ switches to the light palette.
  ASSERT_TRUE(server.click(window, right_end[0].centre().x, right_end[0].centre().y));
  ASSERT_TRUE(server.move_pointer(window, rest.x, rest.y));
  const auto light = picture_when(server, window, [&](const Image& shot) { return bool(shows(shot, spots, kLight)); });
  ASSERT_TRUE(light);
  EXPECT_TRUE(shows(*light, spots, kLight)) << "☀ did nothing; " << saved(*light, "light");

  server.close(window);
  expect_clean_exit(program);
}

// --- Tooltips ---------------------------------------------------------------

std::optional<Box> changed(const Image& before, const Image& after) {
  return box_round(Box{0, 0, after.width, after.height},
                   [&](int x, int y) { return before.at(x, y) != after.at(x, y); });
}

// Rests the pointer at `pointer` until a tooltip shows, checks that it is
// one, takes the pointer away again and checks that it goes: the tooltip
// as it was on the screen, or nothing if none showed.
std::optional<Image> tooltip_at(XServer& server, WindowId window, const Layout& layout, const Image& before,
                                Point pointer, const std::string& name) {
  // One line of text in a box with margins of 14 by 12 pt.
  const auto big_enough = [&](const Box& b) { return b.width() >= layout.px(100) && b.height() >= layout.px(30); };
  EXPECT_TRUE(server.move_pointer(window, pointer.x, pointer.y));
  const auto hovered = picture_when(server, window, [&](const Image& shot) {
    const auto box = changed(before, shot);
    return box && big_enough(*box);
  });
  if (!hovered) return std::nullopt;
  const auto box = changed(before, *hovered);
  if (!box || !big_enough(*box)) {
    ADD_FAILURE() << "no tooltip; " << saved(*hovered, name + "_hovered");
    return std::nullopt;
  }
  EXPECT_LE(box->width(), layout.px(400)) << *box;
  EXPECT_LE(box->height(), layout.px(60)) << *box << ": more than one line";
  // Tooltips follow the pointer, which they must not cover.
  const int dx = std::max({box->left - pointer.x, 0, pointer.x - (box->right - 1)});
  const int dy = std::max({box->top - pointer.y, 0, pointer.y - (box->bottom - 1)});
  EXPECT_LE(std::max(dx, dy), layout.px(32)) << *box << " is far from the pointer at (" << pointer.x << ", "
                                             << pointer.y << "); " << saved(*hovered, name + "_hovered");
  EXPECT_FALSE(dx == 0 && dy == 0) << *box << " covers the pointer at (" << pointer.x << ", " << pointer.y << ")";

  // A filled box with text in it.
  std::map<unsigned, int> colours;
  for (int y = box->top; y < box->bottom; ++y)
    for (int x = box->left; x < box->right; ++x) {
      const Rgb c = hovered->at(x, y);
      ++colours[(unsigned{c.r} << 16) | (unsigned{c.g} << 8) | c.b];
    }
  const auto fill = std::ranges::max_element(colours, {}, [](const auto& entry) { return entry.second; });
  EXPECT_GE(fill->second * 2, box->width() * box->height()) << "no fill covers half of " << *box;
  const Rgb fill_colour = hex(fill->first);
  int text = 0;
  for (int y = box->top + layout.px(6); y < box->bottom - layout.px(6); ++y)
    for (int x = box->left + layout.px(6); x < box->right - layout.px(6); ++x)
      text += distance(hovered->at(x, y), fill_colour) >= 60;
  EXPECT_GE(text, 40) << "no text in " << *box << " filled with " << fill_colour << "; "
                      << saved(*hovered, name + "_hovered");

  // It goes with the pointer and leaves nothing behind.
  EXPECT_TRUE(server.move_pointer(window, layout.rest().x, layout.rest().y));
  const auto after = picture_when(server, window, [&](const Image& shot) { return shot.pixels == before.pixels; });
  if (after) {
    EXPECT_TRUE(after->pixels == before.pixels) << "the tooltip stayed; " << saved(*after, name + "_after");
  }
  return crop(*hovered, *box);
}

TEST(Tooltips, ShowWhileThePointerRestsOnEachGlyph) {
  XServer server;
  ASSERT_TRUE(server.ok());
  Viewer viewer(server);
  ASSERT_TRUE(viewer.window);
  const WindowId window = *viewer.window;
  const Layout layout = layout_of(server, window);

  ASSERT_TRUE(server.move_pointer(window, layout.rest().x, layout.rest().y));
  const auto before = picture_in(server, window, layout, kDark);
  ASSERT_TRUE(before);
  ASSERT_TRUE(shows(*before, layout, kDark)) << saved(*before, "before");
  const auto end = bar_end(*before, layout, kDark);
  ASSERT_TRUE(end) << saved(*before, "before");

  std::optional<Image> reload, theme;
  {
    SCOPED_TRACE("on ↻");
    reload = tooltip_at(server, window, layout, *before, end->reload.centre(), "reload");
  }
  {
    SCOPED_TRACE("on ☀");
    theme = tooltip_at(server, window, layout, *before, end->theme.centre(), "theme");
  }
  ASSERT_TRUE(reload && theme);
  // The same text on the same fill would give the same picture.
  EXPECT_FALSE(reload->width == theme->width && reload->pixels == theme->pixels) << "both buttons show one tooltip";

  server.close(window);
  expect_clean_exit(viewer.program);
}

// --- Idle -------------------------------------------------------------------

// A window nobody touches must not keep drawing: the loop waits for events.
TEST(Idle, UsesNoCpuWhileLeftAlone) {
  XServer server;
  ASSERT_TRUE(server.ok());
  Viewer viewer(server);
  ASSERT_TRUE(viewer.window);
  const WindowId window = *viewer.window;

  // The program draws on for a second after it starts; no input comes
  // after, not even a ping, which would cost it a frame.
  std::this_thread::sleep_for(2s);
  const auto before = viewer.program.cpu_ticks();
  std::this_thread::sleep_for(10s);
  const auto after = viewer.program.cpu_ticks();
  ASSERT_TRUE(before && after) << "cannot read /proc/" << viewer.program.pid() << "/stat";
  EXPECT_EQ(*after - *before, 0) << "clock ticks of CPU time spent in 10 s with nothing to do";

  ASSERT_TRUE(viewer.program.running());
  server.close(window);
  expect_clean_exit(viewer.program);
}

}  // namespace
