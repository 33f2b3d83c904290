// Selecting text in the view with the pointer and the keys, and what a
// copy of it gives.
#include <imgui_internal.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "markdown/view/text_hit.h"
#include "support/app_fixture.h"

namespace {

using markdown::Index;
using markdown::Span;

// Turns text into pointer input and reads back the result: `span_of` finds a range in the
// document's text, `at` turns a position in it into a point on screen, `drag` or `clicks` acts
// there, and `selected` or `copied` tells what came of it. Positions are byte offsets into the
// document's text, where markup such as `**` is gone. Points hold for the current scroll and zoom
// only, so take them anew after either changes.
class Selection : public AppFixture {
 protected:
  void show(const std::string& readme) {
    open(readme);
    frame();
    h.gui().set_primary_selection_setter([this](std::string_view t) { primary.emplace_back(t); });
    h.gui().set_link_opener([this](std::string_view d) { opened.emplace_back(d); });
    ImGui::SetClipboardText("");
  }
  const markdown::Document& doc() const { return app->vista_markdown.document(); }

  // Gives the first match at or after `from`, in bytes: in "código" the ó takes two, so `begin +
  // 3` is the d. A missing text fails the test but still returns a span, because ASSERT cannot be
  // used in a function that returns a value.
  Span span_of(const std::string& text, std::size_t from = 0) const {
    const std::size_t at = doc().text.find(text, from);
    EXPECT_NE(at, std::string::npos) << text;
    return Span{static_cast<Index>(at), static_cast<Index>(at + text.size())};
  }

  // Where the document's top-left corner is on screen this frame: a traced
  // text op's place less its place in the document.
  ImVec2 origin() const {
    // An op's place counts from its unit, and the unit's offset from the document's top. An op at
    // y 5 in a unit at offset 100, seen at y 131, puts the origin at 131 - 100 - 5 = 26. Units
    // scrolled out of view have no traced text and are passed over.
    const markdown::LaidDocument laid = app->vista_markdown.laid_document();
    for (std::size_t k = 0; k < laid.layout->size(); ++k)
      for (const markdown::Op& op : laid.layout->laid_unit(k).ops)
        if (const ui::TracedItem* seen = markdown::shown_span(op) ? find("md_text", std::string(op.text)) : nullptr)
          return ImVec2(seen->min.x - op.min.x, seen->min.y - laid.layout->offsets()[k] - op.min.y);
    ADD_FAILURE() << "no text op is on screen";
    return {};
  }

  // A point on screen inside the character at `position`, `fraction` of its
  // width from its left edge.
  ImVec2 at(Index position, float fraction = 0.25f) const {
    // The fraction decides on which side of the character a drag's end falls: 0.1 stays before it,
    // 0.9 takes it in. The limits of ±1e9 leave no rectangle out, so a position scrolled off
    // screen gets a point too, outside the area.
    const ImVec2 o = origin();
    ImVec2 point;
    bool found = false;
    // The character's own rectangle: a range of one byte is widened to its
    // character by the view.
    markdown::range_rects(app->vista_markdown.laid_document(), Span{position, position + 1}, -1e9f, 1e9f,
                          [&](ImVec2 min, ImVec2 max) {
                            point = ImVec2(o.x + min.x + (max.x - min.x) * fraction, o.y + (min.y + max.y) / 2);
                            found = true;
                          });
    EXPECT_TRUE(found) << "position " << position << " is drawn nowhere";
    return point;
  }

  // The pointer rests at the place for one frame before the button goes down, so hovering is
  // settled when the press arrives. The button stays down until `release`.
  void press_at(ImVec2 p, int button = ImGuiMouseButton_Left) {
    h.mouse_move(p);
    frame();
    h.mouse_button(button, true);
    frame();
  }
  void release(int button = ImGuiMouseButton_Left) {
    h.mouse_button(button, false);
    frame();
  }
  // A press, a movement in steps and a release, a frame each, as a real
  // pointer makes them.
  void drag(ImVec2 from, ImVec2 to) {
    // The four moves go a quarter of the way each, and the last lands exactly on `to`. Both points
    // were worked out before the press, so they do not follow a view that scrolls meanwhile.
    press_at(from);
    for (int i = 1; i <= 4; ++i) {
      const float f = static_cast<float>(i) / 4;
      h.mouse_move(ImVec2(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f));
      frame();
    }
    release();
  }
  // The presses are only frames apart and at one place, so a count of 2 reads as a double click
  // and 3 as a triple. A call soon after another press at the same place could be counted together
  // with it.
  void clicks(ImVec2 p, int count) {
    h.mouse_move(p);
    frame();
    for (int i = 0; i < count; ++i) {
      h.mouse_button(ImGuiMouseButton_Left, true);
      frame();
      release();
    }
  }
  void keys(ImGuiKey key, ImGuiKeyChord mods) {
    h.key_down(key, mods);
    frame();
    h.key_up(key, mods);
    frame();
  }
  // Emptying the clipboard first makes a Ctrl+C that copies nothing come back as "", not as the
  // text of an earlier copy.
  std::string copied() {
    ImGui::SetClipboardText("");
    keys(ImGuiKey_C, ImGuiMod_Ctrl);
    return ImGui::GetClipboardText() ? ImGui::GetClipboardText() : "";
  }
  // A plain slice of the document's text. What the view adds when copying, such as list markers
  // and blank lines between blocks, shows in `copied` alone.
  std::string selected() const { return std::string(doc().slice(app->vista_markdown.selection())); }
  float scroll() const { return scroll_window()->Scroll.y; }

