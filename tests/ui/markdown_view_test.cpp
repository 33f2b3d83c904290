/*
 * Feeds small Markdown sources to the running app and checks the page through the trace of what
 * was drawn: text stretches, fills, bullets, check boxes and tooltips, looked up by kind and often
 * by text. A test opens a document, reads positions, fonts and colours from the trace, and where
 * input matters sends mouse or key events, runs a frame and reads again. Link tests first put a
 * recording opener in place, so what was followed can be counted. Geometry is compared in points
 * within a window 1024 by 680 unless a test resizes it.
 */
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "shell/link_policy.h"
#include "support/app_fixture.h"
#include "ui/exact_text.h"

namespace {

using ui::Color32;

class MarkdownView : public AppFixture {
 protected:
  std::vector<std::string> texts() const {
    std::vector<std::string> all;
    for (const ui::TracedItem& it : items("md_text")) all.push_back(it.text);
    return all;
  }
  // The bar after each stretch keeps neighbours apart, so a search in the result matches only
  // words drawn together as one item: "[!NOTE] mais texto" is not found if the marker and the
  // words were drawn separately.
  std::string joined() const {
    std::string all;
    for (const std::string& t : texts()) all += t + "|";
    return all;
  }
  const ui::Visuals& visuals() const { return h.gui().style().visuals; }
};

TEST_F(MarkdownView, HeadingSizesFollowTheScaleAndLevelsFiveAndSixAreNotStrong) {
  open("# h1\n\n## h2\n\n### h3\n\n#### h4\n\n##### h5\n\n###### h6\n");
  // Levels 6 up to 2 climb in steps of 1.169 from the 15 pt body: h6 is 15 + 1.169 = 16.169 and h2
  // is 15 + 5 * 1.169 = 20.845. A sixth step would give 22.014, but h1 is 22 exactly, and the
  // tolerance of 0.0005 is tight enough to tell the two apart.
  const float sizes[] = {22.0f, 20.845f, 19.676f, 18.507f, 17.338f, 16.169f};
  for (int level = 1; level <= 6; ++level) {
    const ui::TracedItem& heading = item("md_text", "h" + std::to_string(level));
    EXPECT_NEAR(heading.font_size_pt, sizes[level - 1], 0.0005f) << level;
    const Color32 expected = level <= 4 ? visuals().strong_text_color() : visuals().text_color();
    EXPECT_EQ(heading.color, expected) << level;
  }
}

TEST_F(MarkdownView, BodyIs15AndInlineCodeIs14MonospaceOnTheCodeBackground) {
  open("texto `codigo` fim\n");
  EXPECT_FLOAT_EQ(item("md_text", "texto ").font_size_pt, 15.0f);
  const ui::TracedItem& code = item("md_text", "codigo");
  EXPECT_FLOAT_EQ(code.font_size_pt, 14.0f);
  EXPECT_EQ(code.font, h.gui().font({ui::FontFamily::monospace}));
  EXPECT_NE(item("md_text", "texto ").font, code.font);
  // Behind it, a fill in the palette's code background.
  bool fundo = false;
  // Other fills may be on the page, so one is enough, but it must have the right colour and
  // enclose the code's text box on all four sides.
  for (const ui::TracedItem& f : items("md_fill"))
    fundo |= f.color == visuals().code_bg_color && f.min.x <= code.min.x && f.max.x >= code.max.x &&
             f.min.y <= code.min.y && f.max.y >= code.max.y;
  EXPECT_TRUE(fundo);
}

TEST_F(MarkdownView, WordsLongerThanALineBreakByCharacter) {
  // 400 characters without a space offer no word break and are far wider than one line, so only a
  // break inside the word can fit them.
  const std::string palavra(400, 'x');
  open("antes " + palavra + " depois\n");
  std::size_t desenhados = 0;
  float topo = -1.0f;
  int linhas = 0;
  // Neither "antes" nor "depois" has an x, so the filter leaves just the pieces of the long word.
  // A line is counted when the top differs from the previous piece's, which relies on pieces being
  // traced in reading order; the start value of -1 makes the first piece count.
  for (const ui::TracedItem& t : items("md_text")) {
    if (t.text.find('x') == std::string::npos) continue;
    desenhados += static_cast<std::size_t>(std::count(t.text.begin(), t.text.end(), 'x'));
    // The right edge of the text is 1024 - 8 - 20 = 996 pt; the extra 0.01 only absorbs float
    // sums.
    EXPECT_LE(t.max.x, 1024.0f - 8.0f - 20.0f + 0.01f);
    if (t.min.y != topo) ++linhas;
    topo = t.min.y;
  }
  // The total catches a character lost or drawn twice where the word is split.
  EXPECT_EQ(desenhados, palavra.size());
  EXPECT_GE(linhas, 3);
  // The word starts on a line of its own rather than after "antes".
  EXPECT_GT(items("md_text")[1].min.y, item("md_text", "antes ").min.y);
}

TEST_F(MarkdownView, EmphasisIsItalicAndStrongUsesTheStrongColour) {
  open("*inclinado* e **forte**\n");
  EXPECT_EQ(item("md_text", "inclinado").font, h.gui().font({ui::FontFamily::proportional, true}));
  EXPECT_EQ(item("md_text", "forte").color, visuals().strong_text_color());
}

// One alert kind: the marker as written in the source, and the icon, title and colour expected in
// its place.
struct Alerta {
  const char* marcador;
  const char* icone;
  const char* titulo;
  Color32 cor;
};

class Alertas : public MarkdownView, public testing::WithParamInterface<Alerta> {};

// Runs once per row of the table below. Besides the colours, it holds the title to exactly 3 pt
// after the icon, and checks that the marker is gone while the quote's own text is still drawn.
TEST_P(Alertas, ShowIconAndTitleInTheirColourInPlaceOfTheMarker) {
  open(std::string("> ") + GetParam().marcador + "\n> corpo do alerta\n");
  const ui::TracedItem& icone = item("md_text", GetParam().icone);
  const ui::TracedItem& titulo = item("md_text", GetParam().titulo);
  EXPECT_EQ(icone.color, GetParam().cor);
  EXPECT_EQ(titulo.color, GetParam().cor);
  EXPECT_EQ(icone.font, h.gui().font({.presentation = text::Presentation::text})) << "a face that has no colour";
  EXPECT_FLOAT_EQ(titulo.min.x - icone.max.x, 3.0f);
  EXPECT_EQ(find("md_text", GetParam().marcador), nullptr);
  EXPECT_NE(find("md_text", "corpo do alerta"), nullptr);
}

// The warning is listed in capitals and in small letters with the same expectations, so the marker
// must be recognised whatever its case.
INSTANTIATE_TEST_SUITE_P(
    Five, Alertas,
    testing::Values(Alerta{"[!NOTE]", "\u2755", "Note", Color32::rgb(10, 80, 210)},
                    Alerta{"[!TIP]", "\U0001F4A1", "Tip", Color32::rgb(0, 130, 20)},
                    Alerta{"[!IMPORTANT]", "\U0001F4AC", "Important", Color32::rgb(150, 30, 140)},
                    Alerta{"[!WARNING]", "\u26A0", "Warning", Color32::rgb(200, 120, 0)},
                    Alerta{"[!warning]", "\u26A0", "Warning", Color32::rgb(200, 120, 0)},
                    Alerta{"[!CAUTION]", "\U0001F534", "Caution", Color32::rgb(220, 0, 0)}));

// The first quote has the shape of a marker but an unknown name; the second has a known name
// followed by words on the same line. Both must keep their brackets as text, and the weak text
// colour shows that the second is drawn as an ordinary quote.
TEST_F(MarkdownView, UnknownMarkersAndMarkersWithMoreTextStayPlainQuotes) {
  open("> [!FOO]\n> depois\n\n> [!NOTE] mais texto\n");
  const std::string all = joined();
  EXPECT_NE(all.find("[!FOO]"), std::string::npos) << all;
  EXPECT_NE(all.find("[!NOTE] mais texto"), std::string::npos) << all;
  EXPECT_EQ(find("md_text", "Note"), nullptr);
  EXPECT_EQ(item("md_text", "[!NOTE] mais texto").color, visuals().weak_text_color());
}

TEST_F(MarkdownView, OrderedListsCountFromTheirStart) {
  open("7. sete\n8. oito\n");
  EXPECT_NE(find("md_text", "7."), nullptr);
  EXPECT_NE(find("md_text", "8."), nullptr);
  EXPECT_EQ(item("md_text", "7.").color, visuals().strong_text_color());
  // The text sits in a cell four spaces of the body font wide.
  EXPECT_GT(item("md_text", "sete").min.x, item("md_text", "7.").max.x);
}

TEST_F(MarkdownView, TaskBoxesShowTheirStateAndIgnoreClicks) {
  open("- [x] feito\n- [ ] por fazer\n");
  ASSERT_EQ(items("md_checkbox_checked").size(), 1u);
  ASSERT_EQ(items("md_checkbox").size(), 1u);
  // A copy of the source taken before the click: a box that toggled could show it in the drawing
  // or in the text, so both are compared.
  const std::string antes = app->conteudo;
  click(items("md_checkbox")[0]);
  EXPECT_EQ(items("md_checkbox").size(), 1u);
  EXPECT_EQ(items("md_checkbox_checked").size(), 1u);
  EXPECT_EQ(app->conteudo, antes);
}

// Comments and tags must vanish, but the words between inline tags are ordinary text of the
// paragraph, so "dentro" stays.
TEST_F(MarkdownView, RawHtmlIsNotShown) {
  open("antes\n\n<!-- um comentario -->\n\n<div>escondido</div>\n\ntexto <span>dentro</span> fim\n");
  const std::string all = joined();
  EXPECT_EQ(all.find("comentario"), std::string::npos) << all;
  EXPECT_EQ(all.find("<div>"), std::string::npos) << all;
  EXPECT_EQ(all.find("<span>"), std::string::npos) << all;
  EXPECT_NE(all.find("dentro"), std::string::npos) << all;
}

TEST_F(MarkdownView, ClickingALinkOpensItsDestinationExactlyAsWritten) {
  std::vector<std::string> abertos;
  // The opener receives a string_view, so the destination is copied into a string that can be read
  // after the call has ended.
  h.gui().set_link_opener([&](std::string_view d) { abertos.emplace_back(d); });
  // The relative path, the query and the fragment must all reach the opener unchanged: nothing
  // resolved, escaped or cut off.
  open("ver [o guia](docs/guia.md?x=1#topo) e [site](https://example.org/a b)\n");
  const ui::TracedItem& guia = item("md_text", "o guia");
  EXPECT_EQ(guia.color, visuals().hyperlink_color);
  click(guia);
  ASSERT_EQ(abertos.size(), 1u);
  EXPECT_EQ(abertos[0], "docs/guia.md?x=1#topo");
  h.mouse_move(ImVec2(1.0f, 1.0f));
  frame();
  h.mouse_button(ImGuiMouseButton_Middle, true);
  frame();
  h.mouse_button(ImGuiMouseButton_Middle, false);
  frame();
  EXPECT_EQ(abertos.size(), 1u);  // a click elsewhere opens nothing
}

// A link the policy refuses opens nothing and says why where it was
// followed, naming its scheme and never its destination, until the pointer
// moves on; from the keyboard, under the link.
TEST_F(MarkdownView, ARefusedLinkOpensNothingAndSaysItsSchemeAtThePointer) {
  std::vector<std::string> abertos;
  h.gui().set_link_opener([&](std::string_view d) { abertos.emplace_back(d); });
  h.gui().set_link_policy(shell::refusal_of);
  // Three outcomes in one line: a scheme that is refused, a web address that opens, and a file
  // refused for being a program, whose notice has no scheme to name.
  open("[jogo](steam://run/440) e [site](https://example.org/) e [programa](instalar.exe)\n");
  const std::string aviso = "Liga\u00E7\u00E3o \u00ABsteam:\u00BB n\u00E3o aberta";
  // Held by value, because its box is still measured against notices drawn many frames later.
  const ui::TracedItem jogo = item("md_text", "jogo");
  click(jogo);
  EXPECT_TRUE(abertos.empty());
  frame();
  const std::vector<ui::TracedItem> dicas = items("tooltip");
  ASSERT_EQ(dicas.size(), 1u);
  EXPECT_EQ(dicas[0].text, aviso);
  const ImVec2 ponteiro = ImGui::GetIO().MousePos;
  EXPECT_GE(dicas[0].min.x, ponteiro.x);
  // The distance allowed is three line heights of the link, so the notice may clear the pointer
  // but cannot sit elsewhere on the page.
  EXPECT_NEAR(dicas[0].min.y, ponteiro.y, 3 * (jogo.max.y - jogo.min.y)) << "not at the pointer";
  h.mouse_move(ImVec2(ponteiro.x + 40.0f, ponteiro.y + 40.0f));
  frame();
  EXPECT_TRUE(items("tooltip").empty()) << "still told after the pointer moved on";

  // The same steps for a refusal by kind of file: the notice gives the reason and leaves out the
  // file's name.
  click(item("md_text", "programa"));
  frame();
  ASSERT_EQ(items("tooltip").size(), 1u);
  EXPECT_EQ(items("tooltip")[0].text, "Liga\u00E7\u00E3o n\u00E3o aberta: abriria um programa");
  click(item("md_text", "site"));
  // Comparing the whole list shows two things at once: the allowed link opened, and neither
  // refused link reached the opener.
  EXPECT_EQ(abertos, std::vector<std::string>{"https://example.org/"});
  frame();
  EXPECT_TRUE(items("tooltip").empty()) << "a link that opened says nothing";

  // The pointer is parked in the corner so that a notice placed by the mouse would be far from the
  // link. Tab then goes to the first link, the refused one, and Enter follows it.
  h.mouse_move(ImVec2(1.0f, 1.0f));
  press(ImGuiKey_Tab);
  press(ImGuiKey_Enter);
  frame();
  ASSERT_EQ(items("tooltip").size(), 1u);
  EXPECT_EQ(items("tooltip")[0].text, aviso);
  // Measured from the link's bottom edge: above 0 means the notice does not cover the link, and
  // below two line heights means it still belongs to it.
  const float abaixo = items("tooltip")[0].min.y - jogo.max.y;
  EXPECT_TRUE(abaixo > 0.0f && abaixo < 2 * (jogo.max.y - jogo.min.y)) << "not under the link: " << abaixo;
  EXPECT_EQ(abertos.size(), 1u);
  press(ImGuiKey_Escape);
  EXPECT_TRUE(items("tooltip").empty()) << "a key did not take it away";
}

// A link opens on the release of a press that began on it, as in a
// browser: not on the press, not after a drag (which scrolls), and not
// when the button comes up elsewhere.
TEST_F(MarkdownView, ALinkOpensOnAClickNotOnAPressOrADrag) {
  std::vector<std::string> abertos;
  h.gui().set_link_opener([&](std::string_view d) { abertos.emplace_back(d); });
  std::string longo = "[alvo](https://example.org/alvo)\n\n";
  // 200 paragraphs make the page much taller than the window, so that a drag has something to
  // scroll.
  for (int i = 0; i < 200; ++i) longo += "linha " + std::to_string(i) + "\n\n";
  open(longo);
  const ui::TracedItem alvo = item("md_text", "alvo");
  const ImVec2 centro((alvo.min.x + alvo.max.x) / 2, (alvo.min.y + alvo.max.y) / 2);

  h.mouse_move(centro);
  frame();
  // Press and release go in separate frames, so the check between them can tell an opening on the
  // press from one on the release.
  h.mouse_button(ImGuiMouseButton_Left, true);
  frame();
  EXPECT_TRUE(abertos.empty()) << "opened on the press";
  h.mouse_button(ImGuiMouseButton_Left, false);
  frame();
  EXPECT_EQ(abertos.size(), 1u);

  // A drag that starts on the link scrolls the page and opens nothing.
  h.mouse_button(ImGuiMouseButton_Left, true);
  frame();
  // Five steps of 12 pt take the pointer 60 pt up, and it then returns to the link before the
  // release. Press and release are therefore both on the link, and only the movement between them
  // marks this as a drag.
  for (int passo = 1; passo <= 5; ++passo) {
    h.mouse_move(ImVec2(centro.x, centro.y - 12.0f * static_cast<float>(passo)));
    frame();
  }
  h.mouse_move(centro);
  frame();
  h.mouse_button(ImGuiMouseButton_Left, false);
  frame();
  EXPECT_EQ(abertos.size(), 1u) << "a drag opened the link";
  // The same drag, so quick that no frame sees it away from the link.
  h.mouse_button(ImGuiMouseButton_Left, true);
  frame();
  // Both moves are sent before the next frame, so the position at the end equals that of the
  // press. Comparing positions frame by frame would see no movement; the path between them has to
  // count.
  h.mouse_move(ImVec2(centro.x, centro.y - 60.0f));
  h.mouse_move(centro);
  h.mouse_button(ImGuiMouseButton_Left, false);
  frame();
  // One more frame, so that an opening put off until the frame after the release would be caught
  // too.
  frame();
  EXPECT_EQ(abertos.size(), 1u) << "a drag between two frames opened the link";

  // Pressed on the link, released off it.
  h.mouse_button(ImGuiMouseButton_Left, true);
  frame();
  // Same height, far to the right: the press began on the link but the release does not land on
  // it.
  h.mouse_move(ImVec2(700.0f, centro.y));
  frame();
  h.mouse_button(ImGuiMouseButton_Left, false);
  frame();
  EXPECT_EQ(abertos.size(), 1u) << "released elsewhere, yet opened";
}

TEST_F(MarkdownView, ALinkCutOffAtATablesRightEdgeCannotBeClickedBeyondIt) {
  std::vector<std::string> abertos;
  h.gui().set_link_opener([&](std::string_view d) { abertos.emplace_back(d); });
  std::string cabecalho = "|", separador = "|", dados = "|";
  // Twelve columns of long link text are wider than the panel, which leaves one of the links cut
  // by its right edge.
  for (int c = 0; c < 12; ++c) {
    cabecalho += " coluna" + std::to_string(c) + " |";
    separador += "---|";
    dados += " [ligacao" + std::to_string(c) + " com texto comprido](https://example.org/" + std::to_string(c) + ") |";
  }
  open(cabecalho + "\n" + separador + "\n" + dados + "\n");
  // The panel's right edge: 8 pt of panel margin and 20 pt of frame inside
  // the window; a link that runs past it is only clickable inside.
  const float borda = 1024.0f - 28.0f;
  std::optional<ui::TracedItem> cortada;
  // The link must reach more than 20 pt past the edge on both sides, so that the two click boxes
  // below, up to 12 pt away from it, are sure to lie within its full width.
  for (const ui::TracedItem& t : items("md_text"))
    if (t.min.x < borda - 20.0f && t.max.x > borda + 20.0f) cortada = t;
  ASSERT_TRUE(cortada) << "no link straddles the right edge";
  const ui::TracedItem dentro = *cortada;
  // Both boxes are narrow slices of the same link: 1000 to 1008 beyond the edge at 996, and 984 to
  // 992 inside it. The link's traced box contains both, so only clipping to the visible part can
  // refuse the first and accept the second.
  ui::TracedItem fora = dentro;
  fora.min.x = borda + 4.0f;
  fora.max.x = borda + 12.0f;
  click(fora);
  EXPECT_TRUE(abertos.empty()) << "clicked in the margin beyond the table";
  ui::TracedItem visivel = dentro;
  visivel.max.x = borda - 4.0f;
  visivel.min.x = borda - 12.0f;
  click(visivel);
  EXPECT_EQ(abertos.size(), 1u);
}

// A block taller than the window (one long list, one long code block) is
// drawn only where it meets the window: its bullets below the fold are
// skipped, and a box that began above the fold is still drawn.
TEST_F(MarkdownView, OnlyTheVisiblePartOfATallBlockIsDrawn) {
  std::string lista;
  for (int i = 0; i < 2000; ++i) lista += "- item " + std::to_string(i) + "\n";
  std::string codigo = "\n```\n";
  for (int i = 0; i < 2000; ++i) codigo += "linha " + std::to_string(i) + "\n";
  open(lista + codigo + "```\n");
  // Gives the number of items of a kind that meet the window's height, 0 to 680, and the number
  // traced in all. Equal numbers mean nothing was drawn outside it.
  const auto visiveis = [&](const char* kind) {
    int n = 0;
    for (const ui::TracedItem& t : items(kind)) n += t.max.y >= 0.0f && t.min.y <= 680.0f;
    return std::pair<int, int>(n, static_cast<int>(items(kind).size()));
  };
  const auto [marcas_visiveis, marcas] = visiveis("md_bullet_filled");
  // Without a minimum, a page with no bullets would pass the next check as 0 equal to 0.
  EXPECT_GT(marcas_visiveis, 20);
  EXPECT_EQ(marcas, marcas_visiveis) << "bullets below the window were drawn";

  // Deep inside the code block: its box began far above, its lines around.
  ImGuiWindow* janela = scroll_window();
  ASSERT_NE(janela, nullptr);
  // 5000 pt above the end is still inside the 2000 lines of code. ImGui keeps this as a target and
  // takes it up when the window next begins, so frames must run before the trace shows the new
  // place.
  ImGui::SetScrollY(janela, janela->ScrollMax.y - 5000.0f);
  frame();
  frame();
  EXPECT_TRUE(items("md_bullet_filled").empty());
  const auto [linhas_visiveis, linhas] = visiveis("md_text");
  EXPECT_GT(linhas_visiveis, 20);
  EXPECT_EQ(linhas, linhas_visiveis) << "lines outside the window were drawn";
  bool caixa = false;
  // The box has to run past both the top and the bottom of the window: its start and its end are
  // out of view, yet it must be drawn.
  for (const ui::TracedItem& f : items("md_fill")) caixa = caixa || (f.min.y < 0.0f && f.max.y > 680.0f);
  EXPECT_TRUE(caixa) << "the code block's box was not drawn";
}

TEST_F(MarkdownView, FootnotesShowTheirLabelsAsWritten) {
  // The label mixes capitals and small letters, so a label folded to one case for matching would
  // show up as different text, both in the raised reference and, with its full stop, at the
  // definition.
  open("texto[^Minha-Nota] fim\n\n[^Minha-Nota]: a nota\n");
  const ui::TracedItem& ref = item("md_text", "Minha-Nota");
  EXPECT_FLOAT_EQ(ref.font_size_pt, 12.0f);
  EXPECT_EQ(ref.color, visuals().strong_text_color());
  EXPECT_LT(ref.min.y, item("md_text", "texto").min.y);  // raised
  EXPECT_NE(find("md_text", "Minha-Nota."), nullptr);
  EXPECT_FLOAT_EQ(item("md_text", "Minha-Nota.").font_size_pt, 12.0f);
}

TEST_F(MarkdownView, DefinitionListsIndentTheirDefinitions) {
  // The first paragraph starts with a colon but has no term before it, so it is no definition: it
  // keeps its colon and lines up with the term rather than with the definitions.
  open(": sem termo\n\nTermo\n: primeira\n: segunda\n");
  const ui::TracedItem& termo = item("md_text", "Termo");
  EXPECT_EQ(termo.color, visuals().strong_text_color());
  EXPECT_GT(item("md_text", "primeira").min.x, termo.min.x);
  EXPECT_FLOAT_EQ(item("md_text", "segunda").min.x, item("md_text", "primeira").min.x);
  EXPECT_FLOAT_EQ(item("md_text", ": sem termo").min.x, termo.min.x);
}

TEST_F(MarkdownView, ATightDefinitionListIsSpacedLikeATightList) {
  open("- um\n- dois\n");
  // The step from one line to the next in a tight list, kept as a number because the next document
  // replaces this one's trace.
  const float passo_lista = item("md_text", "dois").min.y - item("md_text", "um").min.y;
  // The blank line before "orange" parts two entries and must not loosen the list: all three
  // steps, term to definition, definition to next term and term to definition again, equal the
  // bullet list's.
  open("apple\n:   red fruit\n\norange\n:   orange fruit\n");
  EXPECT_FLOAT_EQ(item("md_text", "red fruit").min.y - item("md_text", "apple").min.y, passo_lista);
  EXPECT_FLOAT_EQ(item("md_text", "orange").min.y - item("md_text", "red fruit").min.y, passo_lista);
  EXPECT_FLOAT_EQ(item("md_text", "orange fruit").min.y - item("md_text", "orange").min.y, passo_lista);
}

TEST_F(MarkdownView, ATermOverSeveralLinesIsOneTermWithItsBreaks) {
  // In the document the second line ends in a single backslash, which is Markdown's hard break;
  // the first line ends in a plain newline.
  open("a\nb\\\nc\n: foo\n");
  // The soft break is a space, so "a b" is one stretch of one line; the
  // hard break starts a new line.
  const ui::TracedItem& primeira = item("md_text", "a b");
  const ui::TracedItem& segunda = item("md_text", "c");
  EXPECT_GT(segunda.min.y, primeira.max.y);
  EXPECT_EQ(segunda.color, visuals().strong_text_color());
  EXPECT_GT(item("md_text", "foo").min.y, segunda.max.y);
}

TEST_F(MarkdownView, ADefinitionKeepsItsIndentedSecondParagraph) {
  // The four spaces keep the second paragraph inside the definition, at the same left edge as the
  // first. The paragraph without them ends the list and returns to the term's edge.
  open("Termo\n: primeiro paragrafo\n\n    segundo paragrafo\n\nfora da lista\n");
  const ui::TracedItem& primeiro = item("md_text", "primeiro paragrafo");
  const ui::TracedItem& segundo = item("md_text", "segundo paragrafo");
  EXPECT_FLOAT_EQ(segundo.min.x, primeiro.min.x);
  EXPECT_GT(segundo.min.y, primeiro.max.y);
  EXPECT_FLOAT_EQ(item("md_text", "fora da lista").min.x, item("md_text", "Termo").min.x);
}

// Width of four spaces in the body face at 15 pt, used below as the least width of a footnote
// label's cell.
float four_spaces(const ui::Context& gui) { return ui::text_size(gui.font({}), 15.0f, "    ").x; }

TEST_F(MarkdownView, FootnoteLabelsNeverOverlapTheirDefinitionsText) {
  // "1" and "10" are short, and "nota-longa" is there to outgrow the four spaces, so both the
  // least width and the growth of the cell are tried.
  for (const std::string rotulo : {"1", "10", "nota-longa"}) {
    SCOPED_TRACE(rotulo);
    open("texto[^" + rotulo + "]\n\n[^" + rotulo + "]: a definição\n");
    const ui::TracedItem& marca = item("md_text", rotulo + ".");
    const ui::TracedItem& texto = item("md_text", "a definição");
    // Apart, not touching.
    EXPECT_GE(texto.min.x - marca.max.x, 3.0f);
    // The cell grows for a long label, never shrinks below four spaces.
    EXPECT_GE(texto.min.x - marca.min.x, four_spaces(h.gui()) - 0.001f);
  }
}

// Boxes of the markers and the texts of a list, as drawn.
struct Caixa {
  ImVec2 min, max;
  std::string nome;
};

// The comparisons are strict, so boxes that only share an edge do not overlap: one from 0 to 10
// and one from 10 to 20 fail at 10 < 10.
bool overlap(const Caixa& a, const Caixa& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// A list `profundidade` levels deep, one item per level, named n1, n2...
std::string nested_list(int profundidade, bool numerada) {
  std::string md;
  const std::string marcador = numerada ? "1. " : "- ";
  // Each level is indented by the width of the markers above it, which puts its marker under its
  // parent's text, as nesting requires. At level 3 that is 4 spaces for "- " and 6 for "1. ".
  for (int nivel = 1; nivel <= profundidade; ++nivel)
    md += std::string(static_cast<std::size_t>(nivel - 1) * marcador.size(), ' ') + marcador + "n" +
          std::to_string(nivel) + "\n";
  return md;
}

TEST_F(MarkdownView, ListMarkersNeverOverlapTheirItemsTextAtAnyDepth) {
  h.resize(ImVec2(1024.0f, 2400.0f));  // every level in view
  for (const bool numerada : {false, true})
    for (int profundidade = 1; profundidade <= 40; ++profundidade) {
      SCOPED_TRACE((numerada ? "numbered, depth " : "bullets, depth ") + std::to_string(profundidade));
      open(nested_list(profundidade, numerada));
      std::vector<Caixa> marcas, textos;
      // Numbers are traced as text like the items, so they are told apart by what they say: "1."
      // is a marker, and what remains is an item's name.
      for (const ui::TracedItem& t : items("md_text"))
        (t.text == "1." ? marcas : textos).push_back({t.min, t.max, t.text});
      // A bullet is taken as a centre, in min, and a radius, in font_size_pt. Its box is rebuilt
      // from them: centre 100 and radius 3 give 97 to 103.
      for (const char* tipo : {"md_bullet_filled", "md_bullet_hollow"})
        for (const ui::TracedItem& b : items(tipo))
          marcas.push_back({ImVec2(b.min.x - b.font_size_pt, b.min.y - b.font_size_pt),
                            ImVec2(b.min.x + b.font_size_pt, b.min.y + b.font_size_pt), tipo});
      // One marker and one text per level must have been found; otherwise a missing one would
      // leave the loops below fewer pairs to compare and let them pass.
      ASSERT_EQ(marcas.size(), static_cast<std::size_t>(profundidade));
      ASSERT_EQ(textos.size(), static_cast<std::size_t>(profundidade));
      // Markers are compared with the texts of all levels, not just their own, since a deep marker
      // could run into a neighbouring line.
      for (const Caixa& m : marcas)
        for (const Caixa& t : textos)
          EXPECT_FALSE(overlap(m, t)) << m.nome << " at x " << m.min.x << ".." << m.max.x << " over " << t.nome
                                      << " at x " << t.min.x << ".." << t.max.x;
    }
}

TEST_F(MarkdownView, LongNumbersWidenTheirCellForTheWholeList) {
  // Eight digits, then nine, the most CommonMark allows in a list number. The wider one sets the
  // cell for both items, so their texts start at the same x although their numbers differ in
  // width.
  open("99999999. a\n100000000. b\n");
  EXPECT_GT(item("md_text", "a").min.x, item("md_text", "99999999.").max.x);
  EXPECT_GT(item("md_text", "b").min.x, item("md_text", "100000000.").max.x);
  EXPECT_FLOAT_EQ(item("md_text", "a").min.x, item("md_text", "b").min.x);
}

TEST_F(MarkdownView, NestedBulletsAreFilledThenHollow) {
  // Three levels: only the outermost bullet is filled, and the second and third are both hollow.
  open("- um\n  - dois\n    - tres\n");
  ASSERT_EQ(items("md_bullet_filled").size(), 1u);
  ASSERT_EQ(items("md_bullet_hollow").size(), 2u);
  EXPECT_LT(items("md_bullet_filled")[0].min.y, items("md_bullet_hollow")[0].min.y);
  // Each level is indented by the same four-space cell.
  const float passo = item("md_text", "dois").min.x - item("md_text", "um").min.x;
  // Rules out a step of zero, with which the equality below would hold for a list that is not
  // indented at all.
  EXPECT_GT(passo, 0.0f);
  EXPECT_FLOAT_EQ(item("md_text", "tres").min.x - item("md_text", "dois").min.x, passo);
}

}  // namespace

namespace {

// Asks for the glyph without the fallback, since the ordinary lookup would return the replacement
// glyph for a missing character and make it look present.
bool has_glyph(ImFont* font, char32_t c) {
  ImFontBaked* baked = font->GetFontBaked(15.0f);
  return baked && baked->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
}

// Whether the font draws c in its own colours rather than in the text's.
bool coloured(ImFont* font, char32_t c) {
  const ImFontGlyph* glyph = font->GetFontBaked(15.0f)->FindGlyphNoFallback(static_cast<ImWchar>(c));
  // A missing glyph fails here and then returns false. Callers that expect false therefore cannot
  // pass merely because the face lacks the character.
  EXPECT_NE(glyph, nullptr) << std::hex << static_cast<unsigned>(c);
  return glyph && glyph->Colored;
}

TEST_F(MarkdownView, EmojiAreDrawnInColourAndATextSelectorKeepsTheTextForm) {
  // U+FE0F asks for the emoji form and U+FE0E for the text form; the first character has no
  // selector and is emoji by default. The selectors stay in the traced text, so the lookups below
  // include them.
  open("\U0001F600 \u2764\uFE0F \u2708\uFE0F \u263A\uFE0E fim\n");
  ImFont* emoji = h.gui().font({.presentation = text::Presentation::emoji});
  ImFont* monocromatica = h.gui().font({.presentation = text::Presentation::text});
  // DejaVu, the body face, has outlines of all four.
  for (char32_t c : {U'\U0001F600', U'\u2764', U'\u2708', U'\u263A'}) EXPECT_TRUE(has_glyph(h.gui().font({}), c));
  for (const char* texto : {"\U0001F600", "\u2764\uFE0F", "\u2708\uFE0F"}) {
    EXPECT_EQ(item("md_text", texto).font, emoji) << texto;
  }
  for (char32_t c : {U'\U0001F600', U'\u2764', U'\u2708'}) EXPECT_TRUE(coloured(emoji, c));
  EXPECT_EQ(item("md_text", "\u263A\uFE0E").font, monocromatica);
  EXPECT_EQ(item("md_text", "\u263A\uFE0E").color, visuals().text_color());
  EXPECT_FALSE(coloured(monocromatica, U'\u263A'));
  // After the last symbol the run goes back to the body face, beginning with the space.
  EXPECT_EQ(item("md_text", " fim").font, h.gui().font({}));
}

TEST_F(MarkdownView, AlertIconsAndTheThemeGlyphsHaveMonochromeForms) {
  ImFont* monocromatica = h.gui().font({.presentation = text::Presentation::text});
  // The first five are the icons from the alert table above. A face without one of them fails too,
  // through the check inside coloured.
  for (char32_t c : {U'\u2755', U'\U0001F4A1', U'\U0001F4AC', U'\u26A0', U'\U0001F534', U'\u2600', U'\U0001F319'})
    EXPECT_FALSE(coloured(monocromatica, c)) << std::hex << static_cast<unsigned>(c);
}

TEST_F(MarkdownView, ChineseJapaneseAndKoreanTextGetsItsFallbackFontWhenNeeded) {
  open("plain text\n");
  // Latin text alone must not bring in the fallback; this also shows that the glyphs found later
  // came with the new text.
  EXPECT_FALSE(has_glyph(h.gui().font({}), U'\u4E2D'));
  // The text is changed in place and the revision raised with it, so the open document itself has
  // to notice that it now needs other glyphs.
  app->conteudo = "\u4E2D\u6587 \u65E5\u672C\u8A9E \uD55C\uAD6D\uC5B4\n";
  ++app->revisao;
  frame();
  ImFont* regular = h.gui().font({});  // the faces were made anew
  for (char32_t c : {U'\u4E2D', U'\u65E5', U'\uD55C'}) EXPECT_TRUE(has_glyph(regular, c)) << static_cast<unsigned>(c);
  // Laid out again with the new faces: drawn with them, at their widths.
  const std::string texto = "\u4E2D\u6587 \u65E5\u672C\u8A9E \uD55C\uAD6D\uC5B4";
  const ui::TracedItem& linha = item("md_text", texto);
  EXPECT_EQ(linha.font, regular);
  // Widths left from a layout with the earlier face would differ from a fresh measurement of the
  // same text with the new one.
  EXPECT_FLOAT_EQ(linha.max.x - linha.min.x, ui::text_size(regular, 15.0f, texto).x);
}

}  // namespace
