// Large READMEs are parsed off the GUI thread: the window shows a progress
// sign, or the document it had, until the new document is ready, and never
// a mix of two texts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "app/barra_inferior.h"
#include "support/app_fixture.h"

namespace {

using namespace std::chrono_literals;

// A README of at least `bytes` whose every drawn word is `word`.
std::string readme_of(const std::string& word, std::size_t bytes) {
  std::string text = "# " + word + "\n\n";
  while (text.size() < bytes) {
    for (int i = 0; i < 50; ++i) text += word + " ";
    text += "\n\n";
  }
  return text;
}

class LargeDocument : public AppFixture {
 protected:
  // Creates the app and draws its first frame only.
  void start(const std::string& readme) {
    readme_path = dir.write("README.md", readme);
    h.gui().trace().enable(true);
    app = novo(h.creation(), readme_path);
    frame();
  }

  // Frames until the view has parsed what it was given, checking each one.
  void frames_until_parsed(const std::function<void()>& check_frame) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (app->cache_markdown.parsing()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the parse never ended";
      std::this_thread::sleep_for(2ms);
      frame();
      check_frame();
    }
    frame();
    check_frame();
  }

  bool shows(const std::string& word) const {
    for (const ui::TracedItem& it : items("md_text"))
      if (it.text.find(word) != std::string::npos) return true;
    return false;
  }
  bool progress_shown() const { return !items("md_progress").empty(); }

  static constexpr std::size_t large_bytes = 4 * markdown::background_parse_min_bytes;
};

// The window idles meanwhile: the parse asks for the frame that shows it.
TEST_F(LargeDocument, ShowsAProgressSignThenTheDocumentInTheFrameItAsksFor) {
  std::atomic<int> requests = 0;
  h.gui().set_frame_requester([&requests] { ++requests; });
  start(readme_of("alfa", large_bytes));
  EXPECT_TRUE(progress_shown());
  EXPECT_FALSE(shows("alfa"));
  // The bar is there from the first frame, with the counts of the text.
  EXPECT_NE(find("label", linha_de_estatisticas(app->estatisticas)), nullptr);
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (requests == 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no frame was asked for";
    std::this_thread::sleep_for(2ms);
  }
  frame();
  EXPECT_FALSE(progress_shown());
  EXPECT_TRUE(shows("alfa"));
  h.gui().set_frame_requester({});
}

TEST_F(LargeDocument, OnlyTextsFromTheThresholdOnAreParsedInTheBackground) {
  for (const std::size_t bytes : {markdown::background_parse_min_bytes - 1, markdown::background_parse_min_bytes}) {
    std::string text = readme_of("alfa", bytes);
    text.resize(bytes);
    start(text);
    const bool background = bytes >= markdown::background_parse_min_bytes;
    EXPECT_EQ(progress_shown(), background) << bytes;
    EXPECT_EQ(shows("alfa"), !background) << bytes;
    frames_until_parsed([] {});
    EXPECT_TRUE(shows("alfa")) << bytes;
  }
}

TEST_F(LargeDocument, ReloadKeepsTheOldDocumentUntilTheNewOneIsReady) {
  start(readme_of("alfa", large_bytes));
  frames_until_parsed([] {});
  dir.write("README.md", readme_of("beta", large_bytes));
  h.key_down(ImGuiKey_F5);
  frame();
  // The counts are the new text's at once; the document follows.
  EXPECT_NE(find("label", linha_de_estatisticas(app->estatisticas)), nullptr);
  EXPECT_TRUE(shows("alfa"));
  EXPECT_FALSE(shows("beta"));
  EXPECT_FALSE(progress_shown());
  frames_until_parsed([&] {
    EXPECT_NE(shows("alfa"), shows("beta")) << "one document, whole, in every frame";
    EXPECT_FALSE(progress_shown());
  });
  EXPECT_TRUE(shows("beta"));
}

TEST_F(LargeDocument, ReloadsDuringAParseEndWithTheLastText) {
  start(readme_of("alfa", large_bytes));
  frames_until_parsed([] {});
  for (const std::string word : {"beta", "gama"}) {
    dir.write("README.md", readme_of(word, large_bytes));
    h.key_down(ImGuiKey_F5);
    frame();
  }
  frames_until_parsed([] {});
  EXPECT_TRUE(shows("gama"));
  EXPECT_FALSE(shows("beta"));
  EXPECT_FALSE(shows("alfa"));
}

TEST_F(LargeDocument, ASmallReloadAfterALargeOneShowsTheSmallTextOnceTheLargeIsDone) {
  start(readme_of("alfa", large_bytes));
  frames_until_parsed([] {});
  dir.write("README.md", readme_of("beta", large_bytes));
  h.key_down(ImGuiKey_F5);
  frame();
  dir.write("README.md", "# pequeno\n");
  h.key_down(ImGuiKey_F5);
  frame();
  frames_until_parsed([] {});
  EXPECT_TRUE(shows("pequeno"));
  EXPECT_FALSE(shows("beta"));
}

TEST_F(LargeDocument, TheTextIsParsedAgainOnlyWhenItsRevisionChanges) {
  open("# antes\n");
  app->conteudo = "# depois\n";
  frame();
  EXPECT_TRUE(shows("antes"));
  ++app->revisao;
  frame();
  EXPECT_TRUE(shows("depois"));
  EXPECT_FALSE(shows("antes"));
}

}  // namespace
