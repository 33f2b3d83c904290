// Large READMEs are read, counted and parsed off the GUI thread: the window
// shows a progress sign, or the document it had, until the new document is
// ready, and never a mix of two texts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "app/barra_inferior.h"
#include "app/leitura_em_fundo.h"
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

  // Frames until the README is read and the view has parsed it, checking
  // each one.
  void frames_until_parsed(const std::function<void()>& check_frame) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (app->leitura_em_fundo || app->cache_markdown.parsing()) {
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

// The window idles meanwhile: the reading, then the parse, each ask for the
// frame that shows what they made, and until the document comes every
// frame shows the progress sign.
TEST_F(LargeDocument, ShowsAProgressSignThenTheDocumentInTheFramesItAsksFor) {
  std::atomic<int> requests = 0;
  h.gui().set_frame_requester([&requests] { ++requests; });
  start(readme_of("alfa", large_bytes));
  EXPECT_TRUE(progress_shown());
  EXPECT_FALSE(shows("alfa"));
  int answered = 0;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!shows("alfa")) {
    while (requests == answered) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no frame was asked for";
      std::this_thread::sleep_for(2ms);
    }
    answered = requests;
    frame();
    EXPECT_NE(progress_shown(), shows("alfa"));
  }
  h.gui().set_frame_requester({});
}

TEST_F(LargeDocument, WhileTheReadmeIsReadTheBarShowsItsPathAndANoticeInPlaceOfTheCounts) {
  // The app as novo leaves it while a large README is being read: no text
  // yet.
  readme_path = dir.write("README.md", "# alfa\n");
  app = std::make_unique<MdApp>();
  app->caminho = readme_path;
  h.gui().trace().enable(true);
  frame();
  EXPECT_NE(find("label", readme_path.string()), nullptr);
  EXPECT_NE(find("label", "a contar palavras, caracteres e linhas\u2026"), nullptr);
  for (const ui::TracedItem& it : items("label")) EXPECT_EQ(it.text.find(" palavras \u00B7 "), std::string::npos);
  EXPECT_TRUE(progress_shown());
}

TEST_F(LargeDocument, OnlyReadmesFromTheThresholdOnAreReadAndCountedAfterTheFirstFrame) {
  for (const std::size_t bytes : {leitura_em_fundo_min_bytes - 1, leitura_em_fundo_min_bytes}) {
    std::string text = readme_of("alfa", bytes);
    text.resize(bytes);
    readme_path = dir.write("README.md", text);
    h.gui().trace().enable(true);
    app = novo(h.creation(), readme_path);
    // Before the first frame: a small README is read and counted, a large
    // one is on its way.
    const bool background = bytes >= leitura_em_fundo_min_bytes;
    EXPECT_EQ(app->a_contar(), background) << bytes;
    EXPECT_EQ(app->conteudo.empty(), background) << bytes;
    frame();
    frames_until_parsed([] {});
    EXPECT_EQ(app->conteudo, text) << bytes;
    EXPECT_EQ(app->estatisticas, contar_estatisticas(text)) << bytes;
    EXPECT_NE(find("label", linha_de_estatisticas(contar_estatisticas(text))), nullptr) << bytes;
    EXPECT_TRUE(shows("alfa")) << bytes;
  }
}

TEST_F(LargeDocument, AReloadAskedForWhileTheFirstReadingRunsShowsTheNewerFile) {
  start(readme_of("alfa", large_bytes));
  dir.write("README.md", "# pequeno\n");
  h.key_down(ImGuiKey_F5);
  frame();
  frames_until_parsed([] {});
  EXPECT_EQ(app->conteudo, "# pequeno\n");
  EXPECT_TRUE(shows("pequeno"));
  EXPECT_NE(find("label", linha_de_estatisticas(contar_estatisticas("# pequeno\n"))), nullptr);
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
