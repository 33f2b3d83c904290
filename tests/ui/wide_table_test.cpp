// A table far wider than the area is cut off at its right edge: scrolled
// into, it draws the cells that show and no others, each where a table of
// only its first columns draws it; and a zoom ends with the columns a whole
// measurement of the table gives.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "markdown/layout/lazy_layout.h"
#include "markdown/parse/parse.h"
#include "markdown/view/view.h"
#include "support/app_fixture.h"

namespace {

// Paragraphs above the table, so the view scrolls down into it; every cell
// says where it is, and a cell far down each column is its widest, so
// columns taken from the rows near the view alone would come out narrower.
std::string wide_table(int columns, int rows) {
  std::string text;
  for (int p = 0; p < 30; ++p) text += "Par\u00E1grafo " + std::to_string(p) + " antes da tabela.\n\n";
  text += "|";
  for (int c = 0; c < columns; ++c) text += " c" + std::to_string(c) + " |";
  text += "\n|";
  for (int c = 0; c < columns; ++c) text += "---|";
  text += "\n";
  for (int r = 0; r < rows; ++r) {
    text += "|";
    for (int c = 0; c < columns; ++c) {
      const bool widest = r == rows - 3 && c % 3 == 1;
      text += " r" + std::to_string(r) + "c" + std::to_string(c) + (widest ? " bem mais larga" : "") + " |";
    }
    text += "\n";
  }
  return text + "\nDepois.\n";
}

struct Case {
  const char* name;
  int columns;
  int rows;
};

// Laid out whole, and laid out in runs of rows.
const Case cases[] = {
    {"2,000 columns", 2000, 40},
    {"120 columns in runs of rows", 120, 1400},
};
// Columns enough to reach past the right edge of the area.
constexpr int twin_columns = 60;

using Drawn = std::vector<std::pair<std::string, ImVec4>>;

class WideTable : public AppFixture {
 protected:
  void open_at(const std::string& readme, bool all_at_once) {
    h.resize(ImVec2(1024.0f, 680.0f));
    open(readme);
    if (all_at_once) app->vista_markdown.set_layout_pacing({.whole_max_bytes = std::numeric_limits<std::size_t>::max()});
    else app->vista_markdown.set_layout_pacing({.whole_max_bytes = 0, .slice_budget = std::chrono::microseconds(0)});
  }
  void settle() {
    for (int i = 0; i < 10'000 && !app->vista_markdown.layout_settled(); ++i) frame();
    ASSERT_TRUE(app->vista_markdown.layout_settled());
    frame();
  }
  // The cells drawn, by text, with their boxes.
  Drawn cells() const {
    Drawn drawn;
    for (const ui::TracedItem& t : items("md_text"))
      if (t.text.starts_with('r') || t.text.starts_with('c'))
        drawn.emplace_back(t.text, ImVec4(t.min.x, t.min.y, t.max.x, t.max.y));
    std::sort(drawn.begin(), drawn.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return drawn;
  }
};

TEST_F(WideTable, ScrolledIntoItDrawsTheCellsThatShowWhereANarrowerTableDrawsThem) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drawn expected, drawn;
    for (const int columns : {twin_columns, c.columns}) {
      open_at(wide_table(columns, c.rows), false);
      for (int i = 0; i < 3; ++i) press(ImGuiKey_PageDown);
      settle();
      (columns == twin_columns ? expected : drawn) = cells();
    }
    ImGuiWindow* window = scroll_window();
    ASSERT_NE(window, nullptr);
    const float edge = window->InnerClipRect.Max.x;
    std::erase_if(expected, [&](const auto& cell) { return cell.second.x >= edge; });
    ASSERT_GT(expected.size(), 100u) << "too few rows in view";
    ASSERT_EQ(drawn.size(), expected.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      SCOPED_TRACE(drawn[i].first);
      ASSERT_EQ(drawn[i].first, expected[i].first);
      EXPECT_FLOAT_EQ(drawn[i].second.x, expected[i].second.x);
      EXPECT_FLOAT_EQ(drawn[i].second.y, expected[i].second.y);
      EXPECT_FLOAT_EQ(drawn[i].second.z, expected[i].second.z);
    }
  }
}

// Zoomed in and out with the view's layout paced a unit a frame, the
// cells end where the same zoom laid out all at once puts them.
TEST_F(WideTable, AfterAZoomTheColumnsEndAsAWholeMeasurementGives) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string readme = wide_table(c.columns, c.rows);
    for (const ImGuiKey zoom : {ImGuiKey_Equal, ImGuiKey_Minus}) {
      std::map<std::string, ImVec4> whole;
      Drawn paced;
      for (const bool all_at_once : {true, false}) {
        open_at(readme, all_at_once);
        for (int i = 0; i < 3; ++i) press(ImGuiKey_PageDown);
        settle();
        press(zoom, ImGuiMod_Ctrl);
        settle();
        if (all_at_once)
          for (auto& [text, box] : cells()) whole[text] = box;
        else
          paced = cells();
      }
      ASSERT_GT(paced.size(), 50u);
      // The top line may settle a little differently, a row more or less
      // at an edge: the columns are compared.
      std::size_t matched = 0;
      for (const auto& [text, box] : paced) {
        SCOPED_TRACE(text);
        const auto at = whole.find(text);
        if (at == whole.end()) continue;
        ++matched;
        EXPECT_FLOAT_EQ(box.x, at->second.x);
        EXPECT_FLOAT_EQ(box.z, at->second.z);
      }
      EXPECT_GT(matched, paced.size() * 3 / 4) << "not the same rows in view";
    }
  }
}

