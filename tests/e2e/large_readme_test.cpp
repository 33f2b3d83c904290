// A README of megabytes: the window and its bar come at once and keep
// answering while the text is parsed; the document follows, and a reload
// keeps it on screen until the new one is ready.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "pictures.h"
#include "viewer.h"
#include "x11_harness.h"

namespace {

using namespace e2e;
using namespace std::chrono_literals;

// The code block in the dark palette the program starts with: only the
// document draws it, so it tells the document from the progress sign.
constexpr Rgb kCodeFill = hex(0x181C23);
constexpr int kBarHeight = 42;

// A code block at the top, then megabytes of prose; the debug build takes
// seconds over it.
std::string large_readme(bool with_code) {
  std::string text = "# Grande\n\n";
  if (with_code) text += "```\ncodigo no topo\n```\n\n";
  while (text.size() < (std::size_t{6} << 20)) {
    for (int i = 0; i < 40; ++i) text += "palavra **forte** e `curta` ";
    text += "\n\n";
  }
  return text;
}

std::size_t code_fill_in_document(const Image& shot) {
  return crop(shot, Box{0, 0, shot.width, shot.height - kBarHeight}).count(kCodeFill);
}

Image bar_of(const Image& shot) { return crop(shot, Box{0, shot.height - kBarHeight, shot.width, shot.height}); }

TEST(LargeReadme, WindowAndBarComeFirstThenTheDocumentAndAReloadKeepsItUntilTheNewOne) {
  XServer server;
  ASSERT_TRUE(server.ok());
  TempDir dir;
  Program program(install_copy(dir, large_readme(true)), {}, dir.path(), server.environment());
  const auto window = server.wait_for_window(program);
  ASSERT_TRUE(window);

  // The first picture: the whole window drawn, the bar with it, no document yet.
  const auto first = server.screenshot(*window);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->count(XServer::root_colour()), 0u) << "pixels the program never drew; " << saved(*first, "first");
  EXPECT_EQ(code_fill_in_document(*first), 0u) << "the document came with the first frame; " << saved(*first, "first");
  EXPECT_TRUE(server.ping(*window)) << "the window does not answer while the text is parsed";

  const auto shown = picture_when(server, *window, [](const Image& s) { return code_fill_in_document(s) > 0; }, 120s);
  ASSERT_TRUE(shown);
  ASSERT_GT(code_fill_in_document(*shown), 0u) << "the document never came; " << saved(*shown, "shown");

  // Without the code block now: the old document stays until the new one is ready.
  dir.write("README.md", large_readme(false));
  ASSERT_TRUE(server.press_key(*window, "F5"));
  const auto during = server.screenshot(*window);
  ASSERT_TRUE(during);
  EXPECT_GT(code_fill_in_document(*during), 0u) << "the old document went before the new one came; "
                                                << saved(*during, "during");
  const auto reloaded =
      picture_when(server, *window, [](const Image& s) { return code_fill_in_document(s) == 0; }, 120s);
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(code_fill_in_document(*reloaded), 0u) << "the new document never came; " << saved(*reloaded, "reloaded");

  server.close(*window);
  expect_clean_exit(program);
}

// What a person sees after editing a large README and pressing F5: the old
// document with its own counts until the new document comes with its
// counts, never the new counts over the old document.
TEST(LargeReadme, AfterF5TheBarAndTheDocumentChangeTogether) {
  XServer server;
  ASSERT_TRUE(server.ok());
  TempDir dir;
  Program program(install_copy(dir, large_readme(true)), {}, dir.path(), server.environment());
  const auto window = server.wait_for_window(program);
  ASSERT_TRUE(window);
  const auto shown = picture_when(server, *window, [](const Image& s) { return code_fill_in_document(s) > 0; }, 120s);
  ASSERT_TRUE(shown);
  ASSERT_GT(code_fill_in_document(*shown), 0u) << "the document never came; " << saved(*shown, "shown");
  const Image old_bar = bar_of(*shown);

  dir.write("README.md", large_readme(false));
  ASSERT_TRUE(server.press_key(*window, "F5"));
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  std::optional<Image> shot;
  int old_pictures = 0;
  do {
    shot = server.screenshot(*window);
    ASSERT_TRUE(shot);
    const bool old_document = code_fill_in_document(*shot) > 0;
    old_pictures += old_document;
    ASSERT_EQ(bar_of(*shot).pixels == old_bar.pixels, old_document)
        << "the bar and the document come from different readings; " << saved(*shot, "mixed");
  } while (code_fill_in_document(*shot) > 0 && std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(code_fill_in_document(*shot), 0u) << "the new document never came; " << saved(*shot, "reloaded");
  EXPECT_GT(old_pictures, 0) << "the old document went at once: the reload did not run off the frame";

  server.close(*window);
  expect_clean_exit(program);
}

// A code block of tens of thousands of lines, read at its end in a window
// made narrower there: its box is drawn behind the lines shown, and a copy
// of everything takes every line.
TEST(LargeReadme, AHugeCodeBlockReadAtItsEndAfterAResizeShowsItsBoxAndCopiesWhole) {
  std::string code;
  for (int i = 0; i < 60'000; ++i) code += "linha " + std::to_string(i) + " do bloco de c\u00F3digo\n";
  XServer server;
  ASSERT_TRUE(server.ok());
  TempDir dir;
  Program program(install_copy(dir, "# Grande\n\n```\n" + code + "```\n"), {}, dir.path(), server.environment());
  const auto window = server.wait_for_window(program);
  ASSERT_TRUE(window);
  const auto shown = picture_when(server, *window, [](const Image& s) { return code_fill_in_document(s) > 0; }, 120s);
  ASSERT_TRUE(shown);
  ASSERT_GT(code_fill_in_document(*shown), 0u) << "the document never came; " << saved(*shown, "shown");

  ASSERT_TRUE(server.press_key(*window, "ctrl+End"));
  ASSERT_TRUE(server.resize(*window, Size{800, 600}));
  // The box fills most of the document area, its last lines at the bottom.
  const auto filled = [](const Image& s) {
    return code_fill_in_document(s) > static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height - kBarHeight) / 2;
  };
  const auto at_end = picture_when(server, *window, [&](const Image& s) { return s.width == 800 && filled(s); }, 120s);
  ASSERT_TRUE(at_end);
  EXPECT_TRUE(filled(*at_end)) << "the box is missing behind the last lines; " << saved(*at_end, "at_end");

  ASSERT_TRUE(server.press_key(*window, "ctrl+a"));
  ASSERT_TRUE(server.press_key(*window, "ctrl+c"));
  std::optional<std::string> copied;
  for (const auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
    copied = server.clipboard();
    if (copied && copied->size() >= code.size()) break;
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(copied);
  if (!copied->empty() && copied->back() == '\n') copied->pop_back();
  EXPECT_TRUE(*copied + "\n" == "Grande\n\n" + code) << "the copy holds " << copied->size() << " bytes";

  server.close(*window);
  expect_clean_exit(program);
}

}  // namespace
