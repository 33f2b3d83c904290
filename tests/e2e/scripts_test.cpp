// A translated README on the screen: a sentence in each script the viewer
// has faces for, none of them drawn as the replacement glyphs a viewer
// without the faces shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pictures.h"
#include "support/script_samples.h"
#include "viewer.h"
#include "x11_harness.h"

namespace {

using namespace e2e;

constexpr Rgb kPanel = hex(0x20242B);  // the dark palette's document background
constexpr int kBarHeight = 42;
constexpr int kInk = 30;  // far enough from the background to be drawn
// The document's scroll bar takes the last 18 pixels of the window's
// width; text, even right-aligned, ends left of this strip.
constexpr int kScrollBarStrip = 20;

bool inked(const Image& shot, int x, int y) { return distance(shot.at(x, y), kPanel) >= kInk; }

// What a viewer with no face for a script shows: every character beyond
// ASCII as U+FFFD, spaces, digits and punctuation as they are.
std::string as_replacement_glyphs(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) out += c;
    else if ((byte & 0xC0) != 0x80) out += "\uFFFD";
  }
  return out;
}

// Where the document's text may stand.
Box text_area(const Image& shot) { return {0, 0, shot.width - kScrollBarStrip, shot.height - kBarHeight}; }

// The document's rows of ink, top to bottom, at least two empty rows apart.
std::vector<Box> lines_of_ink(const Image& shot) {
  const Box area = text_area(shot);
  const auto row_has_ink = [&](int y) {
    for (int x = area.left; x < area.right; ++x)
      if (inked(shot, x, y)) return true;
    return false;
  };
  std::vector<Box> lines;
  for (const auto& [top, bottom] : stretches(area.top, area.bottom, 2, row_has_ink))
    lines.push_back({area.left, top, area.right, bottom});
  return lines;
}

// Each paragraph's band: its line of replacement glyphs, widened halfway
// to its neighbours so marks above and below the letters fall inside.
std::vector<Box> paragraph_bands(const std::vector<Box>& lines, const Image& shot) {
  const Box area = text_area(shot);
  std::vector<Box> bands;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int top = i == 0 ? area.top : (lines[i - 1].bottom + lines[i].top) / 2;
    const int bottom = i + 1 == lines.size() ? std::min(lines[i].bottom + (lines[i].top - top), area.bottom)
                                             : (lines[i].bottom + lines[i + 1].top) / 2;
    bands.push_back({area.left, top, area.right, bottom});
  }
  return bands;
}

// The smallest box round the ink in `band`, if it holds any.
std::optional<Box> ink_in(const Image& shot, const Box& band) {
  return ink_box(shot, band, [](Rgb c) { return distance(c, kPanel) >= kInk; });
}

// How unlike two crops of ink are: laid over each other by their top-left
// corners, the share of the pixels inked in either that are inked in only
// one. The same text drawn the same way gives 0 wherever on the line it
// stands (a right-to-left paragraph of replacement glyphs is one of
// left-to-right ones moved right); drawings in other glyphs give far more.
double unlikeness(const Image& a, const Box& in_a, const Image& b, const Box& in_b) {
  const int width = std::max(in_a.width(), in_b.width()), height = std::max(in_a.height(), in_b.height());
  const auto ink_at = [](const Image& shot, const Box& box, int x, int y) {
    return x < box.width() && y < box.height() && inked(shot, box.left + x, box.top + y);
  };
  int either = 0, one = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool in_first = ink_at(a, in_a, x, y), in_second = ink_at(b, in_b, x, y);
      either += in_first || in_second;
      one += in_first != in_second;
    }
  return either == 0 ? 0.0 : static_cast<double>(one) / either;
}

// The viewer's settled picture of `readme`, once `ready` finds it whole.
std::optional<Image> picture_of(XServer& server, const std::string& readme,
                                const std::function<bool(const Image&)>& ready) {
  Viewer viewer(server, {}, readme);
  if (!viewer.window) return std::nullopt;
  auto shot = picture_when(server, *viewer.window, ready, kPatience);
  server.close(*viewer.window);
  expect_clean_exit(viewer.program);
  return shot;
}