// Found text in a cell beyond the right edge is not drawn, but its row
// is: find brings that row to the middle of the area.
TEST_F(WideTable, FindBringsTheRowOfACellBeyondTheEdgeToTheMiddle) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_at(wide_table(c.columns, c.rows), false);
    const int row = c.rows / 2;
    const std::string hidden = " r" + std::to_string(row) + "c" + std::to_string(c.columns - 2) + " ";
    find_everywhere(hidden.substr(1, hidden.size() - 2));
    settle();
    ImGuiWindow* window = scroll_window();
    ASSERT_NE(window, nullptr);
    const ui::TracedItem& first_cell = item("md_text", "r" + std::to_string(row) + "c0");
    const float middle = (window->InnerRect.Min.y + window->InnerRect.Max.y) / 2;
    EXPECT_NEAR((first_cell.min.y + first_cell.max.y) / 2, middle, 20.0f);
  }
}

// An image elsewhere changing size while a huge table's columns are part
// way measured lays out again only what shows images; the measure goes on
// and the table's runs end with the columns of the whole table.
TEST_F(WideTable, AMeasurePartWayThroughOutlastsAnImageChangingSize) {
  const markdown::Document doc = markdown::parse(wide_table(120, 1400));
  h.frame([&] {
    const markdown::LayoutStyle style = markdown::layout_style(h.gui());
    markdown::LazyLayout layout;
    layout.reset(doc, markdown::plan_layout(doc));
    layout.invalidate(900.0f, style, false);
    // Every run laid out, with the columns of the first slice of rows.
    layout.lay_out_band(0.0f, 1e7f);
    std::size_t first = layout.size();
    for (std::size_t k = 0; k < layout.size() && first == layout.size(); ++k)
      if (layout.unit(k).kind == markdown::Unit::table_rows) first = k;
    ASSERT_LT(first, layout.size());
    ASSERT_GT(layout.pending(), 0u);
    layout.invalidate(900.0f, style, true);
    for (int i = 0; i < 100'000 && layout.pending() > 0; ++i)
      layout.lay_out_more(first, std::chrono::steady_clock::now());
    ASSERT_EQ(layout.pending(), 0u);

    markdown::StringArena arena;
    const markdown::LaidUnit whole = markdown::lay_out_block(doc, layout.unit(first).top, 900.0f, style, arena);
    const markdown::LaidUnit& run = layout.laid_unit(first);
    ASSERT_LE(run.ops.size(), whole.ops.size());
    for (std::size_t i = 0; i < run.ops.size(); ++i) {
      SCOPED_TRACE(std::string(whole.ops[i].text));
      ASSERT_EQ(std::string(run.ops[i].text), std::string(whole.ops[i].text));
      EXPECT_FLOAT_EQ(run.ops[i].min.x, whole.ops[i].min.x);
      EXPECT_FLOAT_EQ(run.ops[i].max.x, whole.ops[i].max.x);
    }
  });
}

}  // namespace
