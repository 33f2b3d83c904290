// A long document after a new width or zoom: the frame lays out what
// meets the view, the rest arrives a block a frame, the text at the top of
// the area stays put meanwhile, and whatever reaches a block not laid out
// yet (a jump, find, the selection) finds it as a whole layout would.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <string>

#include "support/app_fixture.h"

namespace {

constexpr int sections = 300;

std::string headings(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i)
    text += "## Section " + std::to_string(i) + "\n\nSome text of section " + std::to_string(i) + ".\n\n";
  return text;
}

// The scroll area rounds its offset to whole pixels: two frames showing the
// same text at the top may differ by up to one, and float sums a little.
constexpr float kRoundingPt = 1.25f;

class LazyLayout : public AppFixture {
 protected:
  // Opens the README laid out whole, then makes every later layout lazy and
  // as slow as it goes: the view's blocks at once, then one a frame.
  void open_paced(const std::string& readme) {
    open(readme);
    window = scroll_window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(app->vista_markdown.layout_settled());
    app->vista_markdown.set_layout_pacing({.whole_max_bytes = 0, .slice_budget = std::chrono::microseconds(0)});
  }
  markdown::LazyLayout& layout() { return *app->vista_markdown.laid_document().layout; }
  std::size_t laid() const { return app->vista_markdown.units_laid_out(); }
  void press(ImGuiKey key, ImGuiKeyChord mods = 0) {
    h.key_down(key, mods);
    frame();
    h.key_up(key);
    frame();
  }
  // A new width sends every block back to its estimated height.
  void change_width() {
    narrow_ = !narrow_;
    h.resize(narrow_ ? ImVec2(900.0f, 680.0f) : ImVec2(1024.0f, 680.0f));
    frame();
  }
  // Whether the top-level block that shows `text` is laid out.
  bool laid_out(const std::string& text) {
    const std::size_t at = app->vista_markdown.document().text.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    const std::vector<markdown::Index>& starts = layout().text_starts();
    const auto k = std::upper_bound(starts.begin(), starts.end(), static_cast<markdown::Index>(at)) - starts.begin() - 1;
    return layout().laid(static_cast<std::size_t>(k));
  }
  // The first line of text inside the area.
  ui::TracedItem top_line() const {
    const float top = window->InnerRect.Min.y;
    std::vector<ui::TracedItem> lines = items("md_text");
    std::erase_if(lines, [&](const ui::TracedItem& it) { return it.min.y < top; });
    EXPECT_FALSE(lines.empty());
    return lines.empty() ? ui::TracedItem{} : *std::min_element(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
      return a.min.y < b.min.y;
    });
  }
  float below_top(const std::string& text) const { return item("md_text", text).min.y - window->InnerRect.Min.y; }
  // Frames until every block is laid out; `each` runs after each one.
  void settle(const std::function<void()>& each = [] {}) {
    for (int i = 0; i < 4 * sections && !app->vista_markdown.layout_settled(); ++i) {
      frame();
      each();
    }
    ASSERT_TRUE(app->vista_markdown.layout_settled()) << "blocks still estimated";
  }

  ImGuiWindow* window = nullptr;
  bool narrow_ = false;
};

TEST_F(LazyLayout, ResizeAndZoomLayOutTheViewAtOnceAndTheRestOverLaterFramesKeepingTheTopLine) {
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"resize", [this] { h.resize(ImVec2(700.0f, 600.0f)); frame(); }},
      {"zoom", [this] { press(ImGuiKey_Equal, ImGuiMod_Ctrl); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    open_paced(headings(1, sections));
    for (int i = 0; i < 40; ++i) press(ImGuiKey_PageDown);
    ASSERT_GT(window->Scroll.y, 3000.0f);
    const std::size_t blocks = layout().size();
    const std::size_t before = laid();
    c.make();
    const std::size_t at_once = laid() - before;
    EXPECT_GT(at_once, 0u);
    EXPECT_LT(at_once, blocks / 10) << "more than the view's blocks were laid out at once";
    EXPECT_FALSE(app->vista_markdown.layout_settled());

    frame();  // the change's own frame may still be taking the new offset
    const ui::TracedItem first = top_line();
    ASSERT_NE(first.text.find("ection"), std::string::npos) << first.text;
    // Not by a fraction either: text sits on whole pixels, so a fraction
    // would move some lines by one and leave others.
    settle([&] { EXPECT_NEAR(below_top(first.text), first.min.y - window->InnerRect.Min.y, 0.01f); });
    EXPECT_EQ(laid() - before, blocks) << "each block laid out once";
    EXPECT_NEAR(below_top(first.text), first.min.y - window->InnerRect.Min.y, 0.01f);
  }
}

