// The document as a user meets it on a real X server: a local PNG drawn
// pixel for pixel, found through the working directory, and the copy button
// of a code block putting the code on the desktop's clipboard, from the
// mouse and from the keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "fake_opener.h"
#include "pictures.h"
#include "solid_png.h"
#include "viewer.h"
#include "x11_harness.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

// A colour nothing else in the window is drawn in, so every pixel of it
// belongs to the image.
constexpr Rgb kGreen{0, 200, 0};
constexpr Size kImageSize{120, 60};
// The warning sign that stands in for an image that cannot be loaded is
// drawn in pure red, but its strokes are thin: few of its pixels reach that
// red, many more are red blended with the background. Nothing else in the
// dark palette has a clear red hue.
bool reddish(Rgb c) { return c.r - std::max(c.g, c.b) >= 60; }
// The code block in the dark palette the program starts with.
constexpr Rgb kCodeFill = hex(0x181C23);
constexpr Rgb kCodeOutline = hex(0x343B47);
constexpr char kCode[] = "linha um\nlinha dois ✓";
constexpr char kImageName[] = "img.png";

// The window opens at 1024x680 on a screen without Xft.dpi: one pixel per
// point. The bar takes the bottom 42 pt; the document is the rest.
constexpr int kBarHeight = 42;

std::string readme() { return std::string("# Título\n\n![verde](") + kImageName + ")\n\n```\n" + kCode + "\n```\n"; }

// --- Finding things in a screenshot ----------------------------------------

Box document_of(const Image& shot) { return {0, 0, shot.width, shot.height - kBarHeight}; }

// The smallest box round the pixels in `region` that `match`, and how many
// they are.
struct Found {
  std::optional<Box> box;
  int count = 0;
};

template <class Match>
Found find(const Image& shot, const Box& region, Match match) {
  Found found;
  for (int y = std::max(region.top, 0); y < std::min(region.bottom, shot.height); ++y)
    for (int x = std::max(region.left, 0); x < std::min(region.right, shot.width); ++x) {
      if (!match(shot.at(x, y))) continue;
      ++found.count;
      if (!found.box) found.box = Box{x, y, x + 1, y + 1};
      found.box->left = std::min(found.box->left, x);
      found.box->top = std::min(found.box->top, y);
      found.box->right = std::max(found.box->right, x + 1);
      found.box->bottom = std::max(found.box->bottom, y + 1);
    }
  return found;
}

Found find(const Image& shot, const Box& region, Rgb colour) {
  return find(shot, region, [&](Rgb c) { return c == colour; });
}

// Most of the image's pixels, unblended: a few at its edges may be mixed
// with the background if it lands between pixels.
constexpr int kMostOfTheImage = kImageSize.width * kImageSize.height * 9 / 10;

// The ⚠ at body size has some thirty such pixels.
constexpr int kWarningInk = 15;

bool image_shown(const Image& shot) { return find(shot, document_of(shot), kGreen).count >= kMostOfTheImage; }
bool warning_shown(const Image& shot) { return find(shot, document_of(shot), reddish).count >= kWarningInk; }

// The code block's inside: all of its fill below `below`. Nothing else in
// a short document is drawn in that colour.
std::optional<Box> code_box(const Image& shot, int below) {
  Box region = document_of(shot);
  region.top = below;
  return find(shot, region, kCodeFill).box;
}

testing::AssertionResult outlined(const Image& shot, const Box& inside) {
  // Midway along each side, a line a pixel or two out from the fill, with
  // the anti-aliasing between.
  const int mid_x = (inside.left + inside.right) / 2, mid_y = (inside.top + inside.bottom) / 2;
  const std::array<std::array<int, 4>, 4> sides{{{inside.left - 1, mid_y, -1, 0},
                                                 {inside.right, mid_y, 1, 0},
                                                 {mid_x, inside.top - 1, 0, -1},
                                                 {mid_x, inside.bottom, 0, 1}}};
  for (const auto& [x, y, dx, dy] : sides) {
    bool line = false;
    for (int step = 0; step < 3 && !line; ++step) {
      const int px = x + step * dx, py = y + step * dy;
      line = px >= 0 && py >= 0 && px < shot.width && py < shot.height && distance(shot.at(px, py), kCodeOutline) <= 12;
    }
    if (!line)
      return testing::AssertionFailure() << "no outline next to (" << x << ", " << y << ") round the code block "
                                         << inside;
  }
  return testing::AssertionSuccess();
}

// Far enough from the fill to be a glyph's ink, not the faint edge of its
// anti-aliasing.
constexpr int kInk = 60;

