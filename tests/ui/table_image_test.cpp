#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "markdown/layout/layout.h"
#include "markdown/parse/parse.h"
#include "markdown/view/view.h"
#include "support/app_fixture.h"
#include "support/png_fixture.h"
#include "ui/exact_text.h"

namespace {

class Tabela : public AppFixture {};

TEST_F(Tabela, HeaderFirstStripesAlternateAndAlignmentsHold) {
  open("| Nome | Valor |\n|:-----|------:|\n| a | 1 |\n| bb | 22 |\n| ccc | 333 |\n| d | 4 |\n");
  const ui::TracedItem& nome = item("md_text", "Nome");
  EXPECT_LT(nome.min.y, item("md_text", "a").min.y);
  EXPECT_EQ(nome.color, h.gui().style().visuals.strong_text_color());
  EXPECT_EQ(item("md_text", "a").color, h.gui().style().visuals.text_color());
  // Right-aligned: the numbers end at the same x; left-aligned: start at the same x.
  EXPECT_FLOAT_EQ(item("md_text", "1").max.x, item("md_text", "333").max.x);
  EXPECT_FLOAT_EQ(item("md_text", "22").max.x, item("md_text", "Valor").max.x);
  EXPECT_FLOAT_EQ(item("md_text", "a").min.x, item("md_text", "ccc").min.x);
}

// Measuring a table inside a block keeps the shaped text laid out before
// it in the same block: the sanitizer build reads its glyphs as drawn.
TEST_F(Tabela, ShapedTextBeforeATableInTheSameListKeepsItsGlyphs) {
  open("- \u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645\n\n  | a |\n  |--:|\n  | b |\n");
  const ui::TracedItem& arabic = item("md_text", "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645");
  EXPECT_GT(arabic.max.x, arabic.min.x);
  EXPECT_GT(item("md_text", "b").min.y, arabic.max.y);
}

TEST_F(Tabela, AWideTableIsCutOffAndWhatFollowsStartsBelowIt) {
  std::string linha = "|", separador = "|", dados = "|";
  for (int c = 0; c < 40; ++c) {
    linha += " coluna" + std::to_string(c) + " |";
    separador += "---|";
    dados += " valor" + std::to_string(c) + " |";
  }
  open(linha + "\n" + separador + "\n" + dados + "\n\ndepois da tabela\n");
  const ui::TracedItem& depois = item("md_text", "depois da tabela");
  EXPECT_FLOAT_EQ(depois.min.x, 28.0f);
  EXPECT_GT(depois.min.y, item("md_text", "valor0").max.y);
  ImGuiWindow* janela = scroll_window();
  ASSERT_NE(janela, nullptr);
  // Columns are drawn from the left up to the one that starts before the
  // right edge of the area; the next would start past it (a column is its
  // widest cell, here the header, and 12 points of padding), and none
  // beyond is drawn. Nothing scrolls sideways.
  const float borda = janela->InnerClipRect.Max.x;
  const std::vector<ui::TracedItem> textos = items("md_text");
  const auto desenhada = [&](int c) {
    return std::ranges::any_of(textos, [&](const ui::TracedItem& t) { return t.text == "coluna" + std::to_string(c); });
  };
  int desenhadas = 0;
  while (desenhadas < 40 && desenhada(desenhadas)) ++desenhadas;
  ASSERT_GT(desenhadas, 0);
  ASSERT_LT(desenhadas, 40);
  const ui::TracedItem& ultima = item("md_text", "coluna" + std::to_string(desenhadas - 1));
  EXPECT_LT(ultima.min.x, borda);
  EXPECT_GE(ultima.max.x + 12.0f, borda);
  for (const ui::TracedItem& t : textos) EXPECT_LT(t.min.x, borda) << t.text;
  EXPECT_FLOAT_EQ(janela->ScrollMax.x, 0.0f);
}

// A long cell is one line of many words, laid out only as far as it could
// show: one text op from its first word, as wide as its words side by side,
// reaching past the area but holding a small part of the megabyte. A short
// cell aligned right in the same column still starts beyond the edge.
TEST_F(Tabela, AOneMegabyteCellIsOneLineLaidOutOnlyAsFarAsItCouldShow) {
  std::string celula;
  for (std::size_t palavras = 0; celula.size() < (std::size_t{1} << 20); ++palavras)
    celula += "palavra" + std::to_string(palavras) + " ";
  celula.pop_back();
  const markdown::Document doc = markdown::parse("| a |\n|--:|\n| " + celula + " |\n| b |\n");
  const float largura = 900.0f;
  std::vector<markdown::Op> textos;
  float largura_esperada = 0.0f;
  h.frame([&] {
    const markdown::LayoutStyle style = markdown::layout_style(h.gui());
    markdown::StringArena arena;
    const markdown::LaidUnit bloco =
        markdown::lay_out_block(doc, markdown::top_level_blocks(doc).at(0), largura, style, arena);
    for (const markdown::Op& op : bloco.ops)
      if (op.kind == markdown::OpKind::text && op.text != "a") textos.push_back(op);
    if (!textos.empty()) largura_esperada = ui::text_size(style.regular, style.body_pt, textos[0].text).x;
  });
  ASSERT_EQ(textos.size(), 2u);
  const markdown::Op& longa = textos[0];
  EXPECT_EQ(celula.substr(0, longa.text.size()), longa.text);
  EXPECT_LT(longa.text.size(), std::size_t{16} << 10);
  EXPECT_GT(longa.max.x, 2 * largura);
  EXPECT_NEAR(longa.max.x - longa.min.x, largura_esperada, largura_esperada * 1e-3f);
  EXPECT_EQ(textos[1].text, "b");
  EXPECT_GT(textos[1].min.x, largura);
  EXPECT_GT(textos[1].min.y, longa.min.y);
}

TEST_F(Tabela, NeighbouringColumnsStayApartAndStripesEndAtTheLastColumn) {
  open("| Left | Center | Right |\n|:-----|:------:|------:|\n| a | b | c |\n| d | e | f |\n");
  // Each cell keeps the table's inner margin, 6 pt, on either side, so the
  // ink of two columns never comes closer than that.
  EXPECT_GE(item("md_text", "Center").min.x - item("md_text", "Left").max.x, 12.0f);
  EXPECT_GE(item("md_text", "Right").min.x - item("md_text", "Center").max.x, 12.0f);
  const std::vector<ui::TracedItem> listras = items("md_fill");
  ASSERT_EQ(listras.size(), 1u) << "one stripe, on the second of three rows";
  const ui::TracedItem& listra = listras[0];
  EXPECT_EQ(listra.color, h.gui().style().visuals.faint_bg_color);
  EXPECT_LE(listra.min.y, item("md_text", "a").min.y);
  EXPECT_GE(listra.max.y, item("md_text", "a").max.y);
  // It ends just past the last column, not at the view's edge.
  EXPECT_GT(listra.max.x, item("md_text", "Right").max.x);
  EXPECT_LE(listra.max.x, item("md_text", "Right").max.x + 12.0f);
}

// A table too big for the cell budget keeps its first rows and says how
// many it leaves out; one that keeps none still says so.
TEST_F(Tabela, ATableCutShortSaysHowManyRowsItLeftOut) {
  constexpr int colunas = 2000, linhas = 120;  // 242,000 cells: 100 rows fit
  std::string md;
  for (int c = 0; c < colunas; ++c) md += "|h";
  md += "|\n";
  for (int c = 0; c < colunas; ++c) md += "|-";
  md += "|\n";
  for (int r = 0; r < linhas; ++r) {
    for (int c = 0; c < colunas; ++c) md += "|x";
    md += "|\n";
  }
  md += "\n| a | b |\n|---|---|\n| 1 | 2 |\n\ndepois\n";
  // cmark's tree for these cells needs some 70 MB, more than any budget
  // gives: the table is parsed a few rows at a time and its parts joined
  // into one table.
  h.resize(ImVec2(1024.0f, 4000.0f));
  open(md);
  const ui::TracedItem& primeira = item("md_text", "\u2026 mais 21 linhas n\u00E3o mostradas");
  const ui::TracedItem& segunda = item("md_text", "\u2026 mais 2 linhas n\u00E3o mostradas");
  EXPECT_EQ(primeira.color, h.gui().style().visuals.weak_text_color());
  // Each closes its own table: after its last row, before what follows.
  for (const ui::TracedItem& x : items("md_text")) {
    if (x.text == "x") {
      EXPECT_LE(x.max.y, primeira.min.y);
    }
  }
  EXPECT_LT(primeira.max.y, segunda.min.y);
  EXPECT_LT(segunda.max.y, item("md_text", "depois").min.y);
}

// A PNG of w×h pixels, all one colour.
void escrever_png(const std::filesystem::path& caminho, std::uint32_t w, std::uint32_t h) {
  TempDir::write_to(caminho, encode_png(w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4, 200)));
}