// A jump to a block far from anything laid out lands where it would with
// the whole document laid out.
TEST_F(LazyLayout, JumpsToAnchorsAndFootnotesLandOnTargetsNeverLaidOut) {
  struct Jump {
    const char* what;
    std::string readme;
    std::string target;  // the text the jump brings to the top
    std::function<void()> jump;
  };
  const Jump jumps[] = {
      {"a link to a heading far below", "[far](#section-200)\n\n" + headings(1, sections), "Section 200",
       [this] { click(item("md_text", "far")); }},
      {"a note's way back to a reference far above",
       headings(1, 150) + "Claim[^a].\n\n" + headings(151, sections) + "[^a]: The evidence.\n", "Claim",
       [this] {
         press(ImGuiKey_End);
         click(item("md_jump", "\u21A9"));
       }},
  };
  for (const Jump& j : jumps) {
    SCOPED_TRACE(j.what);
    open_paced(j.readme);
    j.jump();
    const float expected = below_top(j.target);
    press(ImGuiKey_Home);
    change_width();
    ASSERT_FALSE(laid_out(j.target));
    j.jump();
    EXPECT_NEAR(below_top(j.target), expected, kRoundingPt);
    settle();
    EXPECT_NEAR(below_top(j.target), expected, kRoundingPt) << "moved as the blocks above settled";
  }
}

TEST_F(LazyLayout, FindBringsAMatchInABlockNeverLaidOutToTheMiddleOfTheArea) {
  open_paced(headings(1, 250) + "A zebra here.\n\n" + headings(251, sections));
  const auto find_zebra = [&] {
    press(ImGuiKey_F, ImGuiMod_Ctrl);
    h.type("zebra");
    frame();
    frame();
    const std::vector<ui::TracedItem> current = items("md_find_current");
    EXPECT_EQ(current.size(), 1u);
    return current.empty() ? -1.0f : current[0].min.y - window->InnerRect.Min.y;
  };
  const float expected = find_zebra();
  EXPECT_NEAR(expected + 10.0f, window->InnerRect.GetHeight() / 2, 10.0f) << "about the middle";
  press(ImGuiKey_Escape);
  press(ImGuiKey_Home);
  change_width();
  ASSERT_FALSE(laid_out("A zebra here."));
  EXPECT_NEAR(find_zebra(), expected, kRoundingPt);
}

TEST_F(LazyLayout, SelectAllAndCopyTakeBlocksNotLaidOutAsAWholeLayoutDoes) {
  open_paced(headings(1, sections));
  press(ImGuiKey_A, ImGuiMod_Ctrl);
  ImGui::SetClipboardText("");
  press(ImGuiKey_C, ImGuiMod_Ctrl);
  const std::string whole = ImGui::GetClipboardText();
  ASSERT_NE(whole.find("Some text of section 300."), std::string::npos);

  h.mouse_move(ImVec2(500.0f, 300.0f));
  press(ImGuiKey_Escape);
  change_width();
  ASSERT_FALSE(app->vista_markdown.layout_settled());
  press(ImGuiKey_A, ImGuiMod_Ctrl);
  ImGui::SetClipboardText("");
  press(ImGuiKey_C, ImGuiMod_Ctrl);
  ASSERT_FALSE(app->vista_markdown.layout_settled());
  EXPECT_EQ(std::string(ImGui::GetClipboardText()), whole);
}

// Past its memory budget the layout lets go of the ops of units far from
// the view: they keep their heights, so nothing moves, and come back drawn
// as before when the view reaches them; copying still takes them whole.
TEST_F(LazyLayout, UnitsFarFromTheViewLetGoOfTheirOpsAndComeBackAsTheyWere) {
  open(headings(1, sections));
  window = scroll_window();
  ASSERT_NE(window, nullptr);
  const std::size_t whole_bytes = layout().laid_bytes();
  const float height = layout().height();
  press(ImGuiKey_End);
  const float last_at = below_top("Some text of section 300.");
  press(ImGuiKey_Home);
  const float first_at = below_top("Some text of section 1.");

  markdown::LayoutPacing pacing;
  pacing.laid_budget_bytes = 1;
  app->vista_markdown.set_layout_pacing(pacing);
  frame();
  EXPECT_LT(layout().laid_bytes(), whole_bytes / 10) << "the units far below the view kept their ops";
  press(ImGuiKey_End);
  EXPECT_LT(layout().laid_bytes(), whole_bytes / 10) << "the units far above the view kept their ops";
  EXPECT_FLOAT_EQ(layout().height(), height);
  EXPECT_NEAR(below_top("Some text of section 300."), last_at, kRoundingPt);
  press(ImGuiKey_Home);
  EXPECT_NEAR(below_top("Some text of section 1."), first_at, kRoundingPt);
  EXPECT_TRUE(app->vista_markdown.layout_settled());

  press(ImGuiKey_A, ImGuiMod_Ctrl);
  ImGui::SetClipboardText("");
  press(ImGuiKey_C, ImGuiMod_Ctrl);
  const std::string copied = ImGui::GetClipboardText();
  for (const char* text : {"Some text of section 1.", "Some text of section 150.", "Some text of section 300."})
    EXPECT_NE(copied.find(text), std::string::npos) << text;
}

}  // namespace