// The copy button's corner: the strip the block keeps for it is 22 pt wide,
// and its glyph stands near the top.
Box button_corner(const Box& inside) { return {inside.right - 24, inside.top, inside.right, inside.top + 20}; }

// The clipboard until it holds `expected` or time runs out; what it held
// last.
std::optional<std::string> clipboard_when(XServer& server, const std::string& expected) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  for (;;) {
    auto text = server.clipboard();
    if (text == expected || Clock::now() >= deadline) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// --- Images -----------------------------------------------------------------

enum class Folder { readme, other };

struct ImageCase {
  const char* name;
  Folder image_in;  // where img.png is written
  Folder run_in;    // the program's working directory
  bool shown;
};
void PrintTo(const ImageCase& c, std::ostream* out) { *out << c.name; }

class ImagePath : public testing::TestWithParam<ImageCase> {};

TEST_P(ImagePath, ResolvesAgainstTheWorkingDirectory) {
  const ImageCase& c = GetParam();
  XServer server;
  ASSERT_TRUE(server.ok());
  TempDir readme_folder, other_folder;
  const auto folder = [&](Folder f) -> const TempDir& { return f == Folder::readme ? readme_folder : other_folder; };
  const auto binary = install_copy(readme_folder, readme());
  folder(c.image_in).write(kImageName, solid_png(kImageSize, kGreen));
  Program program(binary, {}, folder(c.run_in).path(), server.environment());
  const auto window = server.wait_for_window(program);
  ASSERT_TRUE(window);

  // Loading happens off the GUI thread: wait for either outcome, which
  // stays once reached. The wrong one is then the failure to report.
  const auto shot = picture_when(server, *window, [](const Image& s) { return image_shown(s) || warning_shown(s); });
  ASSERT_TRUE(shot);
  const Box document = document_of(*shot);
  const Found green = find(*shot, document, kGreen);
  const Found red = find(*shot, document, reddish);
  if (c.shown) {
    ASSERT_GE(green.count, kMostOfTheImage) << "the image is not shown; " << saved(*shot, "shot");
    // One image pixel per point; its edges may blend by a pixel.
    EXPECT_NEAR(green.box->width(), kImageSize.width, 1) << *green.box << "; " << saved(*shot, "shot");
    EXPECT_NEAR(green.box->height(), kImageSize.height, 1) << *green.box << "; " << saved(*shot, "shot");
    EXPECT_LT(red.count, kWarningInk) << "a warning sign besides the image; " << saved(*shot, "shot");
  } else {
    EXPECT_EQ(green.count, 0) << "the image was found beside the README; " << saved(*shot, "shot");
    ASSERT_GE(red.count, kWarningInk) << "no warning sign; " << saved(*shot, "shot");
    // In the image's place: between the heading and the code block, at the
    // document's left margin where the image would start.
    const auto code = code_box(*shot, 0);
    ASSERT_TRUE(code) << "no code block; " << saved(*shot, "shot");
    EXPECT_LE(red.box->bottom, code->top) << "warning sign " << *red.box << "; " << saved(*shot, "shot");
    EXPECT_GE(red.box->top, 40) << "warning sign " << *red.box << " over the heading; " << saved(*shot, "shot");
    EXPECT_LE(std::abs(red.box->left - code->left), 12)
        << "warning sign " << *red.box << " not at the left margin; " << saved(*shot, "shot");
  }
  EXPECT_EQ(shot->count(XServer::root_colour()), 0u) << "pixels the program never drew";

  server.close(*window);
  expect_clean_exit(program);
}

INSTANTIATE_TEST_SUITE_P(, ImagePath,
                         testing::Values(ImageCase{"RunInTheReadmeFolder", Folder::readme, Folder::readme, true},
                                         // The README's own folder is not where a relative path points.
                                         ImageCase{"ImageOnlyBesideTheReadme", Folder::readme, Folder::other, false},
                                         ImageCase{"ImageOnlyInTheWorkingDirectory", Folder::other, Folder::other,
                                                   true}),
                         [](const testing::TestParamInfo<ImageCase>& row) { return std::string(row.param.name); });

// --- The copy button --------------------------------------------------------

TEST(CodeBlock, CopyButtonPutsTheWholeCodeOnTheClipboard) {
  XServer server;
  ASSERT_TRUE(server.ok());
  TempDir dir;
  const auto binary = install_copy(dir, readme());
  dir.write(kImageName, solid_png(kImageSize, kGreen));
  Program program(binary, {}, dir.path(), server.environment());
  const auto found_window = server.wait_for_window(program);
  ASSERT_TRUE(found_window);
  const WindowId window = *found_window;

  // Far below the short document, where hovering changes nothing.
  const int rest_x = 900, rest_y = 560;
  ASSERT_TRUE(server.move_pointer(window, rest_x, rest_y));
  // The image's arrival moves the code block down: find it after.
  const auto before = picture_when(server, window, image_shown);
  ASSERT_TRUE(before);
  const Found green = find(*before, document_of(*before), kGreen);
  ASSERT_GE(green.count, kMostOfTheImage) << "the image never showed; " << saved(*before, "before");

  const auto inside = code_box(*before, green.box->bottom);
  ASSERT_TRUE(inside) << "no code block below the image; " << saved(*before, "before");
  // Two lines of code with padding, across the document.
  EXPECT_GE(inside->height(), 30) << *inside;
  EXPECT_GE(inside->width(), 500) << *inside;
  EXPECT_TRUE(outlined(*before, *inside)) << saved(*before, "before");
  ASSERT_FALSE(inside->contains(rest_x, rest_y)) << *inside;

  // The button's glyph, inside the corner away from the anti-aliased edges.
  Box corner = button_corner(*inside);
  corner.left += 2;
  corner.top += 2;
  corner.right -= 2;
  const Found glyph = find(*before, corner, [](Rgb c) { return distance(c, kCodeFill) >= kInk; });
  ASSERT_GE(glyph.count, 10) << "no copy button in the code block's corner " << corner << "; "
                             << saved(*before, "before");
  EXPECT_GE(glyph.box->width(), 5) << "copy button " << *glyph.box;
  EXPECT_GE(glyph.box->height(), 5) << "copy button " << *glyph.box;

  // Whatever the clipboard holds, it is not the code yet: the click must
  // put it there.
  EXPECT_NE(server.clipboard(), std::optional<std::string>(kCode));

  const int click_x = (glyph.box->left + glyph.box->right) / 2;
  const int click_y = (glyph.box->top + glyph.box->bottom) / 2;
  ASSERT_TRUE(server.click(window, click_x, click_y));
  ASSERT_TRUE(server.ping(window));
  // Without its final newline, the non-ASCII ✓ intact.
  EXPECT_EQ(clipboard_when(server, kCode), std::optional<std::string>(kCode));

  // The button shows it worked while the pointer stays on it, and goes back
  // once the pointer leaves.
  const Box button = button_corner(*inside);
  const Image idle = crop(*before, button);
  const auto confirmed =
      picture_when(server, window, [&](const Image& s) { return crop(s, button).pixels != idle.pixels; });
  ASSERT_TRUE(confirmed);
  EXPECT_TRUE(crop(*confirmed, button).pixels != idle.pixels)
      << "no sign of the copy; " << saved(*confirmed, "confirmed");
  ASSERT_TRUE(server.move_pointer(window, rest_x, rest_y));
  const auto after =
      picture_when(server, window, [&](const Image& s) { return crop(s, button).pixels == idle.pixels; });
  ASSERT_TRUE(after);
  EXPECT_TRUE(crop(*after, button).pixels == idle.pixels) << "the button did not go back; " << saved(*after, "after");

  ASSERT_TRUE(program.running());
  server.close(window);
  expect_clean_exit(program);
}

// --- The keyboard's focus ---------------------------------------------------

TEST(KeyFocus, TabReachesALinkThatEnterFollowsAndACopyButtonThatSpacePresses) {
  XServer server;
  ASSERT_TRUE(server.ok());
  TempDir dir;
  FakeOpener opener;
  const std::string code = "c\u00F3digo a copiar";
  Program program(install_copy(dir, "[uma liga\u00E7\u00E3o](https://example.org/foco)\n\n```\n" + code + "\n```\n"), {},
                  dir.path(), opener.environment(server));
  const auto window = server.wait_for_window(program);
  ASSERT_TRUE(window);
  ASSERT_TRUE(server.focus(*window));
  ASSERT_TRUE(server.press_key(*window, "Tab"));
  ASSERT_TRUE(server.press_key(*window, "Return"));
  ASSERT_TRUE(server.ping(*window));
  EXPECT_EQ(opener.received(1), "https://example.org/foco\n");
  ASSERT_TRUE(server.press_key(*window, "Tab"));
  ASSERT_TRUE(server.press_key(*window, "space"));
  EXPECT_EQ(clipboard_when(server, code), code);
  server.close(*window);
  expect_clean_exit(program);
}

}  // namespace
