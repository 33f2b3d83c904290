// Reading with the keyboard: the caret F7 turns on, moved by character,
// word and line, selecting with Shift; the view following it; and the keys
// that jump between headings, lists and tables.
#include <imgui_internal.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "markdown/model/block_text.h"
#include "markdown/view/text_hit.h"
#include "support/app_fixture.h"

namespace {

using markdown::Index;

// Positions in these tests are byte offsets into the parsed document's text, so an accented letter
// such as í advances the caret by two.
class Caret : public AppFixture {
 protected:
  void show(const std::string& readme) {
    open(readme);
    frame();
    ImGui::SetClipboardText("");
  }
  // Runs one frame with the key down and one after its release, so the same key can be pressed
  // again as a new press. What the trace shows afterwards comes from the release frame.
  void keys(ImGuiKey key, ImGuiKeyChord mods = 0) {
    h.key_down(key, mods);
    frame();
    h.key_up(key, mods);
    frame();
  }
  const markdown::Document& doc() const { return app->vista_markdown.document(); }
  // Where `text` starts in the document's text (plus `plus` bytes).
  Index at(const std::string& text, std::size_t plus = 0) const {
    // Finds the first occurrence only, so the texts searched for must be unique or come first. The
    // check is not fatal because gtest's ASSERT cannot be used in a function that returns a value.
    const std::size_t found = doc().text.find(text);
    EXPECT_NE(found, std::string::npos) << text;
    return static_cast<Index>(found + plus);
  }
  Index caret() const { return app->vista_markdown.caret(); }
  std::string selected() const { return std::string(doc().slice(app->vista_markdown.selection())); }
};

TEST_F(Caret, F7PutsACaretThatMovesByCharacterWordAndLineAndShiftSelects) {
  show("# T\u00EDtulo\n\nUma frase com palavras.\n\nOutra linha aqui.\n");
  EXPECT_EQ(caret(), markdown::no_index);
  keys(ImGuiKey_F7);
  ASSERT_TRUE(app->vista_markdown.caret_on());
  EXPECT_EQ(caret(), at("T\u00EDtulo")) << "at the first text in view";
  ASSERT_EQ(items("caret").size(), 1u) << "drawn";
  EXPECT_NEAR(items("caret")[0].min.x, item("md_text", "T\u00EDtulo").min.x, 2.0f);

  // Each step starts where the previous one ended, so their order matters. In the title, T is byte
  // 0, í is bytes 1 and 2, and the next letter starts at 3, which gives the stops 1, 3 and 1
  // again, then 7 at the end. Moving right by word stops at a word's end, moving left at its
  // start.
  const struct {
    ImGuiKey key;
    ImGuiKeyChord mods;
    Index expected;
    const char* what;
  } steps[] = {
      {ImGuiKey_RightArrow, 0, at("T\u00EDtulo", 1), "a character"},
      {ImGuiKey_RightArrow, 0, at("T\u00EDtulo", 3), "an accented letter is one"},
      {ImGuiKey_LeftArrow, 0, at("T\u00EDtulo", 1), "back one"},
      {ImGuiKey_End, 0, at("T\u00EDtulo", 7), "the line's end"},
      {ImGuiKey_RightArrow, 0, at("Uma"), "into the next block"},
      {ImGuiKey_RightArrow, ImGuiMod_Ctrl, at("Uma", 3), "a word"},
      {ImGuiKey_RightArrow, ImGuiMod_Ctrl, at(" frase", 6), "the next word"},
      {ImGuiKey_LeftArrow, ImGuiMod_Ctrl, at("frase"), "back to a word's start"},
  };
  for (const auto& s : steps) {
    keys(s.key, s.mods);
    EXPECT_EQ(caret(), s.expected) << s.what;
    EXPECT_TRUE(selected().empty()) << s.what;
  }
  // The caret stands at the start of "frase", some way into its line, so it must land inside the
  // line below and not at either end of it.
  keys(ImGuiKey_DownArrow);
  EXPECT_GT(caret(), at("Outra")) << "the line below, in the next block, under the caret";
  EXPECT_LT(caret(), at("aqui."));
  keys(ImGuiKey_UpArrow);
  EXPECT_EQ(caret(), at("frase")) << "and up again, at the column it started from";

  const struct {
    ImGuiKey key;
    ImGuiKeyChord mods;
    Index expected;
    const char* what;
  } ends[] = {
      {ImGuiKey_End, ImGuiMod_Ctrl, at("aqui.", 5), "the document's end"},
      {ImGuiKey_Home, ImGuiMod_Ctrl, at("T\u00EDtulo"), "the document's start"},
      {ImGuiKey_LeftArrow, 0, at("T\u00EDtulo"), "nothing before the first"},
  };
  for (const auto& s : ends) {
    keys(s.key, s.mods);
    EXPECT_EQ(caret(), s.expected) << s.what;
    EXPECT_TRUE(selected().empty()) << s.what;
  }

  // From the document's start, Down reaches the start of "Uma" and the word move its end. The two
  // shifted word moves then take in " frase" and " com", and Shift+Left gives back the last
  // letter.
  keys(ImGuiKey_DownArrow);
  keys(ImGuiKey_RightArrow, ImGuiMod_Ctrl);
  keys(ImGuiKey_RightArrow, ImGuiMod_Ctrl | ImGuiMod_Shift);
  keys(ImGuiKey_RightArrow, ImGuiMod_Ctrl | ImGuiMod_Shift);
  EXPECT_EQ(selected(), " frase com");
  keys(ImGuiKey_LeftArrow, ImGuiMod_Shift);
  EXPECT_EQ(selected(), " frase co");
  keys(ImGuiKey_C, ImGuiMod_Ctrl);
  EXPECT_STREQ(ImGui::GetClipboardText(), " frase co");
  keys(ImGuiKey_RightArrow);
  EXPECT_TRUE(selected().empty()) << "a move without Shift lets the selection go";

  keys(ImGuiKey_F7);
  EXPECT_FALSE(app->vista_markdown.caret_on());
  EXPECT_TRUE(items("caret").empty());
}

// Counts the wrapped lines on the way down and uses that count to come back, so the test does not
// depend on where the font breaks the paragraph.
TEST_F(Caret, UpAndDownGoThroughWrappedLinesKeepingTheirColumn) {
  std::string words;
  for (int i = 0; i < 120; ++i) words += "palavra" + std::to_string(i) + " ";
  show("Curto.\n\n" + words + "\n\nFim.\n");
  keys(ImGuiKey_F7);
  keys(ImGuiKey_DownArrow);
  // After the first word: every line is wider than that.
  keys(ImGuiKey_RightArrow, ImGuiMod_Ctrl);
  // Copied by value, because later frames trace the caret anew and this first position is the
  // column every later line is compared with.
  const ui::TracedItem first = items("caret").at(0);
  float last_y = first.min.y;
  int lines = 0;
  // The limit of 50 ends the loop if the caret stops moving before it reaches the last block.
  while (caret() < at("Fim.") && lines < 50) {
    keys(ImGuiKey_DownArrow);
    ASSERT_EQ(items("caret").size(), 1u);
    const ui::TracedItem now = items("caret")[0];
    if (caret() >= at("Fim.")) break;
    EXPECT_GT(now.min.y, last_y) << "line " << lines;
    // Letters differ in width, so the nearest place between two of them may lie a little to either
    // side of the column.
    EXPECT_NEAR(now.min.x, first.min.x, 30.0f) << "keeps to its column, line " << lines;
    last_y = now.min.y;
    ++lines;
  }
  EXPECT_GE(lines, 2) << "the paragraph wraps";
  EXPECT_GE(caret(), at("Fim.")) << "past the last line, the next block";
  EXPECT_LE(caret(), at("Fim.", 4));
  // One press more than the lines counted: with 3 counted, the first Up returns from "Fim." to the
  // paragraph's last line and the other three climb to its first.
  for (int i = 0; i <= lines; ++i) keys(ImGuiKey_UpArrow);
  EXPECT_GE(caret(), at("palavra0")) << "back on the first line, in its first word";
  EXPECT_LE(caret(), at("palavra0", 8));
}

TEST_F(Caret, DownGoesThroughATablesRowsAtItsColumnAndOutOfIt) {
  show("Antes.\n\n| um | dois |\n|---|---|\n| a | b |\n| c | d |\n\nDepois.\n");
  // Where the caret is: its block's text, and how many characters in.
  const auto where = [&] {
    // The block is needed as well as the position, since the end of one cell and the start of the
    // next share the same offset. The caret is described by its block's text and the characters
    // before it.
    const markdown::BlockText text(doc(), app->vista_markdown.caret_block());
    return std::pair(std::string(text.text()), text.character_at(caret()));
  };
  keys(ImGuiKey_F7);
  keys(ImGuiKey_DownArrow);
  keys(ImGuiKey_RightArrow);
  // One character into "um" sets the column for the steps below. The cells "a" and "c" hold a
  // single letter, so the same column there is the cell's end.
  ASSERT_EQ(where(), std::pair(std::string("um"), Index{1}));
  const struct {
    ImGuiKey key;
    std::string text;
    Index at;
  } steps[] = {
      {ImGuiKey_DownArrow, "a", 1},  // a cell's end: not the start of the next cell, at the same position
      {ImGuiKey_DownArrow, "c", 1},
      {ImGuiKey_UpArrow, "a", 1},
      {ImGuiKey_DownArrow, "c", 1},
  };
  for (const auto& s : steps) {
    keys(s.key);
    EXPECT_EQ(where(), std::pair(s.text, s.at));
  }
  const float x = items("caret").at(0).min.x;
  EXPECT_NEAR(x, item("md_text", "c").max.x, 1.0f) << "drawn after the c, not before the d";
  keys(ImGuiKey_DownArrow);
  EXPECT_EQ(where().first, "Depois.") << "out of the table";
  // Coming back up must enter the last row in the first column, so the column survives leaving the
  // table.
  keys(ImGuiKey_UpArrow);
  EXPECT_EQ(where().first, "c");
}

TEST_F(Caret, TheViewFollowsTheCaretAndTheArrowsScrollOnlyWithoutIt) {
  std::string readme;
  for (int i = 0; i < 200; ++i) readme += "Par\u00E1grafo " + std::to_string(i) + ".\n\n";
  show(readme);
  ImGuiWindow* area = scroll_window();
  ASSERT_NE(area, nullptr);
  keys(ImGuiKey_F7);
  keys(ImGuiKey_DownArrow);
  // The second paragraph is already in view, so moving to it must not scroll.
  EXPECT_EQ(area->Scroll.y, 0.0f) << "the caret moved, the view did not";
  const auto caret_in_view = [&] {
    const std::vector<ui::TracedItem> drawn = items("caret");
    // The caret must be drawn exactly once and lie wholly between the top and bottom of the
    // scrolling area; one that is partly cut off does not count.
    return drawn.size() == 1 && drawn[0].min.y >= area->InnerRect.Min.y && drawn[0].max.y <= area->InnerRect.Max.y;
  };
  keys(ImGuiKey_End, ImGuiMod_Ctrl);
  // Within 50 points of the end is enough: the view has to show the caret, not reach the very last
  // scroll position.
  EXPECT_GT(area->Scroll.y, area->ScrollMax.y - 50.0f);
  EXPECT_TRUE(caret_in_view());
  keys(ImGuiKey_Home, ImGuiMod_Ctrl);
  EXPECT_LT(area->Scroll.y, 50.0f);
  EXPECT_TRUE(caret_in_view());
  // Turns the caret off while the view is near the top, so the Down that follows has room to
  // scroll.
  keys(ImGuiKey_F7);
  keys(ImGuiKey_DownArrow);
  EXPECT_GT(area->Scroll.y, 0.0f) << "without the caret the arrows scroll";
}

// Offsets follow reading order, so in this line a larger offset lies further left. Left must
// therefore raise the offset while lowering the drawn x, and two presses of Right undo the two of
// Left.
TEST_F(Caret, RightToLeftTextReadsFromTheRight) {
  show("\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645\n");
  keys(ImGuiKey_F7);
  const Index start = caret();
  EXPECT_EQ(start, at("\u0645")) << "at the start of the line, its right end";
  keys(ImGuiKey_LeftArrow);
  EXPECT_GT(caret(), start) << "Left goes on through Arabic";
  const float x = items("caret").at(0).min.x;
  keys(ImGuiKey_LeftArrow);
  EXPECT_LT(items("caret").at(0).min.x, x) << "and the caret goes left on screen";
  keys(ImGuiKey_RightArrow);
  keys(ImGuiKey_RightArrow);
  EXPECT_EQ(caret(), start);
}

TEST_F(Caret, HLAndTJumpToHeadingsListsAndTablesAndTabGoesOnFromThere) {
  std::string filler;
  for (int i = 0; i < 60; ++i) filler += "Texto " + std::to_string(i) + ".\n\n";
  // The filler puts the second heading and the table far below the first view, so reaching them
  // has to scroll. A link before the filler and one after the list let the Tab step show where it
  // started from.
  show("# Um\n\n[a](https://a.example)\n\n" + filler + "## Dois\n\n- item\n\n[b](https://b.example)\n\n" + filler +
       "| h |\n|---|\n| c |\n\n## Tr\u00EAs\n");
  h.gui().set_link_opener([](std::string_view) {});
  ImGuiWindow* area = scroll_window();
  // Asked anew at each call, because every jump changes the block being read.
  const auto reading = [&] { return app->vista_markdown.reading_block(); };
  const auto kind = [&] { return doc().blocks[reading()].kind; };
  keys(ImGuiKey_H);
  // Must be fatal: the block number is used as an index on the next line.
  ASSERT_NE(reading(), markdown::no_index);
  EXPECT_EQ(kind(), markdown::BlockKind::heading);
  EXPECT_EQ(doc().blocks[reading()].level, 2) << "the next heading after the top of the view";
  EXPECT_GT(area->Scroll.y, 0.0f);
  keys(ImGuiKey_L);
  EXPECT_EQ(kind(), markdown::BlockKind::list);
  keys(ImGuiKey_Tab);
  const markdown::Stop& stop = app->vista_markdown.key_focus().stop;
  // The reference number is an index into the links only when the stop is a link, so the kind is
  // checked first.
  ASSERT_EQ(stop.kind, markdown::Stop::link);
  EXPECT_EQ(doc().slice(doc().links[stop.ref].destination), "https://b.example") << "Tab goes on from the list";
  keys(ImGuiKey_T);
  EXPECT_EQ(kind(), markdown::BlockKind::table);
  keys(ImGuiKey_H);
  // The heading is recognised by the text of its first run, as both later headings have the same
  // level.
  EXPECT_EQ(doc().slice(doc().runs[doc().blocks[reading()].runs_begin].text), "Tr\u00EAs");
  keys(ImGuiKey_H);
  EXPECT_EQ(doc().slice(doc().runs[doc().blocks[reading()].runs_begin].text), "Tr\u00EAs") << "none after the last";
  keys(ImGuiKey_H, ImGuiMod_Shift);
  // Two jumps back from "Três": the first reaches "Dois", the second "Um".
  keys(ImGuiKey_H, ImGuiMod_Shift);
  EXPECT_EQ(doc().slice(doc().runs[doc().blocks[reading()].runs_begin].text), "Um");
  keys(ImGuiKey_LeftArrow, ImGuiMod_Alt);
  EXPECT_EQ(doc().slice(doc().runs[doc().blocks[reading()].runs_begin].text), "Um")
      << "back goes where the view was; the reader stays at the heading";

  keys(ImGuiKey_F7);
  // Puts the caret back at the start, so the heading after it is "Dois" wherever the earlier jumps
  // left the view.
  keys(ImGuiKey_Home, ImGuiMod_Ctrl);
  keys(ImGuiKey_H);
  EXPECT_EQ(caret(), at("Dois")) << "with the caret on, the caret goes to the heading";
}

TEST_F(Caret, AReloadKeepsTheCaretWhereItWas) {
  show("# A\n\nUm dois tr\u00EAs.\n");
  keys(ImGuiKey_F7);
  keys(ImGuiKey_DownArrow);
  keys(ImGuiKey_RightArrow, ImGuiMod_Ctrl);
  const Index before = caret();
  ASSERT_EQ(before, at("Um", 2));
  // The file is unchanged, so the offset noted before still names the same place in the text read
  // again.
  app->recarregar();
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_TRUE(app->vista_markdown.caret_on());
  EXPECT_EQ(caret(), before);
  keys(ImGuiKey_RightArrow, ImGuiMod_Ctrl);
  // The word move starts at the end of "Um" and stops after the four letters of "dois", which
  // shows that the kept caret still moves through the reloaded document.
  EXPECT_EQ(caret(), at("dois", 4));
}

}  // namespace