TEST(EveryScript, EachParagraphShowsItsLettersNotReplacementGlyphs) {
  XServer server;
  ASSERT_TRUE(server.ok());
  std::string replaced;
  for (const ScriptSample& s : script_sample_sentences) replaced += as_replacement_glyphs(s.text) + "\n\n";
  const std::size_t paragraphs = script_sample_sentences.size();
  const auto reference =
      picture_of(server, replaced, [&](const Image& shot) { return lines_of_ink(shot).size() == paragraphs; });
  ASSERT_TRUE(reference);
  const std::vector<Box> lines = lines_of_ink(*reference);
  ASSERT_EQ(lines.size(), paragraphs) << saved(*reference, "replaced");
  // Line heights come from the text size alone, so each paragraph stands
  // in the same band whatever glyphs draw it.
  const std::vector<Box> bands = paragraph_bands(lines, *reference);
  const auto shot = picture_of(server, script_samples_readme(), [&](const Image& s) {
    return std::ranges::all_of(bands, [&](const Box& band) { return ink_in(s, band).has_value(); });
  });
  ASSERT_TRUE(shot);
  for (std::size_t i = 0; i < paragraphs; ++i) {
    SCOPED_TRACE(script_sample_sentences[i].text);
    const auto drawn = ink_in(*shot, bands[i]);
    ASSERT_TRUE(drawn) << "nothing drawn; " << saved(*shot, "scripts");
    const auto replacement = ink_in(*reference, bands[i]);
    ASSERT_TRUE(replacement);
    // A script drawn as replacement glyphs matches its reference pixel for
    // pixel: 0, measured with the scripts' faces left out. Real letters
    // measured 0.77 to 0.89. A bound far from both keeps anti-aliasing and
    // font updates from carrying a result across it.
    EXPECT_GE(unlikeness(*shot, *drawn, *reference, *replacement), 0.4)
        << *drawn << " against " << *replacement << "; " << saved(*shot, "scripts") << "; "
        << saved(*reference, "replaced");
  }
}

TEST(EveryScript, ADashInsideThaiOrUrduIsTheBodyFacesDashNotEmptyBoxes) {
  // Neither script's face has a dash. A row of dashes leads a Thai
  // sentence and ends an Urdu one, so it stands leftmost on its line in
  // both directions; it must look as the same row drawn on its own.
  XServer server;
  ASSERT_TRUE(server.ok());
  const std::string dashes = "——————————";
  const auto reference = picture_of(server, dashes + "\n\n" + dashes + "\n",
                                    [&](const Image& shot) { return lines_of_ink(shot).size() == 2; });
  ASSERT_TRUE(reference);
  const std::vector<Box> reference_lines = lines_of_ink(*reference);
  ASSERT_EQ(reference_lines.size(), 2u) << saved(*reference, "dashes");
  const auto alone = ink_in(*reference, reference_lines[0]);
  ASSERT_TRUE(alone);
  const std::string readme = dashes + " " + std::string(script_sample_sentences[13].text) + "\n\n" +
                             std::string(script_sample_sentences[2].text) + " " + dashes + "\n";
  const auto shot = picture_of(server, readme, [&](const Image& s) { return lines_of_ink(s).size() == 2; });
  ASSERT_TRUE(shot);
  const std::vector<Box> lines = lines_of_ink(*shot);
  ASSERT_EQ(lines.size(), 2u) << saved(*shot, "dashes-in-scripts");
  for (const Box& line : lines) {
    const auto whole = ink_in(*shot, line);
    ASSERT_TRUE(whole);
    const auto row = ink_in(*shot, {whole->left, line.top, whole->left + alone->width(), line.bottom});
    ASSERT_TRUE(row);
    // The body face's row measured 0 here, the empty boxes the scripts'
    // faces drew before 0.91 and 0.99.
    EXPECT_LE(unlikeness(*shot, *row, *reference, *alone), 0.3)
        << *row << " against " << *alone << "; " << saved(*shot, "dashes-in-scripts");
  }
}

TEST(EveryScript, LettersOfAFallbackFaceStandAsHighAsTheBodyTextsAtTheSameEm) {
  // Each line repeats one letter with no marks: the Latin "x", the
  // Devanagari "क" (its headline), the Thai "ก". At the largest zoom the
  // x-height is about 20 pixels, so a pixel of rounding is 5 %.
  XServer server;
  ASSERT_TRUE(server.ok());
  Viewer viewer(server, {}, "xxxxxx\n\nकककककक\n\nกกกกกก\n");
  ASSERT_TRUE(viewer.window);
  const WindowId window = *viewer.window;
  // From 100 % to the largest zoom, 300 %, in steps of 10 %.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(server.press_key(window, "ctrl+equal"));
  const auto shot = picture_when(
      server, window,
      [](const Image& s) {
        const auto lines = lines_of_ink(s);
        return lines.size() == 3 && lines[0].height() >= 18;
      },
      kPatience);
  ASSERT_TRUE(shot);
  const std::vector<Box> lines = lines_of_ink(*shot);
  ASSERT_EQ(lines.size(), 3u) << saved(*shot, "zoomed");
  const double x_height = lines[0].height();
  // The font files say how high each letter stands in its em: x 0.547,
  // क 0.622, ก 0.527. With the fallback face at the body's em the ratios
  // to x are 1.14 and 0.96; sized by its ascender-to-descender span, as
  // Dear ImGui's loader sizes a face, the Noto faces' em is 0.855 of the
  // body's and the ratios fall to 0.97 and 0.82. Each band holds the first
  // and lies clear of the second.
  struct Case {
    const char* letter;
    double low, high;
  };
  const Case cases[] = {{"क", 1.06, 1.25}, {"ก", 0.90, 1.06}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const double ratio = lines[i + 1].height() / x_height;
    EXPECT_GE(ratio, cases[i].low) << cases[i].letter << "; " << saved(*shot, "zoomed");
    EXPECT_LE(ratio, cases[i].high) << cases[i].letter << "; " << saved(*shot, "zoomed");
  }
  server.close(window);
  expect_clean_exit(viewer.program);
}

}  // namespace
