// Large READMEs are read, counted and parsed off the GUI thread: the window
// shows a progress sign, or the document it had, until the new document is
// ready, and never a mix of two texts.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/barra_inferior.h"
#include "app/carregamento.h"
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
    while (app->a_ler() || app->vista_markdown.parsing()) {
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
  // Where the highest text that shows below `top` starts.
  float first_visible_line_y(float top) const {
    float y = FLT_MAX;
    for (const ui::TracedItem& it : items("md_text"))
      if (it.max.y > top) y = std::min(y, it.min.y);
    return y;
  }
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

// The first frame has the machine to itself: the reading and its threads
// start once it is on screen.
TEST_F(LargeDocument, TheReadingStartsOnceTheFirstFrameIsShown) {
  readme_path = dir.write("README.md", readme_of("alfa", large_bytes));
  h.gui().trace().enable(true);
  app = novo(h.creation(), readme_path);
  h.frame([&] { app->update(h.gui()); });  // drawn, not yet on screen
  EXPECT_FALSE(app->leitura_em_fundo) << "no reading beside the first frame";
  EXPECT_TRUE(app->a_ler());
  EXPECT_TRUE(app->a_contar());
  EXPECT_TRUE(progress_shown());
  app->frame_shown();
  EXPECT_TRUE(app->leitura_em_fundo) << "the frame on screen starts the reading";
  frames_until_parsed([] {});
  EXPECT_FALSE(app->a_ler());
  EXPECT_TRUE(shows("alfa"));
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

TEST_F(LargeDocument, ReloadKeepsTheOldDocumentAndItsCountsUntilTheNewOnesAreReady) {
  const std::string alfa = readme_of("alfa", large_bytes);
  const std::string beta = readme_of("beta", large_bytes + 4096);
  start(alfa);
  frames_until_parsed([] {});
  const std::string linha_alfa = linha_de_estatisticas(contar_estatisticas(alfa));
  const std::string linha_beta = linha_de_estatisticas(contar_estatisticas(beta));
  ASSERT_NE(linha_alfa, linha_beta);
  dir.write("README.md", beta);
  h.key_down(ImGuiKey_F5);
  frame();
  EXPECT_TRUE(app->leitura_em_fundo) << "a large README is read off the frame";
  EXPECT_EQ(app->conteudo, alfa);
  EXPECT_TRUE(shows("alfa"));
  EXPECT_FALSE(shows("beta"));
  EXPECT_FALSE(progress_shown());
  frames_until_parsed([&] {
    const bool novo_documento = shows("beta");
    EXPECT_NE(shows("alfa"), novo_documento) << "one document, whole, in every frame";
    EXPECT_NE(find("label", novo_documento ? linha_beta : linha_alfa), nullptr)
        << "the counts shown are those of the document shown";
    EXPECT_FALSE(progress_shown());
  });
  EXPECT_TRUE(shows("beta"));
  EXPECT_EQ(app->conteudo, beta);
  EXPECT_EQ(app->estatisticas, contar_estatisticas(beta));
}

TEST_F(LargeDocument, ALargeReloadSwapsTheDocumentInAtTheScrollOffsetItHad) {
  // The same letters in another order: the same widths, so the same
  // offset shows the same place of either document.
  start(readme_of("alfa", large_bytes));
  frames_until_parsed([] {});
  for (int i = 0; i < 3; ++i) {
    h.key_down(ImGuiKey_PageDown);
    frame();
    h.key_up(ImGuiKey_PageDown);
    frame();
  }
  ImGuiWindow* area = scroll_window();
  ASSERT_NE(area, nullptr);
  const float before = area->Scroll.y;
  ASSERT_GT(before, 500.0f);
  const float top_line = first_visible_line_y(area->InnerRect.Min.y);
  dir.write("README.md", readme_of("lafa", large_bytes));
  h.key_down(ImGuiKey_F5);
  frame();
  frames_until_parsed([&] { EXPECT_EQ(area->Scroll.y, before); });
  EXPECT_TRUE(shows("lafa"));
  EXPECT_FALSE(shows("alfa"));
  EXPECT_EQ(area->Scroll.y, before);
  EXPECT_FLOAT_EQ(first_visible_line_y(area->InnerRect.Min.y), top_line);
}

// The document shown goes once the new one is ready: its blocks far from
// the view wait, so the parse has both cores.
TEST_F(LargeDocument, WhileAReloadIsReadFarBlocksAreNotLaidOut) {
  start(readme_of("alfa", large_bytes));
  frames_until_parsed([] {});
  // Every block laid out a frame at a time from here.
  app->vista_markdown.set_layout_pacing({.whole_max_bytes = 0, .slice_budget = std::chrono::microseconds(0)});
  h.resize(ImVec2(900.0f, 680.0f));
  frame();
  ASSERT_FALSE(app->vista_markdown.layout_settled());
  std::size_t laid = app->vista_markdown.units_laid_out();
  frame();
  ASSERT_GT(app->vista_markdown.units_laid_out(), laid) << "far blocks come a frame at a time";
  laid = app->vista_markdown.units_laid_out();
  dir.write("README.md", readme_of("beta", large_bytes));
  h.key_down(ImGuiKey_F5);
  frame();
  ASSERT_TRUE(app->leitura_em_fundo);
  EXPECT_EQ(app->vista_markdown.units_laid_out(), laid);
  frames_until_parsed([] {});
  EXPECT_TRUE(shows("beta"));
  app->vista_markdown.set_layout_pacing({});
  for (int i = 0; i < 2000 && !app->vista_markdown.layout_settled(); ++i) frame();
  EXPECT_TRUE(app->vista_markdown.layout_settled()) << "the new document is laid out whole in later frames";
}

TEST_F(LargeDocument, OnlyReloadsOfReadmesFromTheThresholdOnWaitForAThread) {
  for (const std::size_t bytes : {leitura_em_fundo_min_bytes - 1, leitura_em_fundo_min_bytes}) {
    open("# antes\n");
    std::string text = readme_of("depois", bytes);
    text.resize(bytes);
    dir.write("README.md", text);
    h.key_down(ImGuiKey_F5);
    frame();
    const bool background = bytes >= leitura_em_fundo_min_bytes;
    EXPECT_EQ(app->conteudo == text, !background) << bytes;
    EXPECT_EQ(shows("antes"), background) << bytes;
    frames_until_parsed([] {});
    EXPECT_EQ(app->conteudo, text) << bytes;
    EXPECT_TRUE(shows("depois")) << bytes;
  }
}

// A reload that finds the text shown (the file saved again unchanged, or a
// change the watcher already read, then F5) counts and parses nothing, in
// the frame or on the reading's thread; another text is read as always.
TEST_F(LargeDocument, AReloadOfTheTextShownParsesNothingAndAnotherTextParses) {
  for (const std::size_t bytes : {std::size_t{100}, leitura_em_fundo_min_bytes}) {
    start(readme_of("alfa", bytes));
    frames_until_parsed([] {});
    const std::uint64_t revisao = app->revisao;
    const auto geracao = app->vista_markdown.document_generation();
    dir.write("README.md", readme_of("alfa", bytes));
    h.key_down(ImGuiKey_F5);
    frame();
    h.key_up(ImGuiKey_F5);
    frames_until_parsed([] {});
    EXPECT_EQ(app->revisao, revisao) << bytes;
    EXPECT_EQ(app->vista_markdown.document_generation(), geracao) << bytes;
    EXPECT_TRUE(shows("alfa")) << bytes;

    dir.write("README.md", readme_of("beta", bytes));
    h.key_down(ImGuiKey_F5);
    frame();
    h.key_up(ImGuiKey_F5);
    frames_until_parsed([] {});
    EXPECT_EQ(app->revisao, revisao + 1) << bytes;
    EXPECT_NE(app->vista_markdown.document_generation(), geracao) << bytes;
    EXPECT_TRUE(shows("beta")) << bytes;
  }
}

// A file whose stamp (device, inode, size, time of change) is the one it
// was read at is not read again; a stamp taken moments after a change says
// nothing, for the clock may not have moved by the next one.
TEST_F(LargeDocument, AFileAtTheStampItWasReadAtIsNotReadAgain) {
  start("antes\n");
  frames_until_parsed([] {});
  const auto ontem = std::filesystem::last_write_time(readme_path) - 24h;
  std::filesystem::last_write_time(readme_path, ontem);
  h.key_down(ImGuiKey_F5);  // read: its stamp is old enough now
  frame();
  h.key_up(ImGuiKey_F5);
  // Rewritten in place keeping its size and time, as only a tool that sets
  // the time does: the stamp says nothing changed.
  std::ofstream(readme_path, std::ios::binary | std::ios::in | std::ios::out) << "agora\n";
  std::filesystem::last_write_time(readme_path, ontem);
  h.key_down(ImGuiKey_F5);
  frame();
  h.key_up(ImGuiKey_F5);
  EXPECT_EQ(app->conteudo, "antes\n") << "read again";
  // Changed just now, twice within a tick of the clock (the same time of
  // change): read each time.
  std::ofstream(readme_path, std::ios::binary | std::ios::in | std::ios::out) << "um um\n";
  const auto agora = std::filesystem::last_write_time(readme_path);
  h.key_down(ImGuiKey_F5);
  frame();
  h.key_up(ImGuiKey_F5);
  EXPECT_EQ(app->conteudo, "um um\n");
  std::ofstream(readme_path, std::ios::binary | std::ios::in | std::ios::out) << "do do\n";
  std::filesystem::last_write_time(readme_path, agora);
  h.key_down(ImGuiKey_F5);
  frame();
  h.key_up(ImGuiKey_F5);
  EXPECT_EQ(app->conteudo, "do do\n");
}

// Whatever the large README turned into, the reload ends with the error
// document, its reason and its counts, as a reload in the frame would.
TEST_F(LargeDocument, AReloadOfALargeReadmeThatCannotBeReadShowsTheErrorDocument) {
  struct Case {
    std::string name;
    std::function<void(const std::filesystem::path&)> spoil;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"not UTF-8 at its end",
       [](const std::filesystem::path& p) { std::ofstream(p, std::ios::app | std::ios::binary) << "\xFF"; },
       "stream did not contain valid UTF-8"},
      {"past the size cap",
       [](const std::filesystem::path& p) { std::filesystem::resize_file(p, tamanho_maximo_readme_bytes + 1); },
       "file larger than"},
      {"gone", [](const std::filesystem::path& p) { std::filesystem::remove(p); }, descrever_erro_do_sistema(ENOENT)},
  };
  for (const Case& c : cases) {
    start(readme_of("alfa", large_bytes));
    frames_until_parsed([] {});
    c.spoil(readme_path);
    h.key_down(ImGuiKey_F5);
    frame();
    frames_until_parsed([] {});
    EXPECT_EQ(app->conteudo.rfind("# \u26A0\uFE0F Ficheiro n\u00E3o encontrado", 0), 0u) << c.name;
    EXPECT_NE(app->conteudo.find("**Motivo:** " + c.reason), std::string::npos) << c.name << ": " << app->conteudo;
    EXPECT_TRUE(shows("Ficheiro n\u00E3o encontrado")) << c.name;
    EXPECT_FALSE(shows("alfa")) << c.name;
    EXPECT_NE(find("label", linha_de_estatisticas(contar_estatisticas(app->conteudo))), nullptr) << c.name;
  }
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
