// Selecting text with a real pointer on a real X server: what other
// programs then get from the CLIPBOARD and PRIMARY selections, and that a
// drag beside the text still scrolls.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pictures.h"
#include "viewer.h"
#include "x11_harness.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

// At scale 1 the document starts at x 28; body text is 15 pt on lines
// 19.5 pt high with 9 pt between paragraphs, so the three paragraphs'
// lines are centred near y 36, 64 and 93.
constexpr char kReadme[] =
    "Primeiro par\u00E1grafo para copiar.\n\nSegundo par\u00E1grafo tamb\u00E9m.\n\nTerceiro fica de fora.\n";
constexpr char kTwoParagraphs[] = "Primeiro par\u00E1grafo para copiar.\n\nSegundo par\u00E1grafo tamb\u00E9m.";
constexpr int kFirstLineY = 36;
constexpr int kSecondLineY = 64;

// What a selection holds once it holds `expected`, or when time runs out.
template <class Read>
std::optional<std::string> when(Read read, const std::string& expected) {
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  for (;;) {
    auto text = read();
    if (text == expected || Clock::now() >= deadline) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// A press, moves that each reach a frame, and a release, as a hand makes
// them.
void drag(XServer& server, WindowId window, const std::vector<std::pair<int, int>>& path) {
  EXPECT_TRUE(server.mouse_button(window, path.front().first, path.front().second, true));
  for (std::size_t i = 1; i < path.size(); ++i) {
    EXPECT_TRUE(server.move_pointer(window, path[i].first, path[i].second));
    EXPECT_TRUE(server.ping(window));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(server.mouse_button(window, path.back().first, path.back().second, false));
  EXPECT_TRUE(server.ping(window));
}

// From the first letter of the first paragraph to past the end of the
// second's line.
void select_two_paragraphs(XServer& server, WindowId window) {
  drag(server, window, {{29, kFirstLineY}, {200, 50}, {600, kSecondLineY}});
}

TEST(TextSelection, ADragAcrossTwoParagraphsIsPrimaryAndCtrlCCopiesIt) {
  XServer server;
  ASSERT_TRUE(server.ok());
  Viewer viewer(server, {}, kReadme);
  ASSERT_TRUE(viewer.window);
  ASSERT_TRUE(server.focus(*viewer.window));

  select_two_paragraphs(server, *viewer.window);
  EXPECT_EQ(when([&] { return server.primary(); }, kTwoParagraphs), kTwoParagraphs);
  EXPECT_EQ(server.clipboard(), std::nullopt) << "only Ctrl+C fills the clipboard";

  ASSERT_TRUE(server.press_key(*viewer.window, "ctrl+c"));
  ASSERT_TRUE(server.ping(*viewer.window));
  EXPECT_EQ(when([&] { return server.clipboard(); }, kTwoParagraphs), kTwoParagraphs);

  server.close(*viewer.window);
  expect_clean_exit(viewer.program);
}

TEST(TextSelection, TheRightButtonsCopiarCopiesIt) {
  XServer server;
  ASSERT_TRUE(server.ok());
  Viewer viewer(server, {}, kReadme);
  ASSERT_TRUE(viewer.window);

  select_two_paragraphs(server, *viewer.window);
  ASSERT_TRUE(server.click(*viewer.window, 100, kFirstLineY, 3));
  ASSERT_TRUE(server.ping(*viewer.window));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The menu opens at the pointer; "Copiar" is its first line.
  ASSERT_TRUE(server.click(*viewer.window, 130, kFirstLineY + 14));
  ASSERT_TRUE(server.ping(*viewer.window));
  EXPECT_EQ(when([&] { return server.clipboard(); }, kTwoParagraphs), kTwoParagraphs);

  server.close(*viewer.window);
  expect_clean_exit(viewer.program);
}

TEST(TextSelection, ADragOnTheMarginScrollsAndSelectsNothing) {
  XServer server;
  ASSERT_TRUE(server.ok());
  std::string readme;
  for (int i = 0; i < 200; ++i) readme += "Linha " + std::to_string(i) + " de um documento comprido.\n\n";
  Viewer viewer(server, {}, readme);
  ASSERT_TRUE(viewer.window);
  const auto document = [](const Image& shot) { return crop(shot, Box{0, 0, shot.width, shot.height - 50}); };
  const auto before = picture_when(server, *viewer.window, [](const Image&) { return true; });
  ASSERT_TRUE(before);

  // x 12: inside the panel, left of where the text starts.
  drag(server, *viewer.window, {{12, 500}, {12, 400}, {12, 300}});
  const auto after = picture_when(server, *viewer.window,
                                  [&](const Image& shot) { return document(shot).pixels != document(*before).pixels; });
  ASSERT_TRUE(after);
  EXPECT_NE(document(*after).pixels, document(*before).pixels) << "the document did not scroll; " << saved(*after, "after");
  EXPECT_EQ(server.primary(), std::nullopt) << "a drag on the margin selected something";

  server.close(*viewer.window);
  expect_clean_exit(viewer.program);
}

// A table of thousands of rows, laid out a stretch at a time as the window
// changes size: Ctrl+A and Ctrl+C still give every row, cells a tab apart.
TEST(TextSelection, CtrlACopiesEveryRowOfAHugeTableAfterAResize) {
  XServer server;
  ASSERT_TRUE(server.ok());
  std::string readme = "| N | Texto |\n|--:|---|\n", expected = "N\tTexto";
  // Past the size laid out whole at once.
  for (int i = 0; i < 5000; ++i) {
    readme += "| " + std::to_string(i) + " | linha de texto " + std::to_string(i) + " |\n";
    expected += "\n" + std::to_string(i) + "\tlinha de texto " + std::to_string(i);
  }
  Viewer viewer(server, {}, readme);
  ASSERT_TRUE(viewer.window);
  ASSERT_TRUE(server.focus(*viewer.window));
  ASSERT_TRUE(server.resize(*viewer.window, Size{700, 500}));
  ASSERT_TRUE(server.ping(*viewer.window));

  ASSERT_TRUE(server.press_key(*viewer.window, "ctrl+a"));
  ASSERT_TRUE(server.press_key(*viewer.window, "ctrl+c"));
  ASSERT_TRUE(server.ping(*viewer.window));
  const std::optional<std::string> copied = when([&] { return server.clipboard(); }, expected);
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->size(), expected.size());
  EXPECT_TRUE(*copied == expected) << "the copy differs from every row, first at byte "
                                   << std::mismatch(copied->begin(), copied->end(), expected.begin(),
                                                    expected.end()).first - copied->begin();

  server.close(*viewer.window);
  expect_clean_exit(viewer.program);
}

}  // namespace
