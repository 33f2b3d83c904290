// Moving through a long document without the mouse wheel: scroll keys,
// links to anchors and footnotes, the way back, and zoom.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <string>
#include <vector>

#include "support/app_fixture.h"

namespace {

std::string headings(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "## Section " + std::to_string(i) + "\n\nSome text of section " + std::to_string(i) + ".\n\n";
  return text;
}

class Navigation : public AppFixture {
 protected:
  void open_long(const std::string& head = "", const std::string& tail = "") {
    open(head + headings(120) + tail);
    window = scroll_window();
    ASSERT_NE(window, nullptr);
    h.gui().set_link_opener([this](std::string_view d) { opened.emplace_back(d); });
  }
  float scroll() const { return window->Scroll.y; }
  float area_height() const { return window->InnerRect.GetHeight(); }
  void press(ImGuiKey key, ImGuiKeyChord mods = 0) {
    h.key_down(key, mods);
    frame();
    h.key_up(key, mods);
    frame();
  }
  // Where a heading's text stands below the top of the area.
  float below_top(const std::string& heading) const { return item("md_text", heading).min.y - window->InnerRect.Min.y; }

  ImGuiWindow* window = nullptr;
  std::vector<std::string> opened;
};

// Body text is 15 pt in lines 1.3 times as high.
constexpr float kLine = 15.0f * 1.3f;

TEST_F(Navigation, KeysScrollByLinesPagesAndToEitherEnd) {
  open_long();
  struct Step {
    const char* what;
    ImGuiKey key;
    ImGuiKeyChord mods;
    float by;  // NaN: to an end, checked below
  };
  const float page = area_height() - kLine;
  const Step steps[] = {
      {"down arrow: three lines", ImGuiKey_DownArrow, 0, 3 * kLine},
      {"page down: a page less a line", ImGuiKey_PageDown, 0, page},
      {"space: the same", ImGuiKey_Space, 0, page},
      {"shift+space: back a page", ImGuiKey_Space, ImGuiMod_Shift, -page},
      {"page up: back a page", ImGuiKey_PageUp, 0, -page},
      {"up arrow: three lines back", ImGuiKey_UpArrow, 0, -3 * kLine},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const float before = scroll();
    press(s.key, s.mods);
    EXPECT_NEAR(scroll() - before, s.by, 0.5f);
  }
  press(ImGuiKey_End);
  EXPECT_GT(scroll(), 1000.0f);
  EXPECT_FLOAT_EQ(scroll(), window->ScrollMax.y);
  EXPECT_NE(find("md_text", "Some text of section 120."), nullptr);
  press(ImGuiKey_Home);
  EXPECT_EQ(scroll(), 0.0f);
  press(ImGuiKey_End, ImGuiMod_Ctrl);
  EXPECT_FLOAT_EQ(scroll(), window->ScrollMax.y);
  press(ImGuiKey_Home, ImGuiMod_Ctrl);
  EXPECT_EQ(scroll(), 0.0f);
  // Above the top there is nowhere to go.
  press(ImGuiKey_UpArrow);
  EXPECT_EQ(scroll(), 0.0f);
}

TEST_F(Navigation, EachAutoRepeatScrollsAgain) {
  open_long();
  h.key_down(ImGuiKey_DownArrow);
  frame();
  for (int repeat = 0; repeat < 4; ++repeat) {
    h.key_down(ImGuiKey_DownArrow);  // what the system sends while the key is held
    frame();
  }
  h.key_up(ImGuiKey_DownArrow);
  frame();
  // The area scrolls by whole points: each step may round by half of one.
  EXPECT_NEAR(scroll(), 5 * 3 * kLine, 5 * 0.5f);
  // Repeats that one slow frame gathers count as many.
  for (int repeat = 0; repeat < 3; ++repeat) h.key_down(ImGuiKey_DownArrow);
  frame();
  h.key_up(ImGuiKey_DownArrow);
  frame();
  EXPECT_NEAR(scroll(), 8 * 3 * kLine, 6 * 0.5f);
}

// Code is selected as part of the document: a click in it takes no keys
// away from the view.
TEST_F(Navigation, AClickInACodeBlockLeavesTheKeysToTheView) {
  open_long("```\nlinha um\nlinha dois\n```\n\n");
  click(items("md_text").at(0));
  press(ImGuiKey_PageDown);
  EXPECT_GT(scroll(), 0.0f);
  // F5 still reloads.
  dir.write("README.md", "novo");
  press(ImGuiKey_F5);
  EXPECT_NE(find("md_text", "novo"), nullptr);
}

TEST_F(Navigation, ALinkToAHeadingBringsItToTheTopAndBackReturns) {
  open_long("Intro.\n\nIntro.\n\nIntro.\n\n[Go to 80](#section-80) and [nowhere](#missing)\n\n");
  ASSERT_EQ(find("md_text", "Section 80"), nullptr);  // far below
  press(ImGuiKey_DownArrow);
  const float start = scroll();
  ASSERT_GT(start, 0.0f);
  click(item("md_text", "Go to 80"));
  ASSERT_NE(find("md_text", "Section 80"), nullptr);
  // The heading's block is at the top; its text a little below, after the
  // space above headings.
  EXPECT_GE(below_top("Section 80"), 0.0f);
  EXPECT_LT(below_top("Section 80"), 20.0f);
  EXPECT_TRUE(opened.empty());
  const float there = scroll();

  press(ImGuiKey_LeftArrow, ImGuiMod_Alt);
  EXPECT_EQ(scroll(), start);
  press(ImGuiKey_RightArrow, ImGuiMod_Alt);
  EXPECT_EQ(scroll(), there);
  press(ImGuiKey_Backspace);
  EXPECT_EQ(scroll(), start);
  // The mouse's forward and back buttons.
  h.mouse_button(4, true);
  frame();
  h.mouse_button(4, false);
  frame();
  EXPECT_EQ(scroll(), there);
  h.mouse_button(3, true);
  frame();
  h.mouse_button(3, false);
  frame();
  EXPECT_EQ(scroll(), start);
  // Nothing further back.
  press(ImGuiKey_Backspace);
  EXPECT_EQ(scroll(), start);

  click(item("md_text", "nowhere"));
  EXPECT_EQ(scroll(), start);
  EXPECT_TRUE(opened.empty());
}

TEST_F(Navigation, OtherLinksStillGoToTheBrowser) {
  open_long("[site](https://example.com/#section-80)\n\n");
  click(item("md_text", "site"));
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/#section-80"});
  EXPECT_EQ(scroll(), 0.0f);
}

TEST_F(Navigation, AnchorsInRawHtmlAndPercentEscapesLead) {
  open_long("[to the anchor](#Caf%C3%A9-Here)\n\n", "<a name=\"café-here\"></a>\n\nThe end.\n");
  click(item("md_text", "to the anchor"));
  EXPECT_FLOAT_EQ(scroll(), window->ScrollMax.y);  // as near the end as it goes
  EXPECT_NE(find("md_text", "The end."), nullptr);
  EXPECT_TRUE(opened.empty());
}

TEST_F(Navigation, AFootnoteReferenceLeadsToItsNoteAndTheNoteBack) {
  open_long("Claim[^a] and again[^a].\n\n", "[^a]: The evidence.\n");
  press(ImGuiKey_PageDown);
  // The reference's label, then the way back from the note.
  const std::vector<ui::TracedItem> refs = items("md_jump");
  ASSERT_EQ(refs.size(), 0u);  // the claim is off screen now
  press(ImGuiKey_Home);
  ASSERT_EQ(items("md_jump").size(), 2u);
  click(items("md_jump").at(1));
  ASSERT_NE(find("md_text", "The evidence."), nullptr);
  const std::vector<ui::TracedItem> back = items("md_jump");
  ASSERT_EQ(back.size(), 2u) << "one way back per reference";
  EXPECT_EQ(back[0].text, "\u21A9");
  click(back[1]);
  EXPECT_EQ(scroll(), 18.0f);  // the paragraph that holds the references, at the top
  EXPECT_NE(find("md_text", "Claim"), nullptr);
  press(ImGuiKey_Backspace);
  EXPECT_NE(find("md_text", "The evidence."), nullptr);
}

TEST_F(Navigation, ReloadKeepsTheHistoryAndANewTextDropsWhatIsPastItsEnd) {
  open_long("[last](#section-120)\n\n");
  click(item("md_text", "last"));
  press(ImGuiKey_Home);
  click(item("md_text", "last"));
  press(ImGuiKey_F5);
  press(ImGuiKey_Backspace);
  EXPECT_EQ(scroll(), 0.0f) << "the reload kept the way back";

  click(item("md_text", "last"));
  ASSERT_GT(scroll(), 1000.0f);
  press(ImGuiKey_LeftArrow, ImGuiMod_Alt);
  EXPECT_EQ(scroll(), 0.0f);
  // A shorter text: the place at the old end is gone.
  dir.write("README.md", "[last](#section-3)\n\n" + headings(50));
  press(ImGuiKey_F5);
  press(ImGuiKey_RightArrow, ImGuiMod_Alt);
  EXPECT_EQ(scroll(), 0.0f);
}

// A text that outgrows the area, or fits it again, comes with its scroll
// bar, or without, in the very frame that first shows it: the frame after
// draws it in the same places.
TEST_F(Navigation, ATextArrivesWithItsScrollBarInItsFirstFrame) {
  open("Curto.\n");
  window = scroll_window();
  ASSERT_NE(window, nullptr);
  ASSERT_FALSE(window->ScrollbarY);
  for (const auto& [text, bar] : {std::pair{headings(120), true}, std::pair{std::string("Curto de novo.\n"), false}}) {
    dir.write("README.md", text);
    h.key_down(ImGuiKey_F5);
    frame();
    EXPECT_EQ(window->ScrollbarY, bar);
    const std::vector<ui::TracedItem> first = items("md_text");
    h.key_up(ImGuiKey_F5);
    frame();
    const std::vector<ui::TracedItem> second = items("md_text");
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i)
      EXPECT_TRUE(first[i].text == second[i].text && first[i].min.x == second[i].min.x &&
                  first[i].max.x == second[i].max.x && first[i].min.y == second[i].min.y)
          << first[i].text;
  }
}

