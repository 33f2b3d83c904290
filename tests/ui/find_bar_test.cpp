// The find bar, run headless: Ctrl+F opens it, typing finds and counts,
// Enter and F3 step through the matches and bring each into view, Esc
// closes it and clears the highlights, a reload finds again, and the
// reading keys leave the document alone while the field has the keyboard.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <string>
#include <vector>

#include "app/barra_procura.h"
#include "support/app_fixture.h"

namespace {

// "gato" five times, far apart, in five kinds of text: a heading, bold, a
// link, inline code and a code block.
std::string five_cats() {
  std::string text = "# O Gato\n\n";
  for (int section = 1; section <= 4; ++section) {
    for (int i = 1; i <= 30; ++i) text += "Linha " + std::to_string(section) + "." + std::to_string(i) + " sem nada.\n\n";
    switch (section) {
      case 1: text += "Um **GATO** preto.\n\n"; break;
      case 2: text += "Veja [o gato](https://example.com/).\n\n"; break;
      case 3: text += "Corra `gato --help`.\n\n"; break;
      case 4: text += "```\ngato = 1\n```\n\n"; break;
    }
  }
  return text;
}

class FindBar : public AppFixture {
 protected:
  void open_cats() {
    open(five_cats());
    window = scroll_window();
    ASSERT_NE(window, nullptr);
  }
  // The modifiers go up with the key: Dear ImGui types nothing while Ctrl
  // is held.
  void press(ImGuiKey key, ImGuiKeyChord mods = 0) {
    h.key_down(key, mods);
    frame();
    h.key_up(key);
    frame();
  }
  void type(const char* text) {
    h.type(text);
    frame();
    frame();
  }
  std::string count() const {
    const std::vector<ui::TracedItem> labels = items("label");
    for (const ui::TracedItem& l : labels)
      if (l.text.find(" de ") != std::string::npos || l.text == "Sem resultados") return l.text;
    return "";
  }
  bool bar_open() const { return find("floating_box", "barra_procura") != nullptr; }
  float scroll() const { return window->Scroll.y; }
  // The current match on screen, inside the scroll area.
  const ui::TracedItem* current() const {
    const std::vector<ui::TracedItem> found = items("md_find_current");
    return found.empty() ? nullptr : find("md_find_current", found.front().text);
  }
  bool in_view(const ui::TracedItem& it) const {
    return it.min.y >= window->InnerRect.Min.y && it.max.y <= window->InnerRect.Max.y;
  }

  ImGuiWindow* window = nullptr;
};

TEST_F(FindBar, CtrlFOpensAFieldOverTheTopRightThatLeavesTheScrollBarFree) {
  open_cats();
  EXPECT_FALSE(bar_open());
  press(ImGuiKey_F, ImGuiMod_Ctrl);
  ASSERT_TRUE(bar_open());
  const ui::TracedItem& box = item("floating_box", "barra_procura");
  const ui::TracedItem& field = item("field", "Procurar");
  EXPECT_GE(field.min.x, box.min.x);
  EXPECT_LE(field.max.x, box.max.x);
  EXPECT_LT(box.min.y, window->InnerRect.Min.y + 20.0f) << "at the top of the document area";
  EXPECT_GT(box.max.x, window->InnerRect.GetCenter().x) << "on the right";
  // The scroll area's inner rectangle ends where its scroll bar begins.
  ASSERT_GT(window->ScrollMax.y, 0.0f) << "no scroll bar to keep free";
  EXPECT_LE(box.max.x, window->InnerRect.Max.x) << "over the scroll bar";
  EXPECT_EQ(count(), "") << "an empty query counts nothing";
}

TEST_F(FindBar, TypingCountsAndHighlightsEveryMatchAndEnterGoesToTheNextFurtherDown) {
  open_cats();
  press(ImGuiKey_F, ImGuiMod_Ctrl);
  type("gato");
  EXPECT_EQ(count(), "1 de 5");
  const ui::TracedItem* first = current();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->text, "Gato") << "the heading's, at the top of the view";
  EXPECT_EQ(scroll(), 0.0f) << "a match already in view does not move it";

  // Each Enter: the next match, further down, brought into view.
  float last_scroll = scroll();
  const std::vector<std::string> next = {"GATO", "gato", "gato", "gato"};
  for (std::size_t i = 0; i < next.size(); ++i) {
    SCOPED_TRACE(i);
    press(ImGuiKey_Enter);
    EXPECT_EQ(count(), std::to_string(i + 2) + " de 5");
    EXPECT_GT(scroll(), last_scroll);
    last_scroll = scroll();
    const ui::TracedItem* at = current();
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->text, next[i]);
    EXPECT_TRUE(in_view(*at));
  }
  // Past the last: round to the first, back at the top.
  press(ImGuiKey_Enter);
  EXPECT_EQ(count(), "1 de 5");
  EXPECT_EQ(scroll(), 0.0f);
}

