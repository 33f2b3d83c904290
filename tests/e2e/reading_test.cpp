// Reading a long README as a person does, on a real X server: paging with
// the keyboard, following the table of contents and footnotes and coming
// back, and zooming the text. What moved is read back from screenshots.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fake_opener.h"
#include "pictures.h"
#include "support/temp_dir.h"
#include "viewer.h"
#include "x11_harness.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

// The window opens at 1024x680 with one pixel per point. The scroll area
// runs from 8 px below the top to 8 px above the 42 px bar; its scroll bar
// takes the right edge.
constexpr int kAreaTop = 8;
constexpr int kAreaBottom = 680 - 42 - 8;
constexpr int kAreaHeight = kAreaBottom - kAreaTop;
constexpr int kContentRight = 990;
constexpr Rgb kPanel = hex(0x20242B);
constexpr Rgb kCodeFill = hex(0x181C23);
constexpr Rgb kHyperlink = hex(0x7FB5FF);
// Out of the way of every link.
constexpr int kRestX = 900, kRestY = 400;

bool same_row(const Image& a, int ya, const Image& b, int yb) {
  for (int x = 0; x < kContentRight; ++x)
    if (a.at(x, ya) != b.at(x, yb)) return false;
  return true;
}

bool blank_row(const Image& shot, int y) {
  for (int x = 0; x < kContentRight; ++x)
    if (shot.at(x, y) != kPanel) return false;
  return true;
}

// How far the content moved up from `before` to `after`: the shifts d for
// which every row of `after` in the area equals the row d below it in
// `before`, with some text among them.
std::vector<int> moved_up(const Image& before, const Image& after) {
  std::vector<int> shifts;
  for (int d = 0; d < kAreaHeight - 4; ++d) {
    int ink = 0;
    bool same = true;
    for (int y = kAreaTop; y + d < kAreaBottom && same; ++y) {
      same = same_row(after, y, before, y + d);
      if (!blank_row(after, y)) ++ink;
    }
    if (same && ink >= 3) shifts.push_back(d);
  }
  return shifts;
}

const Box kArea{0, kAreaTop, kContentRight, kAreaBottom};

std::optional<Box> code_box(const Image& shot) {
  return ink_box(shot, kArea, [](Rgb c) { return c == kCodeFill; });
}

// Pieces of link text on the screen, left to right: hyperlink ink split
// where it pauses for more than a word's gap.
std::vector<Box> links_on(const Image& shot, Box region) {
  std::vector<Box> links;
  std::optional<Box> current;
  int last_x = -100;
  for (int x = region.left; x < region.right; ++x) {
    const auto column = ink_box(shot, Box{x, region.top, x + 1, region.bottom}, [](Rgb c) { return distance(c, kHyperlink) < 40; });
    if (!column) continue;
    if (current && x - last_x > 12) {
      links.push_back(*current);
      current.reset();
    }
    if (!current) current = *column;
    current->left = std::min(current->left, column->left);
    current->top = std::min(current->top, column->top);
    current->right = std::max(current->right, column->right);
    current->bottom = std::max(current->bottom, column->bottom);
    last_x = x;
  }
  if (current) links.push_back(*current);
  return links;
}

std::optional<Image> settled(XServer& server, WindowId window) {
  return picture_when(server, window, [](const Image&) { return true; });
}

std::optional<Image> same_as(XServer& server, WindowId window, const Image& expected) {
  return picture_when(server, window, [&](const Image& s) { return s.pixels == expected.pixels; });
}

// --- Keyboard ---------------------------------------------------------------

std::string three_hundred_headings() {
  std::string text;
  for (int i = 1; i <= 300; ++i) {
    text += "## Heading " + std::to_string(i) + "\n\nText of section " + std::to_string(i) + ":";
    for (int w = 0; w < i % 11; ++w) text += " lorem";
    text += "\n\n";
  }
  return text + "```\nthe end\n```\n";
}

