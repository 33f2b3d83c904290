// Glyphs whose colour the viewer chooses, read back from the screen in both
// palettes: each alert's icon in exactly the alert's colour, while the
// document's own emoji keep theirs, a text selector keeps a symbol grey, an
// emoji sequence is the one colour glyph the emoji face has for it, and code
// takes the keyword colour of the palette it is switched to, where it stood.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pictures.h"
#include "viewer.h"
#include "x11_harness.h"

namespace {

using namespace e2e;

struct Palette {
  const char* name;
  Rgb panel;  // the document's background
  Rgb text;   // the body text colour
};
constexpr Palette kDark{"dark", hex(0x20242B), {140, 140, 140}};
constexpr Palette kLight{"light", hex(0xF7F8FA), {80, 80, 80}};

// The window opens at 1024x680 with one pixel per point; the document's
// text starts 28 pt from the left and 26 pt from the top.
constexpr int kDocumentLeft = 28;
constexpr int kDocumentTop = 26;
constexpr int kBarHeight = 42;
constexpr int kInk = 30;  // far enough from the background to be drawn
// Anti-aliased text lands this close to the way from the background to
// its colour; the emoji face's own colours lie far off it.
constexpr int kTextSlack = 24;

// Pixels that are not the background, in a box.
std::vector<Rgb> ink_in(const Image& shot, const Box& box, Rgb background) {
  std::vector<Rgb> ink;
  for (int y = std::max(box.top, 0); y < std::min(box.bottom, shot.height); ++y)
    for (int x = std::max(box.left, 0); x < std::min(box.right, shot.width); ++x)
      if (distance(shot.at(x, y), background) >= kInk) ink.push_back(shot.at(x, y));
  return ink;
}

// Drawn in `colour` and nothing else: every inked pixel lies on the way
// from the background to it, and some go a good part of the way (the thin
// strokes of a small glyph never cover a whole pixel).
testing::AssertionResult only_in(const std::vector<Rgb>& ink, Rgb background, Rgb colour) {
  if (ink.size() < 10) return testing::AssertionFailure() << "only " << ink.size() << " pixels of ink";
  int strongest = 0;
  for (const Rgb c : ink) {
    if (!blend_of(c, background, colour))
      return testing::AssertionFailure() << "a pixel is " << c << ", not a blend of " << background << " and "
                                         << colour;
    strongest = std::max(strongest, distance(c, background));
  }
  if (strongest * 3 < distance(colour, background))
    return testing::AssertionFailure() << "no pixel goes a third of the way to " << colour;
  return testing::AssertionSuccess() << ink.size() << " pixels";
}

// Clicks the theme button, at the bar's right end.
void switch_palette(XServer& server, WindowId window, const Size& size) {
  ASSERT_TRUE(server.click(window, size.width - 16, size.height - 21));
  ASSERT_TRUE(server.move_pointer(window, size.width / 2, size.height / 2));
}

// Shows `readme` and hands `check` a settled picture in each palette, once
// `ready` finds what it needs in it.
void in_both_palettes(const std::string& readme, const std::function<bool(const Image&, const Palette&)>& ready,
                      const std::function<void(const Image&, const Palette&)>& check) {
  XServer server;
  ASSERT_TRUE(server.ok());
  Viewer viewer(server);
  ASSERT_TRUE(viewer.window);
  viewer.dir.write("README.md", readme);
  ASSERT_TRUE(server.press_key(*viewer.window, "F5"));
  const Size size = server.client_size(*viewer.window);
  for (const Palette* palette : {&kDark, &kLight}) {
    SCOPED_TRACE(palette->name);
    if (palette == &kLight) switch_palette(server, *viewer.window, size);
    const auto shot = picture_when(server, *viewer.window, [&](const Image& s) {
      return s.at(s.width - 30, s.height - kBarHeight - 20) == palette->panel && ready(s, *palette);
    });
    ASSERT_TRUE(shot);
    check(*shot, *palette);
  }
  server.close(*viewer.window);
  expect_clean_exit(viewer.program);
}

struct Alert {
  const char* marker;
  const char* name;
  Rgb colour;
};

constexpr Alert kAlerts[] = {
    {"[!NOTE]", "Note", {10, 80, 210}},       {"[!TIP]", "Tip", {0, 130, 20}},
    {"[!IMPORTANT]", "Important", {150, 30, 140}}, {"[!WARNING]", "Warning", {200, 120, 0}},
    {"[!CAUTION]", "Caution", {220, 0, 0}},
};

// Each alert's bar runs down the left edge of its quote in the alert's
// colour; its icon stands right of it, on the first line.
std::optional<int> bar_top(const Image& shot, Rgb colour) {
  for (int y = 0; y < shot.height - kBarHeight; ++y)
    if (shot.at(kDocumentLeft + 1, y) == colour) return y;
  return std::nullopt;
}

TEST(AlertIcons, AreDrawnInExactlyTheirAlertsColourInBothPalettes) {
  std::string readme;
  for (const Alert& a : kAlerts) readme += std::string("> ") + a.marker + "\n> corpo\n\n";
  in_both_palettes(
      readme, [](const Image& shot, const Palette&) { return bar_top(shot, kAlerts[4].colour).has_value(); },
      [](const Image& shot, const Palette& palette) {
        for (const Alert& a : kAlerts) {
          SCOPED_TRACE(a.name);
          const auto top = bar_top(shot, a.colour);
          ASSERT_TRUE(top) << "no bar in the alert's colour; " << saved(shot, palette.name);
          // The bar starts 5 pt below the quote's top; the icon fills the
          // first 19.5-pt line from 38 pt, before the title, 3 pt after it.
          const Box icon{kDocumentLeft + 8, *top - 6, kDocumentLeft + 16, *top + 16};
          EXPECT_TRUE(only_in(ink_in(shot, icon, palette.panel), palette.panel, a.colour))
              << saved(shot, palette.name);
        }
      });
}

// The marks on the first line of the document, left to right: runs of
// columns with ink, at least two empty columns apart.
std::vector<Box> marks_on_first_line(const Image& shot, Rgb background) {
  const int top = kDocumentTop - 2, bottom = kDocumentTop + 20;
  const auto column_has_ink = [&](int x) {
    for (int y = top; y < bottom; ++y)
      if (distance(shot.at(x, y), background) >= kInk) return true;
    return false;
  };
  std::vector<Box> marks;
  for (const auto& [left, right] : stretches(kDocumentLeft - 4, shot.width / 2, 2, column_has_ink))
    marks.push_back({left, top, right, bottom});
  return marks;
}

TEST(Emoji, KeepTheirColoursWhileATextSelectorGivesTheTextColour) {
  // 😀, ❤️ and ✈️ have grey outlines in the body font too; ☺︎ asks for one.
  in_both_palettes(
      "\U0001F600 \u2764\uFE0F \u2708\uFE0F \u263A\uFE0E\n",
      [](const Image& shot, const Palette& palette) { return marks_on_first_line(shot, palette.panel).size() == 4; },
      [](const Image& shot, const Palette& palette) {
        const auto marks = marks_on_first_line(shot, palette.panel);
        ASSERT_EQ(marks.size(), 4u) << saved(shot, palette.name);
        const char* names[] = {"😀", "❤️", "✈️"};
        for (int i = 0; i < 3; ++i) {
          const auto ink = ink_in(shot, marks[i], palette.panel);
          EXPECT_GE(std::ranges::count_if(ink, has_hue), 20) << names[i] << " is not in colour; "
                                                             << saved(shot, palette.name);
        }
        EXPECT_TRUE(only_in(ink_in(shot, marks[3], palette.panel), palette.panel, palette.text))
            << "☺︎; " << saved(shot, palette.name);
      });
}

TEST(EmojiSequences, EachDrawOneColourGlyphAsWideAsASingleEmoji) {
  // Drawn piece by piece, a skin tone shows a thumb and a brown square, a
  // family three people, a flag the letters P and T, a keycap a digit and
  // an empty key: more marks, or one mark about twice as wide. One glyph
  // each is about as wide as 😀 beside them,
  // whatever shape its ink has; half again as wide would be two glyphs.
  // The colour face draws the family as grey silhouettes and the keycap in
  // blue-grey, so "in colour" is ink the grey text colour cannot give.
  struct Sequence {
    const char* name;
    const char* text;
  };
  constexpr Sequence sequences[] = {
      {"skin tone", "\U0001F44D\U0001F3FD"},
      {"family", "\U0001F468\u200D\U0001F469\u200D\U0001F467"},
      {"flag", "\U0001F1F5\U0001F1F9"},
      {"keycap", "1\uFE0F\u20E3"},
  };
  std::string readme = "\U0001F600";
  for (const Sequence& s : sequences) readme += std::string(" ") + s.text;
  const std::size_t marks_expected = std::size(sequences) + 1;
  in_both_palettes(
      readme + "\n",
      [&](const Image& shot, const Palette& palette) {
        return marks_on_first_line(shot, palette.panel).size() == marks_expected;
      },
      [&](const Image& shot, const Palette& palette) {
        const auto marks = marks_on_first_line(shot, palette.panel);
        ASSERT_EQ(marks.size(), marks_expected) << saved(shot, palette.name);
        const int single = marks[0].width();
        ASSERT_GE(single, 8) << saved(shot, palette.name);
        for (std::size_t i = 0; i < std::size(sequences); ++i) {
          SCOPED_TRACE(sequences[i].name);
          const Box& mark = marks[i + 1];
          EXPECT_LE(mark.width() * 2, single * 3) << mark << " against 😀's " << single << "; "
                                                  << saved(shot, palette.name);
          EXPECT_GE(mark.width() * 3, single * 2) << mark << " against 😀's " << single << "; "
                                                  << saved(shot, palette.name);
          const auto ink = ink_in(shot, mark, palette.panel);
          const auto coloured = std::ranges::count_if(
              ink, [&](Rgb c) { return !blend_of(c, palette.panel, palette.text, kTextSlack); });
          EXPECT_GE(coloured, 20) << "not in colour; " << saved(shot, palette.name);
        }
      });
}

// Far down a long README, the theme button repaints the code on screen in
// the new palette's keyword colour, and nothing on screen moves.
TEST(CodeColours, FollowTheThemeButtonWhereTheyStandFarDownALongReadme) {
  struct Look {
    const char* name;
    Rgb panel, code_box, keyword;
  };
  constexpr Look kLooks[] = {
      {"dark", hex(0x20242B), hex(0x181C23), {198, 120, 221}},
      {"light", hex(0xF7F8FA), hex(0xFFFFFF), {136, 57, 167}},
  };
  std::string readme;
  for (int i = 1; i <= 3000; ++i)
    readme += "## Section " + std::to_string(i) + "\n\nSome text of section " + std::to_string(i) + ".\n\n";
  readme += "```rust\nfn return fn return\nfn return fn return\n```\n";

  XServer server;
  ASSERT_TRUE(server.ok());
  Viewer viewer(server, {}, readme);
  ASSERT_TRUE(viewer.window);
  const Size size = server.client_size(*viewer.window);
  ASSERT_TRUE(server.move_pointer(*viewer.window, size.width / 2, size.height / 2));
  ASSERT_TRUE(server.press_key(*viewer.window, "End"));
  const Box document{kDocumentLeft, 0, size.width / 2, size.height - kBarHeight};
  // Rows of the document's left half that hold anything but the panel.
  const auto inked_rows = [&](const Image& shot, Rgb panel) {
    return stretches(document.top, document.bottom, 1, [&](int y) {
      for (int x = document.left; x < document.right; ++x)
        if (distance(shot.at(x, y), panel) >= kInk) return true;
      return false;
    });
  };
  std::optional<Box> first_box;
  std::vector<std::pair<int, int>> first_rows;
  for (const Look& look : kLooks) {
    SCOPED_TRACE(look.name);
    if (&look != &kLooks[0]) switch_palette(server, *viewer.window, size);
    const auto code_box = [&](const Image& s) { return ink_box(s, document, [&](Rgb c) { return c == look.code_box; }); };
    const auto shot = picture_when(server, *viewer.window, [&](const Image& s) {
      return s.at(size.width - 30, size.height - kBarHeight - 10) == look.panel && code_box(s).has_value();
    });
    ASSERT_TRUE(shot);
    const auto box = code_box(*shot);
    ASSERT_TRUE(box) << "no code box at the end; " << saved(*shot, look.name);
    ASSERT_GT(box->height(), 30) << saved(*shot, look.name);
    const Box inside{box->left + 4, box->top + 4, box->right - 4, box->bottom - 4};
    EXPECT_TRUE(only_in(ink_in(*shot, inside, look.code_box), look.code_box, look.keyword)) << saved(*shot, look.name);
    const auto rows = inked_rows(*shot, look.panel);
    if (!first_box) {
      first_box = box;
      first_rows = rows;
      ASSERT_GE(rows.size(), 10u) << "expected lines of text above the code; " << saved(*shot, look.name);
      continue;
    }
    EXPECT_EQ(box->top, first_box->top) << saved(*shot, look.name);
    EXPECT_EQ(box->bottom, first_box->bottom) << saved(*shot, look.name);
    EXPECT_EQ(rows, first_rows) << "lines moved; " << saved(*shot, look.name);
  }
  server.close(*viewer.window);
  expect_clean_exit(viewer.program);
}

}  // namespace