TEST_F(FindBar, ShiftEnterAndShiftF3GoBackRoundTheEndAndF3GoesOn) {
  open_cats();
  press(ImGuiKey_F, ImGuiMod_Ctrl);
  type("gato");
  struct Step {
    const char* what;
    ImGuiKey key;
    ImGuiKeyChord mods;
    const char* count;
  };
  const Step steps[] = {
      {"shift+enter from the first: the last", ImGuiKey_Enter, ImGuiMod_Shift, "5 de 5"},
      {"shift+F3: the one before", ImGuiKey_F3, ImGuiMod_Shift, "4 de 5"},
      {"F3: on again", ImGuiKey_F3, 0, "5 de 5"},
      {"F3 past the last: the first", ImGuiKey_F3, 0, "1 de 5"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    press(s.key, s.mods);
    EXPECT_EQ(count(), s.count);
  }
}

// Enter steps once for each key-down the system sends: two in one slow
// frame step twice, and a key held down for many frames, with no repeat
// from the system, steps once.
TEST_F(FindBar, EachEnterTheSystemSendsStepsOnce) {
  open_cats();
  press(ImGuiKey_F, ImGuiMod_Ctrl);
  type("gato");
  h.key_down(ImGuiKey_Enter);
  h.key_up(ImGuiKey_Enter);
  h.key_down(ImGuiKey_Enter);
  frame();
  h.key_up(ImGuiKey_Enter);
  frame();
  EXPECT_EQ(count(), "3 de 5");
  h.key_down(ImGuiKey_Enter);
  for (int i = 0; i < 60; ++i) {
    frame();
    ASSERT_EQ(count(), "4 de 5") << "frame " << i << " of the hold";
  }
}

TEST_F(FindBar, EscClosesTheBarClearsTheHighlightsAndLeavesTheViewWhereItIs) {
  open_cats();
  press(ImGuiKey_F, ImGuiMod_Ctrl);
  type("gato");
  press(ImGuiKey_Enter);
  press(ImGuiKey_Enter);
  const float there = scroll();
  ASSERT_GT(there, 0.0f);
  ASSERT_FALSE(items("md_find_match").empty() && items("md_find_current").empty());
  press(ImGuiKey_Escape);
  EXPECT_FALSE(bar_open());
  EXPECT_TRUE(items("md_find_match").empty());
  EXPECT_TRUE(items("md_find_current").empty());
  EXPECT_EQ(scroll(), there);
  // Opened again, the query is still there, its text selected: typing
  // replaces it.
  press(ImGuiKey_F, ImGuiMod_Ctrl);
  EXPECT_NE(find("field", "gato"), nullptr);
  type("linha 3.1 ");
  EXPECT_EQ(count(), "1 de 1");
}

TEST_F(FindBar, NothingFoundSaysSoAndAaRespectsCase) {
  open_cats();
  press(ImGuiKey_F, ImGuiMod_Ctrl);
  // No letter of it is in the text, so the view stays at the top.
  type("xyz");
  EXPECT_EQ(count(), "Sem resultados");
  for (int i = 0; i < 3; ++i) press(ImGuiKey_Backspace);
  type("GATO");
  EXPECT_EQ(count(), "1 de 5");
  click(item("button", "Aa"));
  EXPECT_EQ(count(), "1 de 1");
  // Back to ignoring case: the first match from the top of the view, which
  // now shows the bold GATO.
  click(item("button", "Aa"));
  EXPECT_EQ(count(), "2 de 5");
}

TEST_F(FindBar, ReadingKeysTypeIntoTheFieldAndLeaveTheDocumentAlone) {
  open_cats();
  press(ImGuiKey_F, ImGuiMod_Ctrl);
  type("gato");
  const float before = scroll();
  for (const ImGuiKey key : {ImGuiKey_Space, ImGuiKey_DownArrow, ImGuiKey_PageDown, ImGuiKey_End,
                             ImGuiKey_Backspace}) {
    press(key);
    EXPECT_EQ(scroll(), before) << ImGui::GetKeyName(key);
  }
}

TEST_F(FindBar, AReloadKeepsTheQueryAndCountsAgain) {
  open_cats();
  press(ImGuiKey_F, ImGuiMod_Ctrl);
  type("gato");
  ASSERT_EQ(count(), "1 de 5");
  TempDir::write_to(readme_path, "gato\n\ngato gato\n");
  press(ImGuiKey_F5);
  EXPECT_NE(find("field", "gato"), nullptr);
  EXPECT_EQ(count(), "1 de 3");
  EXPECT_EQ(items("md_find_match").size() + items("md_find_current").size(), 3u);
}

TEST_F(FindBar, CtrlFWithTextSelectedLooksForItsFirstLine) {
  open_cats();
  press(ImGuiKey_A, ImGuiMod_Ctrl);  // the heading "O Gato" first, then the rest
  press(ImGuiKey_F, ImGuiMod_Ctrl);
  frame();
  EXPECT_NE(find("field", "O Gato"), nullptr);
  EXPECT_EQ(count(), "1 de 2") << "the heading and the link's \"o gato\"";
}

struct CountCase {
  const char* query;
  markdown::FindStatus status;
  const char* shown;
};

TEST(FindCount, SaysWhereFindIsAndHowManyItFound) {
  const CountCase cases[] = {
      {"", {0, 0, false}, ""},
      {"x", {0, 0, false}, "Sem resultados"},
      {"x", {0, 0, true}, "\u2026"},
      {"x", {17, 3, false}, "3 de 17"},
      {"x", {17, 3, true}, "3 de 17\u2026"},
      {"x", {17, 0, true}, "\u2026 de 17\u2026"},
  };
  for (const CountCase& c : cases) EXPECT_EQ(contagem_de_procura(c.query, c.status), c.shown);
}

}  // namespace