class Imagem : public AppFixture {
 protected:
  void SetUp() override {
    h.gui().set_frame_requester([this] { ++pedidos; });
    antes = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
  }
  void TearDown() override { std::filesystem::current_path(antes); }

  // Runs frames until no image is loading any more (bounded).
  void esperar_imagens() {
    for (int i = 0; i < 500; ++i) {
      frame();
      if (items("md_image_loading").empty()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "images still loading";
  }

  std::atomic<int> pedidos{0};
  std::filesystem::path antes;
};

TEST_F(Imagem, ShowsASpinnerThenTheImageAtItsSizeThenGoesIdle) {
  escrever_png(dir.path() / "a.png", 120, 40);
  open("antes ![texto alternativo](a.png) depois\n");
  esperar_imagens();
  const ui::TracedItem& imagem = item("md_image", "a.png");
  EXPECT_FLOAT_EQ(imagem.max.x - imagem.min.x, 120.0f);
  EXPECT_FLOAT_EQ(imagem.max.y - imagem.min.y, 40.0f);
  // Once everything has arrived nothing asks for frames any more.
  frame();
  const int depois = pedidos.load();
  frame();
  frame();
  EXPECT_EQ(pedidos.load(), depois);
  EXPECT_GT(depois, 0);  // the spinner and the finished load asked for frames
}

// F5 on a README that did not change parses nothing, yet shows a picture
// redrawn on disk since, at its new size.
TEST_F(Imagem, F5OnAnUnchangedReadmeStillShowsAPictureChangedOnDisk) {
  escrever_png(dir.path() / "a.png", 120, 40);
  open("antes ![](a.png) depois\n");
  esperar_imagens();
  const auto geracao = app->vista_markdown.document_generation();
  escrever_png(dir.path() / "a.png", 60, 90);
  h.key_down(ImGuiKey_F5);
  frame();
  h.key_up(ImGuiKey_F5);
  esperar_imagens();
  EXPECT_EQ(app->vista_markdown.document_generation(), geracao) << "parsed again";
  const ui::TracedItem& imagem = item("md_image", "a.png");
  EXPECT_FLOAT_EQ(imagem.max.x - imagem.min.x, 60.0f);
  EXPECT_FLOAT_EQ(imagem.max.y - imagem.min.y, 90.0f);
}

TEST_F(Imagem, WideImagesAreScaledDownToTheViewKeepingTheirAspect) {
  escrever_png(dir.path() / "largo.png", 3000, 300);
  open("![](largo.png)\n");
  esperar_imagens();
  const ui::TracedItem& imagem = item("md_image", "largo.png");
  const float largura = imagem.max.x - imagem.min.x;
  const ui::TracedItem area = items("frame").at(0);
  EXPECT_FLOAT_EQ(largura, area.max.x - area.min.x - 40.0f);
  EXPECT_NEAR((imagem.max.y - imagem.min.y) / largura, 0.1f, 0.001f);
}

TEST_F(Imagem, AltTextShowsInATooltipWhileThePointerRests) {
  escrever_png(dir.path() / "a.png", 60, 60);
  open("![um gato](a.png)\n");
  esperar_imagens();
  hover(item("md_image", "a.png"));
  for (int i = 0; i < 40; ++i) frame();
  EXPECT_NE(find("tooltip", "um gato"), nullptr);
}

TEST_F(Imagem, UnreadableImagesShowTheWarningSignNamingTheFileAndWhyInPortuguese) {
  TempDir::write_to(dir.path() / "foto.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11));
  escrever_png(dir.path() / "inteira.png", 10, 10);
  const std::string inteira = TempDir::read_from(dir.path() / "inteira.png");
  TempDir::write_to(dir.path() / "cortada.png", inteira.substr(0, inteira.size() / 2));
  open("![a](foto.jpg) ![b](falta.png) ![c](cortada.png) ![d](https://example.org/d.png)\n\ndepois\n");
  esperar_imagens();
  // The reason in words for the reader, the technical one after it.
  const struct {
    const char* nome;
    const char* dica;
  } casos[] = {
      {"foto.jpg", "foto.jpg: formato não suportado: JPEG (só PNG)"},
      {"falta.png", "falta.png: ficheiro não encontrado (No such file or directory)"},
      {"cortada.png", "cortada.png: imagem corrompida ("},
      {"https://example.org/d.png", "https://example.org/d.png: esquema de URI não suportado: https ("},
  };
  for (const auto& caso : casos) {
    const ui::TracedItem& sinal = item("md_image_failed", caso.nome);
    hover(sinal);
    for (int i = 0; i < 40; ++i) frame();
    bool nomeado = false;
    for (const ui::TracedItem& t : items("tooltip")) nomeado |= t.text.rfind(caso.dica, 0) == 0;
    EXPECT_TRUE(nomeado) << caso.dica;
  }
  EXPECT_NE(find("md_text", "depois"), nullptr);
}

TEST_F(Imagem, ARowIsAsTallAsItsTallestCell) {
  escrever_png(dir.path() / "alta.png", 40, 64);
  open("| a | b |\n|---|---|\n| ![](alta.png) | ao lado |\n| depois | fim |\n");
  esperar_imagens();
  const ui::TracedItem& imagem = item("md_image", "alta.png");
  ASSERT_FLOAT_EQ(imagem.max.y - imagem.min.y, 64.0f);
  // Its row is striped: the stripe is the row.
  const std::vector<ui::TracedItem> listras = items("md_fill");
  ASSERT_EQ(listras.size(), 1u);
  EXPECT_GE(listras[0].max.y - listras[0].min.y, 64.0f);
  EXPECT_LE(listras[0].min.y, imagem.min.y);
  EXPECT_GE(listras[0].max.y, imagem.max.y);
  EXPECT_GE(item("md_text", "depois").min.y, imagem.max.y);
  EXPECT_GE(item("md_text", "fim").min.y, imagem.max.y);
}

TEST_F(Imagem, RelativePathsAreTakenFromTheWorkingDirectory) {
  TempDir outra;
  escrever_png(outra.path() / "so_aqui.png", 30, 30);
  open("![](so_aqui.png)\n");
  esperar_imagens();
  EXPECT_NE(find("md_image_failed", "so_aqui.png"), nullptr);

  // The same README read with the working directory where the image is.
  std::filesystem::current_path(outra.path());
  app = novo(h.creation(), readme_path);
  frame();
  esperar_imagens();
  EXPECT_NE(find("md_image", "so_aqui.png"), nullptr);
}

}  // namespace