TEST(Keyboard, PagesLinesAndBothEndsOfALongReadme) {
  XServer server;
  ASSERT_TRUE(server.ok());
  TempDir dir;
  Program program(install_copy(dir, three_hundred_headings()), {}, dir.path(), server.environment());
  const auto found = server.wait_for_window(program);
  ASSERT_TRUE(found);
  const WindowId window = *found;
  ASSERT_TRUE(server.move_pointer(window, kRestX, kRestY));
  const auto start = settled(server, window);
  ASSERT_TRUE(start);

  // Page down: a page less about a line of overlap.
  ASSERT_TRUE(server.press_key(window, "Next"));
  const auto paged = picture_when(server, window, [&](const Image& s) { return s.pixels != start->pixels; });
  ASSERT_TRUE(paged);
  const std::vector<int> page = moved_up(*start, *paged);
  ASSERT_EQ(page.size(), 1u) << saved(*paged, "paged");
  EXPECT_LT(page[0], kAreaHeight);
  EXPECT_GT(page[0], kAreaHeight * 8 / 10);

  // End: the last section's code block stands at the bottom of the area.
  ASSERT_TRUE(server.press_key(window, "End"));
  const auto end = picture_when(server, window, [](const Image& s) { return code_box(s).has_value(); });
  ASSERT_TRUE(end);
  const auto last = code_box(*end);
  ASSERT_TRUE(last) << saved(*end, "end");
  EXPECT_GT(last->bottom, kAreaBottom - 30) << saved(*end, "end");
  EXPECT_LE(last->bottom, kAreaBottom);

  // Home: exactly the first picture again.
  ASSERT_TRUE(server.press_key(window, "Home"));
  const auto home = same_as(server, window, *start);
  ASSERT_TRUE(home);
  EXPECT_TRUE(home->pixels == start->pixels) << saved(*home, "home");

  // Holding the down arrow keeps scrolling, well past what one press does
  // (three lines, some 60 px): until the first picture is out of sight.
  ASSERT_TRUE(server.hold_key(window, "Down"));
  const auto deadline = Clock::now() + 20s;
  std::optional<Image> held;
  do {
    held = server.screenshot(window);
    if (!held) break;
    const auto moved = moved_up(*start, *held);
    if (held->pixels != start->pixels && (moved.empty() || moved.front() > 200)) break;
    std::this_thread::sleep_for(50ms);
  } while (Clock::now() < deadline);
  ASSERT_TRUE(server.release_key(window, "Down"));
  ASSERT_TRUE(held);
  const auto moved = moved_up(*start, *held);
  EXPECT_TRUE(held->pixels != start->pixels && (moved.empty() || moved.front() > 200))
      << "the held key did not keep scrolling; " << saved(*held, "held");

  server.close(window);
  expect_clean_exit(program);
}

// --- Links within the document ------------------------------------------------

std::string table_of_contents_readme() {
  std::string text = "[^n] is the claim.\n\nIntro.\n\n[Go to the target](#the-target) · [Nowhere](#missing) · [Site](https://example.com/)\n\n";
  for (int i = 1; i <= 120; ++i) text += "Filler " + std::to_string(i) + ".\n\n";
  text += "## The Target\n\n```\ntarget code\n```\n\n";
  for (int i = 121; i <= 240; ++i) text += "Filler " + std::to_string(i) + ".\n\n";
  return text + "[^n]: The note.\n\n    ```\n    note code\n    ```\n";
}

