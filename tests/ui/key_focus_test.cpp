// Reaching every link, jump and button with the keyboard: Tab's order and
// its way round, the focus brought into view and ringed, Enter and Space
// pressing what it is on, and what lets the focus go or keeps it.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/app_fixture.h"

namespace {

using markdown::Stop;

// Two links (the first in two styles, one stop), a footnote reference, a
// code block, and the note with its way back.
const std::string readme =
    "# Title\n\n"
    "See [**the** first](https://one.example) and a note[^n].\n\n"
    "```\ncode line\n```\n\n"
    "Then [the second](https://two.example).\n\n"
    "[^n]: The note.\n";

// Each test drives the app with key presses and reads the result back from two places: the app's
// own state, which says what has the focus, and the traced "focus_ring" items, which say what the
// last frame drew.
class KeyFocus : public AppFixture {
 protected:
  // Following a link only records its destination in `opened`, so a test can check what was
  // followed. An ASSERT that fails in this helper or in tab_to ends the helper alone; the calling
  // test runs on.
  void open_with_opener(const std::string& text) {
    open(text);
    h.gui().set_link_opener([this](std::string_view d) { opened.emplace_back(d); });
    area = scroll_window();
    ASSERT_NE(area, nullptr);
  }
  // What has the focus, as the test names it.
  std::string focused() const {
    // The bar is asked before the document, so a stop the view may still hold is not reported
    // while a bar button has the focus.
    if (app->foco_na_barra == FocoNaBarra::recarregar) return "reload";
    if (app->foco_na_barra == FocoNaBarra::tema) return "theme";
    const Stop& s = app->vista_markdown.key_focus().stop;
    switch (s.kind) {
      case Stop::link:
        // The destination is copied into a string, so it can still be compared after a reload has
        // replaced the document it was sliced from.
        return std::string(app->vista_markdown.document().slice(app->vista_markdown.document().links[s.ref].destination));
      case Stop::jump:
        return s.way_back ? "way back" : "reference";
      case Stop::copy_button:
        return "copy";
      case Stop::none:
        break;
    }
    // An empty name means that nothing has the focus.
    return "";
  }
  void tab_to(const std::string& target) {
    // No key is pressed when the target already has the focus. Ten presses are enough for a full
    // round of the seven stops in `readme`: from "copy" to "reference", for instance, takes six,
    // by way of the bar and the first link.
    for (int i = 0; i < 10 && focused() != target; ++i) press(ImGuiKey_Tab);
    ASSERT_EQ(focused(), target);
  }
  // The focus rings the last frame drew.
  std::vector<ui::TracedItem> rings() const { return items("focus_ring"); }

  ImGuiWindow* area = nullptr;
  std::vector<std::string> opened;
};

TEST_F(KeyFocus, TabWalksTheStopsInDocumentOrderThenTheBarAndRoundAgain) {
  open_with_opener(readme);
  // The first link appears once although it is drawn in two styles, so a stop for each piece would
  // break this order.
  const std::vector<std::string> order = {"https://one.example", "reference", "copy", "https://two.example",
                                          "way back", "reload", "theme"};
  // The second round checks the way from "theme" back to the first link.
  for (int round = 0; round < 2; ++round)
    for (const std::string& expected : order) {
      press(ImGuiKey_Tab);
      ASSERT_EQ(focused(), expected) << "round " << round;
      ASSERT_FALSE(rings().empty()) << expected << " has no ring";
    }
  // The rounds end on "theme". Without letting the focus go, the first Shift+Tab would step back
  // from there to "reload" instead of entering at the last stop.
  press(ImGuiKey_Escape);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    press(ImGuiKey_Tab, ImGuiMod_Shift);
    ASSERT_EQ(focused(), *it) << "Shift+Tab walks back, from the last stop of all";
  }
  // The loop ended on the first link, so one more step back has to wrap to the bar's last button.
  press(ImGuiKey_Tab, ImGuiMod_Shift);
  EXPECT_EQ(focused(), "theme") << "and round again";
}

