/*
 * Checks the bar along the bottom of the window: its texts and their order, sizes, colours and
 * tooltips, how a long path is shortened, and reloading by button or F5. Most tests open a README
 * through the fixture, feed input, run frames and then read the traced items of the latest layout,
 * next to the app's own content and counts. Two tests need less: one checks the counts line as a
 * plain function, one measures text without running a frame. Reload tests rewrite the file before
 * the input goes in, so new content can only come from reading the file again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/barra_inferior.h"
#include "app/carregamento.h"
#include "support/app_fixture.h"
#include "text/utf8.h"
#include "ui/widgets.h"

namespace {

// The counts expected on screen are computed from the app's current statistics at each call, so
// after a reload they must be asked for again.
class Barra : public AppFixture {
 protected:
  std::string contagens() const { return linha_de_estatisticas(app->estatisticas); }
};

// The three numbers are words, characters and lines, in that order. A count of 1 still takes the
// plural word, and 1234567 is printed without separators between the thousands.
TEST(LinhaDeEstatisticas, IsAlwaysPluralAndUngrouped) {
  EXPECT_EQ(linha_de_estatisticas({0, 0, 0}), "0 palavras \u00B7 0 caracteres \u00B7 0 linhas");
  EXPECT_EQ(linha_de_estatisticas({1, 1, 1}), "1 palavras \u00B7 1 caracteres \u00B7 1 linhas");
  EXPECT_EQ(linha_de_estatisticas({1234, 1234567, 12}), "1234 palavras \u00B7 1234567 caracteres \u00B7 12 linhas");
}

TEST_F(Barra, ReadsLeftToRightNamePathCountsSeparatorReloadTheme) {
  open("");
  std::vector<ui::TracedItem> row;
  for (const ui::TracedItem& it : h.gui().trace().items())
    if (it.kind == "label" || it.kind == "button" || it.kind == "separator") row.push_back(it);
  // The trace is not relied on to be in screen order, so the copied items are sorted by their left
  // edge before they are compared.
  std::sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.min.x < b.min.x; });
  std::vector<std::string> textos;
  for (const auto& it : row) textos.push_back(it.kind == "separator" ? "|" : it.text);
  EXPECT_EQ(textos, (std::vector<std::string>{"README.md", readme_path.string(),
                                              "0 palavras \u00B7 0 caracteres \u00B7 0 linhas", "|", "\u21BB",
                                              "\u2600"}));
  // Items sit 10 points apart; the theme glyph ends at the bar's right margin.
  EXPECT_FLOAT_EQ(row[1].min.x - row[0].max.x, 10.0f);
  // The default headless window is 1024 points wide, which puts the right end of the theme glyph
  // at 1012.
  EXPECT_FLOAT_EQ(row.back().max.x, 1024.0f - 12.0f);
  EXPECT_FLOAT_EQ(row.back().min.x - row[row.size() - 2].max.x, 10.0f);
}

TEST_F(Barra, TextsUseTheirSizesAndTheWeakColour) {
  open("a");
  const ui::Color32 fraca{83, 83, 83, 255};
  for (const std::string& texto : {std::string("README.md"), readme_path.string(), contagens()}) {
    EXPECT_FLOAT_EQ(item("label", texto).font_size_pt, 11.5f) << texto;
    EXPECT_EQ(item("label", texto).color, fraca);
  }
  EXPECT_FLOAT_EQ(item("button", "\u2600").font_size_pt, 11.5f);
  EXPECT_FLOAT_EQ(item("button", "\u21BB").font_size_pt, 12.0f);
  // 11.5-point text is really 11.5 points tall, not rounded to 12.
  EXPECT_FLOAT_EQ(item("label", "README.md").max.y - item("label", "README.md").min.y, 11.5f);
}

// In the default window of 680 points the bar runs from 638 to 680, and the central panel must end
// exactly at 638, with no gap or overlap.
TEST_F(Barra, IsFortyTwoPointsHighAcrossTheBottom) {
  open("a");
  const ui::TracedItem& barra = item("panel", "barra_inferior");
  EXPECT_FLOAT_EQ(barra.min.x, 0.0f);
  EXPECT_FLOAT_EQ(barra.max.x, 1024.0f);
  EXPECT_FLOAT_EQ(barra.max.y, 680.0f);
  EXPECT_FLOAT_EQ(barra.max.y - barra.min.y, 42.0f);
  EXPECT_FLOAT_EQ(item("panel", "central").max.y, barra.min.y);
  // Row items are centred on the row, which starts below the 5-point margin.
  const ui::TracedItem& nome = item("label", "README.md");
  // The 16 is half of a 32-point row: with the bar's top at 638, the middle of the name is
  // expected at 659.
  EXPECT_FLOAT_EQ((nome.min.y + nome.max.y) / 2, barra.min.y + 5.0f + 16.0f);
}

// Built without the fixture so that exactly one frame runs before the trace is read; a height that
// settles only in a second frame would fail here. The trace must be enabled before that frame. The
// folder is declared first and so is removed last, after the app is gone.
TEST(BarraPrimeiroFrame, TheFirstFrameShownAlreadyHasTheFinalHeight) {
  TempDir pasta;
  Headless h;
  h.gui().trace().enable(true);
  auto app = novo(h.creation(), pasta.write("README.md", "a"));
  h.frame(*app);
  const auto& traced = h.gui().trace().items();
  const auto barra = std::find_if(traced.begin(), traced.end(),
                                  [](const ui::TracedItem& it) { return it.kind == "panel" && it.text == "barra_inferior"; });
  // Stops the test here if the panel was not traced, because the next line dereferences the
  // iterator.
  ASSERT_NE(barra, traced.end());
  EXPECT_FLOAT_EQ(barra->max.y - barra->min.y, 42.0f);
}

TEST_F(Barra, HoveredGlyphsKeepTheirColourAndShowTooltips) {
  open("a");
  struct Caso {
    std::string glifo, dica;
  };
  for (const Caso& c : {Caso{"\u2600", "Alternar Tema Claro/Escuro"}, Caso{"\u21BB", "Recarregar README.md (F5)"}}) {
    hover(item("button", c.glifo));
    for (int i = 0; i < 40; ++i) frame();  // the tooltip waits for the pointer to rest
    // Read after the pointer has rested on the glyph, so a hover colour would show up as a
    // difference.
    EXPECT_EQ(item("button", c.glifo).color, (ui::Color32{83, 83, 83, 255}));
    EXPECT_NE(find("tooltip", c.dica), nullptr) << c.dica;
  }
}

TEST_F(Barra, TheFileNameTellsWhatTheKeysDo) {
  open("a");
  hover(item("label", "README.md"));
  for (int i = 0; i < 40; ++i) frame();
  const auto dicas = items("tooltip");
  // Must be fatal: the loop below indexes the first tooltip.
  ASSERT_EQ(dicas.size(), 1u);
  for (const char* tecla : {"PgUp PgDn", "Home End", "Alt+\u2190", "Ctrl+0", "F5", "vigiado", "Shift+Tab", "Esc  largar"})
    EXPECT_NE(dicas[0].text.find(tecla), std::string::npos) << tecla;
}

TEST_F(Barra, ReloadButtonReadsTheFileAgainInTheSameFrame) {
  open("um");
  dir.write("README.md", "um dois tres");
  click(item("button", "\u21BB"));
  EXPECT_EQ(app->conteudo, "um dois tres");
  // The twelve characters are 2 + 1 + 4 + 1 + 4, spaces included. Finding the label without
  // another frame shows that the bar was laid out after the reload.
  EXPECT_NE(find("label", "3 palavras \u00B7 12 caracteres \u00B7 1 linhas"), nullptr);
}

TEST_F(Barra, ReloadAfterDeletingShowsTheErrorDocumentThenTheFileAgain) {
  open("um");
  std::filesystem::remove(readme_path);
  click(item("button", "\u21BB"));
  // The error document is obtained by loading the missing path directly, so the test does not
  // depend on its wording.
  EXPECT_EQ(app->conteudo, carregar_arquivo(readme_path));
  EXPECT_NE(find("label", contagens()), nullptr);
  dir.write("README.md", "de volta");
  click(item("button", "\u21BB"));
  EXPECT_EQ(app->conteudo, "de volta");
  EXPECT_NE(find("label", "2 palavras \u00B7 8 caracteres \u00B7 1 linhas"), nullptr);
}

// The byte E9 followed by an ASCII letter is not valid UTF-8. The label shows U+FFFD in its place,
// while the file is still opened by its real bytes.
TEST_F(Barra, PathWithInvalidBytesIsShownLossilyAndStillRead) {
  open("lido pelo caminho real", "READ\xE9ME.md");
  EXPECT_NE(find("label", (dir.path() / "READ\uFFFDME.md").string()), nullptr);
  EXPECT_EQ(app->conteudo, "lido pelo caminho real");
}

// A folder path of about 300 characters with the README at its end.
std::filesystem::path caminho_longo(const TempDir& dir) {
  std::filesystem::path pasta;
  // Each folder name is padded to 60 characters, for example 8 letters and 52 x's, so five of them
  // give 300 before separators and the file name. The result is relative to the temporary folder,
  // as the fixture's file name argument.
  for (const char* parte : {"primeira", "segunda", "terceira", "quarta", "quinta"})
    pasta /= std::string(parte) + std::string(60 - std::string(parte).size(), 'x');
  std::filesystem::create_directories(dir.path() / pasta);
  return pasta / "README.md";
}

TEST_F(Barra, ALongPathLosesItsMiddleSoNothingOverlapsAndShowsWholeInItsTooltip) {
  for (const float largura : {480.0f, 700.0f, 1024.0f}) {
    SCOPED_TRACE(largura);
    h.resize(ImVec2(largura, 320.0f));
    open("um dois", caminho_longo(dir).string());
    const std::string inteiro = readme_path.string();
    ASSERT_GE(inteiro.size(), 300u);
    std::vector<ui::TracedItem> rotulos = items("label");
    ASSERT_EQ(rotulos.size(), 3u);
    // Sorted from left to right the labels are name, path and counts. The vector is a copy, so the
    // reference to the path stays valid through the frames run below.
    std::sort(rotulos.begin(), rotulos.end(), [](const auto& a, const auto& b) { return a.min.x < b.min.x; });
    const ui::TracedItem& caminho = rotulos[1];
    ASSERT_NE(caminho.text.find("\u2026"), std::string::npos) << caminho.text;
    EXPECT_EQ(caminho.text.substr(0, 10), inteiro.substr(0, 10));
    EXPECT_TRUE(caminho.text.ends_with("/README.md")) << caminho.text;
    // The item spacing on both sides, and the buttons where they always are.
    EXPECT_GE(caminho.min.x - rotulos[0].max.x, 10.0f - 0.001f);
    // The thousandth of a point allows for float rounding in the positions.
    EXPECT_GE(rotulos[2].min.x - caminho.max.x, 10.0f - 0.001f);
    EXPECT_EQ(rotulos[2].text, contagens());
    EXPECT_FLOAT_EQ(item("button", "\u2600").max.x, largura - 12.0f);
    EXPECT_GT(item("button", "\u21BB").min.x, rotulos[2].max.x);

    hover(caminho);
    for (int i = 0; i < 40; ++i) frame();  // the tooltip waits for the pointer to rest
    EXPECT_NE(find("tooltip", inteiro), nullptr);
    // Takes the pointer off the path, so the next width does not start with it hovered.
    h.mouse_move(ImVec2(10.0f, 10.0f));
  }
}

TEST_F(Barra, APathThatFitsIsWholeAndHasNoTooltip) {
  open("a");
  hover(item("label", readme_path.string()));
  for (int i = 0; i < 40; ++i) frame();
  EXPECT_TRUE(items("tooltip").empty());
}

// The window context is needed only for its font. A width equal to the full extent must leave the
// text whole; one point less must already shorten it.
TEST(ShortenedInMiddle, KeepsBothEndsAndWholeCharacters) {
  Headless h;
  const ui::TextLook look{h.gui().font({}), 11.5f, {}};
  const std::string texto = "/in\u00EDcio/\u00E7\u00E3o/" + std::string(100, 'm') + "/fim\u00E9/README.md";
  const float inteiro = ui::text_extent(look, texto).x;
  EXPECT_EQ(ui::shortened_in_middle(look, texto, inteiro), texto);
  for (const float largura : {inteiro - 1.0f, 200.0f, 60.0f, 20.0f}) {
    SCOPED_TRACE(largura);
    const std::string curto = ui::shortened_in_middle(look, texto, largura);
    EXPECT_LE(ui::text_extent(look, curto).x, largura);
    // Lossy conversion changes invalid UTF-8, so equality proves that no multi-byte letter was
    // split.
    EXPECT_EQ(text::utf8::lossy(curto), curto) << "a character was cut";
    const std::size_t reticencias = curto.find("\u2026");
    ASSERT_NE(reticencias, std::string::npos) << curto;
    EXPECT_EQ(texto.substr(0, reticencias), curto.substr(0, reticencias));
    // The ellipsis takes three bytes in UTF-8; what follows it must be an unbroken end of the
    // original.
    const std::string fim = curto.substr(reticencias + 3);
    EXPECT_TRUE(texto.ends_with(fim)) << curto;
    // As much as fits: one more character would not.
    EXPECT_GT(ui::text_extent(look, curto + "m").x, largura);
  }
  EXPECT_EQ(ui::shortened_in_middle(look, texto, 2.0f), "");
}

// The parameter is the set of modifiers held while F5 goes down; 0 is the plain key.
class TeclaF5 : public AppFixture, public testing::WithParamInterface<ImGuiKeyChord> {};

TEST_P(TeclaF5, ReloadsWithAnyModifierAndShowsTheNewCountsInTheSameFrame) {
  open("antes");
  dir.write("README.md", "depois de editar");
  h.key_down(ImGuiKey_F5, GetParam());
  frame();
  EXPECT_EQ(app->conteudo, "depois de editar");
  EXPECT_NE(find("label", "3 palavras \u00B7 16 caracteres \u00B7 1 linhas"), nullptr);
  h.key_up(ImGuiKey_F5);
  frame();
}

INSTANTIATE_TEST_SUITE_P(Modifiers, TeclaF5,
                         testing::Values(0, ImGuiMod_Ctrl, ImGuiMod_Shift, ImGuiMod_Alt,
                                         ImGuiMod_Ctrl | ImGuiMod_Shift));

TEST_F(Barra, SeveralF5PressesInOneFrameReloadOnce) {
  open("antes");
  dir.write("README.md", "primeira");
  h.key_down(ImGuiKey_F5);
  h.key_up(ImGuiKey_F5);
  h.key_down(ImGuiKey_F5);
  // All three key events are waiting when this one frame runs. The file is then rewritten, so a
  // press carried over into the next frame would show as different content.
  frame();
  EXPECT_EQ(app->conteudo, "primeira");
  // Nothing of those presses is left over for the next frame.
  dir.write("README.md", "segunda");
  frame();
  EXPECT_EQ(app->conteudo, "primeira");
}

// The key is never released between rounds, so reloading must follow each key-down event and not
// only the change from up to down.
TEST_F(Barra, EveryAutoRepeatKeyDownReloads) {
  open("0");
  for (const char* texto : {"1", "2", "3"}) {
    dir.write("README.md", texto);
    h.key_down(ImGuiKey_F5);  // held: the system repeats the key-down
    frame();
    EXPECT_EQ(app->conteudo, texto);
  }
}

TEST_F(Barra, ReloadButtonAndF5LeaveTheSameState) {
  open("x");
  dir.write("README.md", "# T\u00EDtulo\n\ncorpo\n");
  click(item("button", "\u21BB"));
  // Content and counts are copied here because the app's own are cleared before F5 reads the file.
  const std::string pelo_botao = app->conteudo;
  const Estatisticas contagem_botao = app->estatisticas;
  // As if nothing had been read, so F5 reads the same file anew.
  app->conteudo.clear();
  app->estatisticas = {};
  app->carimbo_lido.reset();
  app->resumo_lido.reset();
  h.key_down(ImGuiKey_F5);
  frame();
  EXPECT_EQ(app->conteudo, pelo_botao);
  EXPECT_EQ(app->estatisticas, contagem_botao);
}

}  // namespace