// A stand-in for xdg-open that leaves a mark when anything starts it.
TEST(InDocumentLinks, HeadingsFootnotesAndTheWayBack) {
  XServer server;
  ASSERT_TRUE(server.ok());
  TempDir dir;
  FakeOpener opener;
  Program program(install_copy(dir, table_of_contents_readme()), {}, dir.path(), opener.environment(server));
  const auto found = server.wait_for_window(program);
  ASSERT_TRUE(found);
  const WindowId window = *found;
  ASSERT_TRUE(server.move_pointer(window, kRestX, kRestY));
  const auto start = settled(server, window);
  ASSERT_TRUE(start);

  // Not at the very top, so going back has somewhere exact to return to.
  ASSERT_TRUE(server.press_key(window, "Down"));
  const auto before = picture_when(server, window, [&](const Image& s) { return s.pixels != start->pixels; });
  ASSERT_TRUE(before);
  const std::vector<Box> links = links_on(*before, kArea);
  ASSERT_EQ(links.size(), 3u) << saved(*before, "before");
  EXPECT_FALSE(code_box(*before)) << "the target is far below";

  ASSERT_TRUE(server.click(window, links[0].centre_x(), links[0].centre_y()));
  ASSERT_TRUE(server.move_pointer(window, kRestX, kRestY));
  const auto target = picture_when(server, window, [](const Image& s) { return code_box(s).has_value(); });
  ASSERT_TRUE(target);
  const auto code = code_box(*target);
  ASSERT_TRUE(code) << saved(*target, "target");
  // The heading on top, its code block right under it.
  EXPECT_GT(code->top, kAreaTop + 30) << saved(*target, "target");
  EXPECT_LT(code->top, kAreaTop + 80) << saved(*target, "target");
  EXPECT_FALSE(opener.opened_within(0ms)) << "an anchor went to the browser";

  ASSERT_TRUE(server.press_key(window, "alt+Left"));
  const auto back = same_as(server, window, *before);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->pixels == before->pixels) << "not back at the exact offset; " << saved(*back, "back");

  // A missing anchor changes nothing and starts nothing; a link elsewhere
  // after it does start the browser, so the first click was handled.
  ASSERT_TRUE(server.click(window, links[1].centre_x(), links[1].centre_y()));
  ASSERT_TRUE(server.move_pointer(window, kRestX, kRestY));
  ASSERT_TRUE(server.ping(window));
  const auto unchanged = same_as(server, window, *before);
  ASSERT_TRUE(unchanged);
  EXPECT_TRUE(unchanged->pixels == before->pixels) << saved(*unchanged, "missing");
  EXPECT_FALSE(opener.opened_within(0ms)) << "a missing anchor went to the browser";
  ASSERT_TRUE(server.click(window, links[2].centre_x(), links[2].centre_y()));
  ASSERT_TRUE(opener.opened_within(10s)) << "the site link did not reach the browser";
  std::this_thread::sleep_for(200ms);  // any other opener started before it has written by now
  EXPECT_EQ(TempDir::read_from(opener.mark), "https://example.com/\n") << "only the site went to the browser";
  ASSERT_TRUE(server.move_pointer(window, kRestX, kRestY));

  // The footnote: its raised label at the start of the first line.
  ASSERT_TRUE(server.press_key(window, "Home"));
  const auto top = same_as(server, window, *start);
  ASSERT_TRUE(top);
  // Drawn in the strong (near white) text colour, unlike the text after it.
  const auto label = ink_box(*top, Box{26, 18, 44, 44}, [](Rgb c) { return std::min({c.r, c.g, c.b}) > 200; });
  ASSERT_TRUE(label) << saved(*top, "top");
  ASSERT_TRUE(server.click(window, label->centre_x(), label->centre_y()));
  ASSERT_TRUE(server.move_pointer(window, kRestX, kRestY));
  const auto note = picture_when(server, window, [](const Image& s) { return code_box(s).has_value(); });
  ASSERT_TRUE(note);
  const auto note_code = code_box(*note);
  ASSERT_TRUE(note_code) << "the note is not shown; " << saved(*note, "note");
  // Its way back, under the code block that ends the note.
  const auto way_back = ink_box(*note, Box{0, note_code->bottom, kContentRight, kAreaBottom},
                                [](Rgb c) { return distance(c, kHyperlink) < 40; });
  ASSERT_TRUE(way_back) << "no \u21A9 under the note; " << saved(*note, "note");
  ASSERT_TRUE(server.click(window, way_back->centre_x(), way_back->centre_y()));
  ASSERT_TRUE(server.move_pointer(window, kRestX, kRestY));
  // The paragraph with the reference at the top of the area: the first
  // picture moved up by the document's top margin.
  const auto returned = picture_when(server, window, [&](const Image& s) { return !code_box(s); });
  ASSERT_TRUE(returned);
  EXPECT_EQ(moved_up(*start, *returned), std::vector<int>{18}) << saved(*returned, "returned");

  server.close(window);
  expect_clean_exit(program);
}

// --- Zoom ---------------------------------------------------------------------

TEST(Zoom, CtrlPlusEnlargesTheTextAndCtrlZeroRestoresTheExactPicture) {
  XServer server;
  ASSERT_TRUE(server.ok());
  Viewer viewer(server);
  ASSERT_TRUE(viewer.window);
  const WindowId window = *viewer.window;
  ASSERT_TRUE(server.move_pointer(window, kRestX, kRestY));
  const auto start = settled(server, window);
  ASSERT_TRUE(start);
  const auto text = [](const Image& s) { return ink_box(s, kArea, [](Rgb c) { return distance(c, kPanel) > 60; }); };
  const auto before = text(*start);
  ASSERT_TRUE(before);
  const auto bar = [](const Image& s) {
    return std::vector<Rgb>(s.pixels.end() - static_cast<std::ptrdiff_t>(42 * s.width), s.pixels.end());
  };

  ASSERT_TRUE(server.press_key(window, "ctrl+equal"));
  const auto larger = picture_when(server, window, [&](const Image& s) { return s.pixels != start->pixels; });
  ASSERT_TRUE(larger);
  const auto after = text(*larger);
  ASSERT_TRUE(after);
  EXPECT_GT(after->bottom - after->top, before->bottom - before->top) << saved(*larger, "larger");
  EXPECT_GT(after->right - after->left, before->right - before->left) << saved(*larger, "larger");
  EXPECT_TRUE(bar(*larger) == bar(*start)) << "the bar zoomed too; " << saved(*larger, "larger");

  ASSERT_TRUE(server.press_key(window, "ctrl+0"));
  const auto restored = same_as(server, window, *start);
  ASSERT_TRUE(restored);
  EXPECT_TRUE(restored->pixels == start->pixels) << saved(*restored, "restored");

  server.close(window);
  expect_clean_exit(viewer.program);
}

}  // namespace