  // Both lists grow by one entry per call, so `back()` is the latest and an empty list means that
  // nothing was offered or opened.
  std::vector<std::string> primary;
  std::vector<std::string> opened;
};

TEST_F(Selection, ADragFromAParagraphIntoAListCopiesMarkersAndLines) {
  show("Um par\u00E1grafo com palavras.\n\n- primeiro\n- segundo\n- terceiro\n");
  const Span terceiro = span_of("terceiro");
  // The drag ends at 0.9 of the third letter of "terceiro", past its middle, so the copy ends in
  // "ter".
  drag(at(span_of("palavras").begin, 0.1f), at(terceiro.begin + 2, 0.9f));
  const std::string expected = "palavras.\n\n- primeiro\n- segundo\n- ter";
  EXPECT_EQ(copied(), expected);
  // The mouse's selection is offered as PRIMARY as soon as the button is up.
  ASSERT_FALSE(primary.empty());
  EXPECT_EQ(primary.back(), expected);
  EXPECT_FALSE(items("md_selection").empty());
}

TEST_F(Selection, AcrossASoftWrapAndAcrossStylesTheCopyIsOneLine) {
  std::string paragraph;
  for (int i = 0; i < 40; ++i) paragraph += "palavra" + std::to_string(i) + " ";
  show(paragraph + "e **negrito** [liga\u00E7\u00E3o](https://x.pt) `c\u00F3digo` fim\n");
  const Span first = span_of("palavra0"), code = span_of("c\u00F3digo");
  // Guards the premise: without a wrap the copy would be one line whatever the view did with line
  // ends.
  ASSERT_LT(at(first.begin).y, at(code.begin).y) << "the paragraph must wrap";
  drag(at(span_of("palavra38").begin, 0.1f), at(code.begin + 3, 0.9f));  // to "cód"
  EXPECT_EQ(copied(), "palavra38 palavra39 e negrito liga\u00E7\u00E3o c\u00F3d");
}

TEST_F(Selection, AnEmojiWithASkinToneIsNeverSplit) {
  show("m\u00E3o \U0001F44D\U0001F3FD levantada\n");
  // Two code points of four bytes each, drawn as one character. Wherever in it the drag ends, the
  // copy must hold all eight bytes or none; which side a fraction falls on is left open.
  const Span emoji = span_of("\U0001F44D\U0001F3FD");
  for (const float fraction : {0.2f, 0.4f, 0.6f, 0.8f}) {
    // Long enough apart that no press reads as a double click.
    for (int i = 0; i < 30; ++i) frame();
    drag(at(span_of("m\u00E3o").begin, 0.1f), at(emoji.begin, fraction));
    const std::string text = copied();
    EXPECT_TRUE(text == "m\u00E3o " || text == "m\u00E3o \U0001F44D\U0001F3FD") << fraction << ": " << text;
  }
}

// The name serves twice: as the suffix of the test's name, so it keeps to letters, digits and
// underscores, and through `PrintTo` in failure messages, in place of the raw bytes of the struct.
struct WordCase {
  const char* name;
  std::string readme;
  std::string inside;  // the click falls on the first character of this
  std::string word;
  friend void PrintTo(const WordCase& c, std::ostream* out) { *out << c.name; }
};

class DoubleClick : public Selection, public testing::WithParamInterface<WordCase> {};

TEST_P(DoubleClick, SelectsTheWordUnderThePointer) {
  show(GetParam().readme);
  clicks(at(span_of(GetParam().inside).begin, 0.5f), 2);
  EXPECT_EQ(selected(), GetParam().word);
  EXPECT_EQ(copied(), GetParam().word);
}

// The clicks fall inside the word or on one of its style runs, and the whole word must come back.
// The Chinese sentence has no spaces to mark its words. In `std::vector` the colons end the word,
// while the underscore in `valor_inicial` joins its halves.
INSTANTIATE_TEST_SUITE_P(
    Words, DoubleClick,
    testing::Values(WordCase{"accented_latin", "A a\u00E7\u00E3o come\u00E7a j\u00E1 aqui.\n", "e\u00E7a",
                             "come\u00E7a"},
                    WordCase{"cjk", "\u6211\u559C\u6B22\u9605\u8BFB\u6280\u672F\u6587\u6863\u3002\n", "\u8BFB",
                             "\u9605\u8BFB"},
                    WordCase{"inline_code", "Usa `std::vector` aqui.\n", "ctor", "vector"},
                    // A word whose letters lie in several style runs is one word.
                    WordCase{"bold_then_plain", "Um **ne**grito aqui.\n", "grito", "negrito"},
                    WordCase{"link_then_plain", "\u00C9 [ver](https://x.pt)dade.\n", "ver", "verdade"},
                    WordCase{"italic_inside", "Uma pa*lav*ra s\u00F3.\n", "ra s", "palavra"},
                    WordCase{"code_block", "```\nint valor_inicial = 1;\n```\n", "inicial", "valor_inicial"}),
    [](const testing::TestParamInfo<WordCase>& c) { return std::string(c.param.name); });

TEST_F(Selection, ATripleClickSelectsATableCell) {
  show("| a | b |\n|---|---|\n| c\u00E9lula inteira | outra |\n");
  // The cell has two words, which tells the results apart: a double click here would give
  // "inteira" alone, and a whole row would bring "outra" along.
  clicks(at(span_of("inteira").begin), 3);
  EXPECT_EQ(copied(), "c\u00E9lula inteira");
}

// The copy holds what is highlighted: the word alone, not the item's marker.
TEST_F(Selection, ADoubleClickOnAnItemsFirstWordCopiesTheWordAlone) {
  show("- Portable and fast\n- Small\n");
  clicks(at(span_of("Portable").begin + 2), 2);
  EXPECT_EQ(selected(), "Portable");
  EXPECT_EQ(copied(), "Portable");
  ASSERT_FALSE(primary.empty());
  EXPECT_EQ(primary.back(), "Portable");
}

TEST_F(Selection, CtrlAThenCtrlCCopiesTheWholeDocumentButIsNoPrimarySelection) {
  show("# T\u00EDtulo\n\nTexto *aqui*\ne ali.\n\n1. um\n2. dois\n\n| x | y |\n|---|---|\n| 1 | 2 |\n\n```\ncode\n```\n");
  keys(ImGuiKey_A, ImGuiMod_Ctrl);
  // The line break inside the paragraph becomes a space, numbers stay before their items, cells
  // are parted by tabs and rows by line ends. Blocks have a blank line between them, and none
  // follows the last.
  EXPECT_EQ(copied(), "T\u00EDtulo\n\nTexto aqui e ali.\n\n1. um\n2. dois\n\nx\ty\n1\t2\n\ncode");
  EXPECT_TRUE(primary.empty());
}

TEST_F(Selection, ShiftClickExtendsAndAClickElsewhereClears) {
  show("primeira frase aqui.\n\nsegunda frase ali.\n");
  drag(at(span_of("primeira").begin, 0.1f), at(span_of("frase").begin, 0.1f));
  ASSERT_EQ(selected(), "primeira ");
  // Shift must be down before the click and stay down through it. The start of the first drag then
  // remains the fixed end, and only the other end moves, into the second paragraph.
  h.key_down(ImGuiKey_LeftShift, ImGuiMod_Shift);
  clicks(at(span_of("ali").begin, 0.1f), 1);
  h.key_up(ImGuiKey_LeftShift, 0);
  EXPECT_EQ(copied(), "primeira frase aqui.\n\nsegunda frase ");
  clicks(ImVec2(900.0f, 400.0f), 1);  // far right of the text, below it
  EXPECT_EQ(selected(), "");
  EXPECT_TRUE(items("md_selection").empty());
}

TEST_F(Selection, TheRightButtonsMenuCopiesAndSelectsAll) {
  show("um dois tr\u00EAs\n\nquatro\n");
  drag(at(span_of("dois").begin, 0.1f), at(span_of("tr\u00EAs").begin, 0.1f));
  press_at(at(span_of("dois").begin), ImGuiMouseButton_Right);
  release(ImGuiMouseButton_Right);
  // Emptied after the menu has opened, so "dois " can only come from choosing the item.
  ImGui::SetClipboardText("");
  click(item("menu_item", "Copiar"));
  EXPECT_EQ(std::string(ImGui::GetClipboardText()), "dois ");
  EXPECT_EQ(selected(), "dois ") << "choosing from the menu keeps the selection";

  // This press falls outside the selected "dois ", and the menu must still open there and offer to
  // select everything.
  press_at(at(span_of("quatro").begin), ImGuiMouseButton_Right);
  release(ImGuiMouseButton_Right);
  click(item("menu_item", "Selecionar tudo"));
  EXPECT_EQ(copied(), "um dois tr\u00EAs\n\nquatro");
}

TEST_F(Selection, ADragOnTheMarginScrollsAndSelectsNothing) {
  std::string text;
  for (int i = 0; i < 80; ++i) text += "Linha " + std::to_string(i) + " do texto.\n\n";
  show(text);
  // Five points in from the area's left edge, short of where the text begins. The drag goes 200
  // points up, which pulls the content up and so raises the scroll offset.
  const ImVec2 margin(scroll_window()->InnerRect.Min.x + 5.0f, 400.0f);
  drag(margin, ImVec2(margin.x, 200.0f));
  EXPECT_GT(scroll(), 0.0f);
  EXPECT_EQ(selected(), "");
}

TEST_F(Selection, ADragBelowTheAreaScrollsAndKeepsSelecting) {
  std::string text;
  for (int i = 0; i < 80; ++i) text += "Linha " + std::to_string(i) + " do texto.\n\n";
  show(text);
  press_at(at(span_of("Linha 0").begin, 0.1f));
  const float bottom = scroll_window()->InnerRect.Max.y;
  // The pointer stays at one point below the area with the button held, so the scrolling has to go
  // on frame after frame without further movement.
  for (int i = 0; i < 30; ++i) {
    h.mouse_move(ImVec2(200.0f, bottom + 10.0f));
    frame();
  }
  EXPECT_GT(scroll(), 0.0f);
  release();
  // The selection reaches past what the area showed at the start.
  EXPECT_NE(selected().find("Linha 30"), std::string::npos);
}

TEST_F(Selection, ADragThatStartsOnALinkSelectsAndAClickOpensIt) {
  show("Veja [a p\u00E1gina do projeto](https://exemplo.pt/p) agora.\n");
  const Span link = span_of("a p\u00E1gina");
  drag(at(link.begin, 0.1f), at(span_of("agora").begin, 0.1f));
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(copied(), "a p\u00E1gina do projeto ");
  // Lets time pass so that the click below is not joined to the drag's press as a double click.
  for (int i = 0; i < 30; ++i) frame();
  // Byte 3 of "a página" is where the á starts, after "a", the space and "p".
  clicks(at(link.begin + 3), 1);
  EXPECT_EQ(opened, std::vector<std::string>{"https://exemplo.pt/p"});
}

TEST_F(Selection, IsPaintedBehindTheTextInThePalettesSelectionColour) {
  show("Alfa beta gama.\n");
  drag(at(span_of("Alfa").begin, 0.1f), at(span_of("gama").begin, 0.1f));
  for (const char* theme : {"dark", "light"}) {
    const std::vector<ui::TracedItem> painted = items("md_selection");
    // The words lie on one line in one style, so a single fill covers them.
    ASSERT_EQ(painted.size(), 1u) << theme;
    EXPECT_EQ(painted[0].color, h.gui().style().visuals.selection.bg_fill) << theme;
    // Over "Alfa beta " and no further: it starts at the text's left edge
    // and ends where "gama" starts.
    EXPECT_NEAR(painted[0].min.x, at(span_of("Alfa").begin, 0.0f).x, 0.01f) << theme;
    EXPECT_NEAR(painted[0].max.x, at(span_of("gama").begin, 0.0f).x, 0.01f) << theme;
    // The selection goes before the text it lies under.
    const auto& all = h.gui().trace().items();
    // Compares the first fill with the first text in the trace's order.
    const auto selection = std::find_if(all.begin(), all.end(), [](const ui::TracedItem& i) { return i.kind == "md_selection"; });
    const auto text = std::find_if(all.begin(), all.end(), [](const ui::TracedItem& i) { return i.kind == "md_text"; });
    EXPECT_LT(selection - all.begin(), text - all.begin()) << theme;
    // Switches to the light theme for the second pass. The click is on a button outside the text,
    // so the selection stays, and the frame after it gives the next pass a trace drawn in the new
    // colours.
    if (std::string(theme) == "dark") click(item("button", "\u2600"));
    frame();
  }
  // Proves that the theme did change; otherwise the second pass would only have repeated the
  // first.
  EXPECT_NE(h.gui().style().visuals.selection.bg_fill, ui::Visuals::dark().selection.bg_fill);
}

struct LinesCase {
  const char* name;
  std::string readme;  // one paragraph that wraps onto several lines
  friend void PrintTo(const LinesCase& c, std::ostream* out) { *out << c.name; }
};

class SelectedLines : public Selection, public testing::WithParamInterface<LinesCase> {};

TEST_P(SelectedLines, FillTheirWholeLineBoxesMeetingWithNoGapAndNoOverlap) {
  show(GetParam().readme);
  keys(ImGuiKey_A, ImGuiMod_Ctrl);
  // Fills share an entry only if their tops are exactly equal. Fills of (100, 120), (100, 120) and
  // (120, 140) give two lines, 100 → 120 and 120 → 140, and the first ends where the second
  // starts. A fill with a top of its own would count as another line and fail the check for gaps.
  std::map<float, std::pair<float, float>> lines;  // top → (top, bottom) of each line's fills
  for (const ui::TracedItem& fill : items("md_selection")) {
    const auto [line, added] = lines.try_emplace(fill.min.y, fill.min.y, fill.max.y);
    EXPECT_FLOAT_EQ(line->second.second, fill.max.y) << "fills of one line end at one height";
  }
  // Must stop the test here, because the loop below takes `std::next` of the first entry, which an
  // empty map does not have.
  ASSERT_GE(lines.size(), 3u) << "the paragraph must wrap";
  for (auto line = lines.begin(); std::next(line) != lines.end(); ++line)
    EXPECT_NEAR(line->second.second, std::next(line)->first, 0.01f) << "the line at " << line->first;
  // Each fill stands behind the whole height of the text on its line.
  for (const ui::TracedItem& text : items("md_text")) {
    // Finds the last line that starts at or above the text: with tops 100, 120 and 140, a text at
    // 123 gets 140 from `upper_bound`, and one step back gives 120. With no such line the step
    // back would leave the map, hence the ASSERT before it.
    auto line = lines.upper_bound(text.min.y);
    ASSERT_NE(line, lines.begin()) << text.text;
    --line;
    EXPECT_LE(line->second.first, text.min.y) << text.text;
    EXPECT_GE(line->second.second, text.max.y) << text.text;
  }
}

// `between` follows the last word too: `words(2, "-")` gives "palavra0-palavra1-" and a line end.
std::string words(int count, const std::string& between) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "palavra" + std::to_string(i) + between;
  return out + "\n";
}