TEST_F(KeyFocus, TheRingGoesRoundEveryPieceOfTheFocusedItemInThePalettesColour) {
  open_with_opener(readme);
  struct Case {
    const char* stop;
    const char* kind;  // what the ring goes round
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"https://one.example", "md_text", {"the", " first"}},
      {"copy", "md_copy_button", {"\U0001F5D0"}},
      {"reload", "button", {"\u21BB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stop);
    tab_to(c.stop);
    const auto ring = rings();
    ASSERT_EQ(ring.size(), 1u) << "one ring round the pieces of a line";
    for (const std::string& text : c.texts) {
      const ui::TracedItem& piece = item(c.kind, text);
      // The comparisons are strict: the ring has to lie outside the piece on all four sides, not
      // on its edge.
      EXPECT_TRUE(ring[0].min.x < piece.min.x && ring[0].min.y < piece.min.y && ring[0].max.x > piece.max.x &&
                  ring[0].max.y > piece.max.y)
          << text;
    }
    EXPECT_EQ(ring[0].color, h.gui().style().visuals.focus_stroke.color);
  }
  // The view tells where its focused item is, for screen readers.
  tab_to("https://two.example");
  const markdown::KeyFocus& shown = app->vista_markdown.key_focus();
  const ui::TracedItem& link = item("md_text", "the second");
  EXPECT_TRUE(shown.min.x <= link.min.x && shown.min.y <= link.min.y && shown.max.x >= link.max.x &&
              shown.max.y >= link.max.y);
  EXPECT_EQ(rings().size(), 1u);

  // Wrapped onto a second line, a link has a ring on each.
  dir.write("README.md", "[a link whose words run on past a narrow line](https://long.example)\n");
  // The window is narrowed so that the link no longer fits on one line.
  h.resize(ImVec2(300.0f, 680.0f));
  press(ImGuiKey_F5);
  tab_to("https://long.example");
  const auto wrapped = rings();
  ASSERT_EQ(wrapped.size(), 2u);
  // The rings reach beyond the text they surround, so those of neighbouring lines may overlap a
  // little; up to 4 units are allowed.
  EXPECT_GT(wrapped[1].min.y, wrapped[0].max.y - 4.0f);
}

TEST_F(KeyFocus, TheFocusedItemIsScrolledIntoViewOnlyWhenNotWhollyInView) {
  std::string text = "[top](https://top.example)\n\n";
  for (int i = 0; i < 150; ++i) text += "Paragraph " + std::to_string(i) + " of filler text.\n\n";
  open_with_opener(text + "[bottom](https://bottom.example)\n");
  const auto in_view = [&](const ui::TracedItem& it) {
    return it.min.y >= area->InnerRect.Min.y && it.max.y <= area->InnerRect.Max.y;
  };
  press(ImGuiKey_Tab);
  ASSERT_EQ(focused(), "https://top.example");
  EXPECT_EQ(area->Scroll.y, 0.0f) << "already in view: nothing moves";
  press(ImGuiKey_Tab);
  ASSERT_EQ(focused(), "https://bottom.example");
  EXPECT_GT(area->Scroll.y, 1000.0f);
  ASSERT_EQ(rings().size(), 1u);
  EXPECT_TRUE(in_view(rings()[0]));
  press(ImGuiKey_Tab, ImGuiMod_Shift);
  ASSERT_EQ(focused(), "https://top.example");
  // The offset need not return to exactly 0, since the link only has to be wholly in view.
  EXPECT_LT(area->Scroll.y, 20.0f);
  EXPECT_TRUE(in_view(rings().at(0)));
}

TEST_F(KeyFocus, AStopFarDownIsReachedWithoutLayingOutTheDocumentBetween) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "Paragraph " + std::to_string(i) + " of filler text.\n\n";
  open_with_opener(text + "[far](https://far.example)\n");
  // Every unit back to its estimate, laid out again a frame at a time.
  app->vista_markdown.set_layout_pacing({.whole_max_bytes = 0, .slice_budget = std::chrono::microseconds(0)});
  h.resize(ImVec2(900.0f, 680.0f));
  frame();
  // If the layout had already settled, the count below would stay low whatever Tab did, and the
  // test would prove nothing.
  ASSERT_FALSE(app->vista_markdown.layout_settled());
  // Counted after the resize and its frame, so the difference covers only what the key press and
  // its frames lay out.
  const std::size_t laid = app->vista_markdown.units_laid_out();
  press(ImGuiKey_Tab);
  ASSERT_EQ(focused(), "https://far.example");
  // The 3000 paragraphs and the link's own make 3001 units; laying out everything down to the link
  // would go far past the limit.
  EXPECT_LT(app->vista_markdown.units_laid_out() - laid, 300u) << "of 3001";
  ASSERT_EQ(rings().size(), 1u);
  EXPECT_GE(rings()[0].min.y, area->InnerRect.Min.y);
  EXPECT_LE(rings()[0].max.y, area->InnerRect.Max.y);
}