TEST_F(Navigation, ZoomScalesTheDocumentsTextOnlyInStepsOfTenPercent) {
  open_long();
  const float bar_size = item("label", "README.md").font_size_pt;
  EXPECT_FLOAT_EQ(item("md_text", "Some text of section 1.").font_size_pt, 15.0f);
  struct Step {
    ImGuiKey key;
    ImGuiKeyChord mods;
    int percent;
  };
  const Step steps[] = {{ImGuiKey_Equal, ImGuiMod_Ctrl, 110},
                        {ImGuiKey_Equal, ImGuiMod_Ctrl | ImGuiMod_Shift, 120},  // Ctrl++
                        {ImGuiKey_KeypadAdd, ImGuiMod_Ctrl, 130},
                        {ImGuiKey_Minus, ImGuiMod_Ctrl, 120},
                        {ImGuiKey_KeypadSubtract, ImGuiMod_Ctrl, 110},
                        {ImGuiKey_0, ImGuiMod_Ctrl, 100},
                        {ImGuiKey_Equal, 0, 100}};  // without Ctrl: nothing
  for (const Step& s : steps) {
    press(s.key, s.mods);
    EXPECT_EQ(app->vista_markdown.zoom_percent(), s.percent);
    EXPECT_FLOAT_EQ(item("md_text", "Some text of section 1.").font_size_pt, 15.0f * static_cast<float>(s.percent) / 100.0f);
    EXPECT_FLOAT_EQ(item("label", "README.md").font_size_pt, bar_size) << "the bar does not zoom";
  }
  for (int i = 0; i < 30; ++i) press(ImGuiKey_Equal, ImGuiMod_Ctrl);
  EXPECT_EQ(app->vista_markdown.zoom_percent(), 300);
  for (int i = 0; i < 30; ++i) press(ImGuiKey_Minus, ImGuiMod_Ctrl);
  EXPECT_EQ(app->vista_markdown.zoom_percent(), 50);
}