// The second and third cases mix styles or scripts within a line. Fills cut to the height of their
// own run would end at different heights there.
INSTANTIATE_TEST_SUITE_P(
    Paragraphs, SelectedLines,
    testing::Values(LinesCase{"plain", words(60, " ")},
                    LinesCase{"styles_and_sizes", words(20, " **negrito** `c\u00F3digo` [liga](https://x.pt) ")},
                    LinesCase{"with_hindi", words(30, " \u0928\u092E\u0938\u094D\u0924\u0947 ")}),
    [](const testing::TestParamInfo<LinesCase>& c) { return std::string(c.param.name); });

TEST_F(Selection, SurvivesZoomAndThemeAndAReloadOfTheSameText) {
  show("Alfa beta gama.\n\nDelta.\n");
  drag(at(span_of("beta").begin, 0.1f), at(span_of("Delta").begin, 0.1f));
  const std::string before = selected();
  // The drag ends just before "Delta", yet the break between the paragraphs is no part of the
  // slice.
  ASSERT_EQ(before, "beta gama.");
  keys(ImGuiKey_Equal, ImGuiMod_Ctrl);
  click(item("button", "\u2600"));
  EXPECT_EQ(selected(), before);
  EXPECT_FALSE(items("md_selection").empty());

  // The same text again, with more after it: the selection stays.
  dir.write("README.md", "Alfa beta gama.\n\nDelta.\n\nMais.\n");
  // The added paragraph comes after the selection, so the selected range still holds the same
  // text.
  keys(ImGuiKey_F5, 0);
  EXPECT_EQ(selected(), before);
  // Other text where it stood: it goes.
  dir.write("README.md", "Outra coisa inteiramente.\n");
  keys(ImGuiKey_F5, 0);
  EXPECT_EQ(selected(), "");
}

}  // namespace
