// A theme switch repaints the document and lays none of it out again: every
// laid-out block keeps its ops where they were, and they are drawn in the
// colours of the palette just put in force, syntax colours included.
#include <gtest/gtest.h>

#include <imgui.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "markdown/layout/highlight.h"
#include "support/app_fixture.h"

namespace {

constexpr int sections = 300;

std::string long_readme() {
  std::string text =
      "Plain words.\n\n"
      "`inline code`\n\n"
      "```rust\nfn main() {} // start\n```\n\n"
      "```js\nlet a = 1;\n```\n\n"
      "```\nuntagged code\n```\n\n"
      "> A quoted line.\n\n";
  for (int i = 1; i <= sections; ++i)
    text += "## Section " + std::to_string(i) + "\n\nSome text of section " + std::to_string(i) + ".\n\n";
  return text;
}

ImU32 packed(markdown::Rgba c) { return IM_COL32(c.r, c.g, c.b, c.a); }
ImU32 packed(ui::Color32 c) { return c.to_imgui(); }

// A piece of the document's text and the colour it is drawn in under the
// palette in force.
struct Painted {
  const char* text;
  std::function<ImU32(const ui::Visuals&)> colour;
};

markdown::CodeTheme code_theme(const ui::Visuals& v) {
  return v.dark_mode ? markdown::dark_code_theme() : markdown::light_code_theme();
}

const Painted painted[] = {
    {"Plain words.", [](const ui::Visuals& v) { return packed(v.text_color()); }},
    {"A quoted line.", [](const ui::Visuals& v) { return packed(v.weak_text_color()); }},
    {"fn", [](const ui::Visuals& v) { return packed(code_theme(v).keyword); }},
    {"main", [](const ui::Visuals& v) { return packed(code_theme(v).plain); }},
    {"// start", [](const ui::Visuals& v) { return packed(code_theme(v).comment); }},
    {"let a = 1;", [](const ui::Visuals& v) { return packed(markdown::unknown_language_color(v.dark_mode)); }},
    {"untagged code", [](const ui::Visuals& v) { return packed(v.text_color()); }},
};

class ThemeSwitch : public AppFixture {
 protected:
  // Opens the README laid out whole; from then on any block sent back to
  // its estimate would wait for later frames, and show as unsettled.
  void open_long() {
    open(long_readme());
    ASSERT_TRUE(app->vista_markdown.layout_settled());
    app->vista_markdown.set_layout_pacing({.whole_max_bytes = 0, .slice_budget = std::chrono::microseconds(0)});
  }
  void switch_theme() { click(item("button", app->tema_escuro ? "\u2600" : "\U0001F319")); }
  std::size_t laid() const { return app->vista_markdown.units_laid_out(); }
  const ui::Visuals& visuals() const { return h.gui().style().visuals; }

  // The colours of the vertices the last frame drew strictly inside a
  // traced item's box: for a text, its glyphs.
  static std::set<ImU32> drawn_colours(const ui::TracedItem& item) {
    std::set<ImU32> colours;
    const ImDrawData* data = ImGui::GetDrawData();
    if (!data) return colours;
    for (const ImDrawList* list : data->CmdLists)
      for (const ImDrawVert& v : list->VtxBuffer)
        if (v.pos.x > item.min.x && v.pos.x < item.max.x && v.pos.y > item.min.y && v.pos.y < item.max.y)
          colours.insert(v.col);
    return colours;
  }
  // The fill drawn behind a traced text.
  ImU32 fill_behind(const std::string& text) const {
    const ui::TracedItem& t = item("md_text", text);
    ImU32 colour = 0;
    float smallest = 0.0f;
    for (const ui::TracedItem& f : items("md_fill")) {
      const float area = (f.max.x - f.min.x) * (f.max.y - f.min.y);
      if (f.min.x <= t.min.x && f.max.x >= t.max.x && f.min.y <= t.min.y && f.max.y >= t.max.y &&
          (colour == 0 || area < smallest)) {
        colour = packed(f.color);
        smallest = area;
      }
    }
    return colour;
  }
  void expect_drawn_in_palette(const char* theme) {
    for (const Painted& p : painted) {
      const ImU32 expected = p.colour(visuals());
      EXPECT_EQ(drawn_colours(item("md_text", p.text)), std::set<ImU32>{expected}) << theme << ": " << p.text;
    }
  }
};

TEST_F(ThemeSwitch, LaysOutNoBlockAndDrawsEveryTextInTheNewPalette) {
  open_long();
  std::map<std::string, ImU32> dark;
  for (const Painted& p : painted) dark[p.text] = p.colour(visuals());
  expect_drawn_in_palette("dark");
  const ImVec2 fn_at = item("md_text", "fn").min;
  const ImVec2 last_at = item("md_text", "Plain words.").min;
  const std::size_t before = laid();

  switch_theme();
  ASSERT_FALSE(app->tema_escuro);
  EXPECT_EQ(laid(), before) << "a theme switch laid blocks out";
  EXPECT_TRUE(app->vista_markdown.layout_settled()) << "blocks went back to their estimates";
  for (const Painted& p : painted) EXPECT_NE(p.colour(visuals()), dark[p.text]) << "no change to see: " << p.text;
  expect_drawn_in_palette("light");
  EXPECT_EQ(item("md_text", "fn").min.x, fn_at.x);
  EXPECT_EQ(item("md_text", "fn").min.y, fn_at.y);
  EXPECT_EQ(item("md_text", "Plain words.").min.y, last_at.y);

  switch_theme();
  ASSERT_TRUE(app->tema_escuro);
  EXPECT_EQ(laid(), before);
  expect_drawn_in_palette("dark again");
  for (const Painted& p : painted) EXPECT_EQ(p.colour(visuals()), dark[p.text]) << p.text;
}

TEST_F(ThemeSwitch, FarDownTheDocumentKeepsTheTopLineAndLaysOutNothing) {
  open_long();
  h.mouse_move(ImVec2(500.0f, 300.0f));
  for (int i = 0; i < 30; ++i) {
    h.key_down(ImGuiKey_PageDown);
    frame();
    h.key_up(ImGuiKey_PageDown);
    frame();
  }
  // The first section's text shown, well past the first screens.
  ui::TracedItem shown;
  for (const ui::TracedItem& t : items("md_text"))
    if (t.text.starts_with("Some text of section ") && (shown.text.empty() || t.min.y < shown.min.y)) shown = t;
  ASSERT_FALSE(shown.text.empty());
  ASSERT_GT(std::stoi(shown.text.substr(std::string("Some text of section ").size())), 50) << shown.text;
  const std::size_t before = laid();
  switch_theme();
  EXPECT_EQ(laid(), before);
  const ui::TracedItem& after = item("md_text", shown.text);
  EXPECT_EQ(after.min.y, shown.min.y);
  EXPECT_EQ(drawn_colours(after), std::set<ImU32>{packed(visuals().text_color())});
}

// The boxes and fills the layout made are painted anew too: the code block's
// box, inline code's background.
TEST_F(ThemeSwitch, FillsTakeTheNewPalettesColours) {
  open_long();
  EXPECT_EQ(fill_behind("fn"), IM_COL32(0x18, 0x1C, 0x23, 255));
  EXPECT_EQ(fill_behind("inline code"), IM_COL32(0x24, 0x29, 0x33, 255));
  switch_theme();
  EXPECT_EQ(fill_behind("fn"), IM_COL32(0xFF, 0xFF, 0xFF, 255));
  EXPECT_EQ(fill_behind("inline code"), IM_COL32(0xF0, 0xF2, 0xF6, 255));
}

}  // namespace