TEST_F(Navigation, CtrlWheelZoomsAndKeepsTheSameTextAtTheTop) {
  open_long("[to 60](#section-60)\n\n");
  click(item("md_text", "to 60"));
  const float before = below_top("Section 60");
  h.key_down(ImGuiKey_LeftCtrl, ImGuiMod_Ctrl);
  h.wheel(1.0f);
  frame();
  h.wheel(1.0f);
  frame();
  h.key_up(ImGuiKey_LeftCtrl);
  frame();
  EXPECT_EQ(app->vista_markdown.zoom_percent(), 120);
  ASSERT_NE(find("md_text", "Section 60"), nullptr);
  EXPECT_NEAR(below_top("Section 60"), before * 1.2f, 1.0f);
  // A plain wheel scrolls again.
  const float scrolled = scroll();
  h.wheel(-1.0f);
  frame();
  EXPECT_GT(scroll(), scrolled);
  EXPECT_EQ(app->vista_markdown.zoom_percent(), 120);
}

}  // namespace

namespace {

class Notes : public AppFixture {};

TEST_F(Notes, EveryNoteEndsWithItsWaysBackWhateverItsLastBlock) {
  const char* notes[] = {
      "A[^a].\n\n[^a]: Text.\n",
      "A[^a].\n\n[^a]: Text.\n\n    ```\n    code\n    ```\n",
      "A[^a].\n\n[^a]: Text.\n\n    - a list\n",
  };
  for (const char* readme : notes) {
    SCOPED_TRACE(readme);
    open(readme);
    int ways_back = 0;
    for (const ui::TracedItem& it : items("md_jump")) ways_back += it.text == "\u21A9";
    EXPECT_EQ(ways_back, 1);
  }
}

}  // namespace