TEST_F(KeyFocus, EnterAndSpaceDoWhatAClickDoes) {
  open_with_opener(readme);
  tab_to("https://one.example");
  press(ImGuiKey_Space);
  EXPECT_TRUE(opened.empty()) << "Space does not follow a link";
  press(ImGuiKey_Enter);
  EXPECT_EQ(opened, std::vector<std::string>{"https://one.example"});

  tab_to("copy");
  ImGui::SetClipboardText("");
  // Read after tab_to, because moving the focus may itself scroll the area.
  const float scroll = area->Scroll.y;
  press(ImGuiKey_Space);
  EXPECT_STREQ(ImGui::GetClipboardText(), "code line");
  EXPECT_EQ(area->Scroll.y, scroll) << "Space pressed the button instead of paging";
  EXPECT_NE(find("md_copy_button", "\u2714"), nullptr) << "it says it copied while it keeps the focus";

  tab_to("reference");
  press(ImGuiKey_Enter);
  EXPECT_NE(find("md_text", "The note."), nullptr);
  EXPECT_EQ(focused(), "") << "the reference is left behind";
  press(ImGuiKey_Tab);
  EXPECT_EQ(focused(), "way back") << "Tab goes on from where the jump landed";

  // The file has to differ from the text shown, or a reload could not be told from a button that
  // did nothing.
  dir.write("README.md", readme + "\nMore.\n");
  tab_to("reload");
  press(ImGuiKey_Enter);
  EXPECT_NE(app->conteudo.find("More."), std::string::npos);
  EXPECT_EQ(focused(), "reload");

  tab_to("theme");
  ASSERT_TRUE(app->tema_escuro);
  press(ImGuiKey_Space);
  EXPECT_FALSE(app->tema_escuro);
  // No Tab comes between the two keys, so this also shows that the button kept the focus after
  // Space.
  press(ImGuiKey_Enter);
  EXPECT_TRUE(app->tema_escuro);
}

TEST_F(KeyFocus, EscAndClicksLetTheFocusGoButEscClosesTheFindBarFirst) {
  open_with_opener(readme);
  tab_to("https://one.example");
  press(ImGuiKey_Escape);
  EXPECT_EQ(focused(), "");
  EXPECT_TRUE(rings().empty());

  tab_to("theme");
  // The heading is not a stop, so the click lets the bar's focus go without giving it to anything
  // else.
  click(item("md_text", "Title"));
  EXPECT_EQ(focused(), "");

  tab_to("https://one.example");
  press(ImGuiKey_F, ImGuiMod_Ctrl);
  ASSERT_TRUE(app->procura.aberta);
  press(ImGuiKey_Tab);
  EXPECT_EQ(focused(), "https://one.example") << "Tab stays in the find field while it has the keyboard";
  press(ImGuiKey_Escape);
  EXPECT_FALSE(app->procura.aberta);
  EXPECT_EQ(focused(), "https://one.example");
  press(ImGuiKey_Escape);
  EXPECT_EQ(focused(), "");
}

TEST_F(KeyFocus, AReloadKeepsTheFocusOnTheSameItemWhileItIsThere) {
  open_with_opener(readme);
  tab_to("https://two.example");
  // The destination now occurs twice, once in the new first paragraph and once at its old place
  // after the code block.
  dir.write("README.md", "[new](https://new.example) [two](https://two.example)\n\n" + readme);
  press(ImGuiKey_F5);
  ASSERT_EQ(focused(), "https://two.example");
  // The code line stands between the two links, so a ring above it can only be round the new one.
  EXPECT_LT(rings().at(0).min.y, item("md_text", "code line").min.y) << "the first of its destination, as before";
  dir.write("README.md", "No links now.\n");
  press(ImGuiKey_F5);
  EXPECT_EQ(focused(), "");
  EXPECT_TRUE(rings().empty());
}

}  // namespace
