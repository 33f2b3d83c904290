// A huge code block, list or table is laid out in runs of lines, items or
// rows: the runs together draw what the whole block would, a new width lays
// out only the runs near the view, and find, the pointer and copy reach
// lines deep inside runs never laid out.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "markdown/images/loader.h"
#include "markdown/layout/lazy_layout.h"
#include "markdown/parse/parse.h"
#include "markdown/view/view.h"
#include "support/app_fixture.h"
#include "support/png_fixture.h"

namespace {

using markdown::Index;

// C++ whose block comments start a few lines before every 256th line and
// end a few after it, so a run cut at a round line would colour the end of
// a comment as code.
std::string code_lines(int lines) {
  std::string code;
  for (int i = 0; i < lines; ++i) {
    const int from_seam = (i + 4) % 256 - 4;  // -4 .. 251
    if (from_seam == -4) code += "/* a comment\n";
    else if (from_seam == 3 && i > 4) code += "   that ends here */\n";
    else if (from_seam > -4 && from_seam < 3 && i > 4) code += "   over several lines, \"not a string\n";
    else code += "int function_" + std::to_string(i) + "(int x) { return x * " + std::to_string(i) + "; }\n";
  }
  return code;
}

std::string code_readme(int lines) { return "# C\u00F3digo\n\n```cpp\n" + code_lines(lines) + "```\n\nDepois.\n"; }

std::string task_list(int items) {
  std::string text = "# Tarefas\n\n";
  for (int i = 0; i < items; ++i) text += (i % 2 ? "- [x] feita " : "- [ ] por fazer ") + std::to_string(i) + "\n";
  return text + "\nDepois.\n";
}

// Terms with one or two definitions each, loose now and then: a run may
// start between a term and its definitions.
std::string definition_list(int terms) {
  std::string text = "# Termos\n\n";
  for (int i = 0; i < terms; ++i) {
    text += "termo " + std::to_string(i) + "\n: defini\u00E7\u00E3o " + std::to_string(i) + "\n";
    if (i % 3 == 0) text += ": outra, *mais longa*, " + std::to_string(i) + "\n";
    if (i % 50 == 0) text += "\n";
  }
  return text + "\nDepois.\n";
}

// Numbered, with a nested list now and then: the numbers go on across runs
// and take the width of the widest.
std::string numbered_list(int items) {
  std::string text = "Antes.\n\n";
  for (int i = 0; i < items; ++i) {
    text += std::to_string(i + 1) + ". item " + std::to_string(i) + " com **negrito**\n";
    if (i % 97 == 0) text += "      - dentro de " + std::to_string(i) + "\n";
  }
  return text + "\nDepois.\n";
}

// Rows of a right-aligned, a centred and a plain column, the widest cell of
// each far below the first runs, so columns taken from a run's own cells
// would not line up with the others'.
std::vector<std::string> table_rows(int rows) {
  std::vector<std::string> cells;
  for (int i = 0; i < rows; ++i) {
    const bool wide = i == rows - 100;
    cells.push_back(std::to_string(i));
    cells.push_back(wide ? "uma c\u00E9lula muito mais larga" : (i % 3 ? "**forte**" : "m"));
    cells.push_back(wide ? "e outra, larga tamb\u00E9m" : "linha " + std::to_string(i));
  }
  return cells;
}

std::string table_readme(int rows) {
  std::string text = "# Tabela\n\n| N | Meio | Texto |\n|--:|:-:|---|\n";
  const std::vector<std::string> cells = table_rows(rows);
  for (std::size_t c = 0; c < cells.size(); c += 3)
    text += "| " + cells[c] + " | " + cells[c + 1] + " | " + cells[c + 2] + " |\n";
  return text + "\nDepois.\n";
}

// More cells than a table keeps: the last run ends with the note of the
// rows left out.
std::string table_cut_short() {
  std::string head = "|", rule = "|", row = "|";
  for (int c = 0; c < 101; ++c) {
    head += " c" + std::to_string(c) + " |";
    rule += "---|";
    row += " x |";
  }
  std::string text = "Antes.\n\n" + head + "\n" + rule + "\n";
  for (int r = 0; r < 2000; ++r) text += row + "\n";
  return text + "\nDepois.\n";
}

struct Shape {
  const char* name;
  std::string readme;
};

class LayoutRuns : public AppFixture {
 protected:
  markdown::LazyLayout& layout() { return *app->vista_markdown.laid_document().layout; }
  const markdown::Document& doc() const { return app->vista_markdown.document(); }
  void press(ImGuiKey key, ImGuiKeyChord mods = 0) {
    h.key_down(key, mods);
    frame();
    h.key_up(key);
    frame();
  }
  // Opens the README laid out whole, then makes every later layout lazy
  // and as slow as it goes: the view's runs at once, then one a frame.
  void open_paced(const std::string& readme) {
    h.resize(ImVec2(1024.0f, 680.0f));
    narrow_ = false;
    open(readme);
    window = scroll_window();
    ASSERT_NE(window, nullptr);
    app->vista_markdown.set_layout_pacing({.whole_max_bytes = 0, .slice_budget = std::chrono::microseconds(0)});
  }
  // A new width sends every run back to its estimated height.
  void change_width() {
    narrow_ = !narrow_;
    h.resize(narrow_ ? ImVec2(900.0f, 680.0f) : ImVec2(1024.0f, 680.0f));
    frame();
  }
  // Finds `text` with the find bar and returns the current match's fills
  // (one per op it meets), as one rectangle.
  ui::TracedItem find_text(const std::string& text) {
    find_everywhere(text);
    const std::vector<ui::TracedItem> current = items("md_find_current");
    EXPECT_FALSE(current.empty()) << text;
    if (current.empty()) return {};
    ui::TracedItem match = current[0];
    for (const ui::TracedItem& part : current) {
      EXPECT_NEAR(part.min.y, match.min.y, 0.5f) << "a match on one line drawn on two";
      match.min.x = std::min(match.min.x, part.min.x);
      match.max.x = std::max(match.max.x, part.max.x);
    }
    return match;
  }
  Index position_of(const std::string& text) const {
    const std::size_t at = doc().text.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    return static_cast<Index>(at);
  }

  ImGuiWindow* window = nullptr;
  bool narrow_ = false;
};

// Every op of the whole block, in the same order, at the same place, the
// runs' ops set one below the other; and every block's top where the
// whole layout has it.
TEST_F(LayoutRuns, RunsDrawWhatTheWholeBlockDraws) {
  const Shape shapes[] = {
      {"code with comments across the seams", code_readme(3000)},
      {"task list", task_list(2500)},
      {"numbered list with nested lists", numbered_list(2500)},
      {"definition list", definition_list(2500)},
      {"table with aligned columns", table_readme(3000)},
      {"table cut short", table_cut_short()},
  };
  open("# vazio\n");
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const markdown::Document parsed = markdown::parse(shape.readme);
    h.frame([&] {
      const markdown::LayoutStyle style = markdown::layout_style(h.gui());
      markdown::LazyLayout runs;
      runs.reset(parsed, markdown::plan_layout(parsed));
      runs.invalidate(700.0f, style, false);
      runs.lay_out_through(FLT_MAX);
      const std::vector<Index> tops = markdown::top_level_blocks(parsed);
      ASSERT_EQ(tops.size(), 3u);
      const Index top = tops[1];
      markdown::StringArena arena;
      const markdown::LaidUnit whole = markdown::lay_out_block(parsed, top, 700.0f, style, arena);

      std::vector<markdown::Op> ops;
      std::size_t first = runs.size(), count = 0;
      for (std::size_t k = 0; k < runs.size(); ++k) {
        if (runs.unit(k).top != top) continue;
        first = std::min(first, k);
        ++count;
        const float dy = runs.offsets()[k] - runs.offsets()[first];
        for (markdown::Op op : runs.laid_unit(k).ops) {
          op.min.y += dy;
          op.max.y += dy;
          ops.push_back(op);
        }
      }
      ASSERT_GT(count, 4u) << "the block was not laid out in runs";
      const std::size_t last = first + count - 1;
      EXPECT_NEAR(runs.offsets()[last] + runs.laid_unit(last).height - runs.offsets()[first], whole.height, 0.01f);
      ASSERT_EQ(ops.size(), whole.ops.size());
      for (std::size_t i = 0; i < ops.size(); ++i) {
        const markdown::Op& a = ops[i];
        const markdown::Op& b = whole.ops[i];
        SCOPED_TRACE("op " + std::to_string(i) + ": " + std::string(b.text));
        ASSERT_EQ(a.kind, b.kind);
        // Made-up text (list numbers) lives in each layout's own arena.
        EXPECT_EQ(std::string(a.text), std::string(b.text));
        EXPECT_EQ(a.role, b.role);
        EXPECT_EQ(a.flag, b.flag);
        EXPECT_NEAR(a.min.x, b.min.x, 0.01f);
        EXPECT_NEAR(a.min.y, b.min.y, 0.01f);
        EXPECT_NEAR(a.max.x, b.max.x, 0.01f);
        ASSERT_NEAR(a.max.y, b.max.y, 0.01f);
        EXPECT_EQ(a.clip_right, b.clip_right);
      }
      for (Index b = top; b < parsed.blocks[top].end; ++b)
        ASSERT_NEAR(runs.block_y(b) - runs.offsets()[first], whole.tops[b - top], 0.01f) << "block " << b;
    });
  }
}

// An image that gets its size lays out again only the units that show an
// image (every run of a table holding one, whose columns follow it), and
// the document ends as a layout made with that size from the start.
TEST_F(LayoutRuns, AnImageGettingItsSizeLaysOutAgainOnlyTheUnitsThatShowOne) {
  // Both pictures are far taller than the glyph's room they take while
  // their size is unknown.
  const std::vector<std::uint8_t> grey(60 * 60 * 4, 200);
  const std::string a = dir.write("a.png", encode_png(60, 60, grey)).string();
  const std::string b = dir.write("b.png", encode_png(60, 60, grey)).string();
  std::string readme = "# In\u00EDcio\n\n";
  for (int i = 0; i < 40; ++i) {
    readme += "Par\u00E1grafo " + std::to_string(i) + ".\n\n";
    if (i == 20) readme += "antes ![a](" + a + ") depois\n\n";
  }
  readme += "| n |\n|---|\n";
  for (int r = 0; r < 3000; ++r) readme += "| " + std::to_string(r) + " |\n";
  readme += "| ![b](" + b + ") |\n\nfim\n";
  const markdown::Document parsed = markdown::parse(readme);
  const markdown::LayoutPlan plan = markdown::plan_layout(parsed);
  std::size_t with_images = 0, table_runs = 0;
  for (std::size_t k = 0; k < plan.units.size(); ++k) {
    with_images += plan.sketches[k].images ? 1 : 0;
    table_runs += plan.units[k].kind == markdown::Unit::table_rows ? 1 : 0;
  }
  ASSERT_GT(table_runs, 8u);
  EXPECT_EQ(with_images, table_runs + 1);

  open("# vazio\n");
  markdown::ImageLoader loader(h.gui());
  markdown::LayoutStyle style;
  markdown::LazyLayout arrived;
  h.frame([&] {
    loader.poll();
    style = markdown::layout_style(h.gui());
    style.images = &loader;
    arrived.reset(parsed, plan);
    arrived.invalidate(700.0f, style, false);
    arrived.lay_out_through(FLT_MAX);
  });
  // Frames as the view runs them, until both sizes are known.
  for (int round = 0; round < 2000 && loader.loading(); ++round) {
    h.frame([&] { loader.poll(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(loader.take_layout_change());
  h.frame([&] {
    loader.poll();
    const std::size_t before = arrived.laid_count();
    arrived.invalidate(700.0f, style, true);
    arrived.lay_out_through(FLT_MAX);
    EXPECT_EQ(arrived.laid_count() - before, with_images);

    markdown::LazyLayout fresh;
    fresh.reset(parsed, plan);
    fresh.invalidate(700.0f, style, false);
    fresh.lay_out_through(FLT_MAX);
    ASSERT_EQ(arrived.size(), fresh.size());
    EXPECT_FLOAT_EQ(arrived.height(), fresh.height());
    for (std::size_t k = 0; k < fresh.size(); ++k) EXPECT_FLOAT_EQ(arrived.offsets()[k], fresh.offsets()[k]) << k;
  });
}

TEST_F(LayoutRuns, ResizeLaysOutOnlyTheRunsNearTheViewAndKeepsTheTopLine) {
  const Shape shapes[] = {
      {"code block", code_readme(40'000)},
      {"task list", task_list(20'000)},
      {"table", table_readme(20'000)},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    open_paced(shape.readme);
    for (int i = 0; i < 200; ++i) press(ImGuiKey_PageDown);
    ASSERT_GT(window->Scroll.y, 50'000.0f);
    const std::size_t units = layout().size();
    ASSERT_GT(units, 100u);
    const std::size_t before = app->vista_markdown.units_laid_out();
    h.resize(ImVec2(700.0f, 600.0f));
    frame();
    const std::size_t at_once = app->vista_markdown.units_laid_out() - before;
    EXPECT_GT(at_once, 0u);
    EXPECT_LE(at_once, 6u) << "more than the runs near the view were laid out at once";
    EXPECT_FALSE(app->vista_markdown.layout_settled());

    frame();
    const float top = window->InnerRect.Min.y;
    // The top line's text, told apart from the same words on other lines.
    std::vector<ui::TracedItem> lines = items("md_text");
    const auto repeated = [&](const ui::TracedItem& it) {
      return std::count_if(lines.begin(), lines.end(), [&](const ui::TracedItem& o) { return o.text == it.text; }) > 1;
    };
    std::erase_if(lines, [&](const ui::TracedItem& it) { return it.min.y < top || repeated(it); });
    ASSERT_FALSE(lines.empty());
    const ui::TracedItem first =
        *std::min_element(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.min.y < b.min.y; });
    const auto below_top = [&] { return item("md_text", first.text).min.y - top; };
    for (int i = 0; i < 2 * static_cast<int>(units) && !app->vista_markdown.layout_settled(); ++i) {
      frame();
      ASSERT_NEAR(below_top(), first.min.y - top, 1.25f) << "the top line moved as heights settled";
    }
    ASSERT_TRUE(app->vista_markdown.layout_settled());
    EXPECT_NEAR(below_top(), first.min.y - top, 1.25f);
  }
}

TEST_F(LayoutRuns, SelectAllAndCopyTakeEveryLineOfRunsNeverLaidOut) {
  const std::string code = code_lines(40'000);
  open_paced("```cpp\n" + code + "```\n");
  change_width();
  ASSERT_FALSE(app->vista_markdown.layout_settled());
  ImGui::SetClipboardText("");
  press(ImGuiKey_A, ImGuiMod_Ctrl);
  press(ImGuiKey_C, ImGuiMod_Ctrl);
  std::string copied = clipboard_after("");
  ASSERT_FALSE(app->vista_markdown.layout_settled());
  if (!copied.empty() && copied.back() == '\n') copied.pop_back();
  EXPECT_EQ(copied + "\n", code);
}

// Every row, its cells a tab apart, though most runs were never laid out.
TEST_F(LayoutRuns, SelectAllAndCopyTakeEveryRowOfATableLaidOutInRuns) {
  open_paced(table_readme(3000));
  change_width();
  ASSERT_FALSE(app->vista_markdown.layout_settled());
  ImGui::SetClipboardText("");
  press(ImGuiKey_A, ImGuiMod_Ctrl);
  press(ImGuiKey_C, ImGuiMod_Ctrl);
  ASSERT_FALSE(app->vista_markdown.layout_settled());
  std::string expected = "Tabela\n\nN\tMeio\tTexto\n";
  const std::vector<std::string> cells = table_rows(3000);
  for (std::size_t c = 0; c < cells.size(); c += 3) {
    std::string middle = cells[c + 1];
    if (middle == "**forte**") middle = "forte";
    expected += cells[c] + "\t" + middle + "\t" + cells[c + 2] + "\n";
  }
  EXPECT_EQ(std::string(ImGui::GetClipboardText()), expected + "\nDepois.");
}

// The match is centred, on the line that shows it, though nothing near it
// was laid out before.
TEST_F(LayoutRuns, FindBringsAMatchDeepInsideARunToTheMiddleOfTheArea) {
  const Shape shapes[] = {
      {"code block", code_readme(40'000)},
      {"task list", task_list(20'000)},
  };
  const std::string targets[] = {"function_30123(", "por fazer 15000"};
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(shapes[s].name);
    open_paced(shapes[s].readme);
    change_width();
    const ui::TracedItem match = find_text(targets[s]);
    const float middle = (window->InnerRect.Min.y + window->InnerRect.Max.y) / 2;
    EXPECT_NEAR((match.min.y + match.max.y) / 2, middle, 1.25f);
    // The text op that shows the match's first word, on the same line.
    const std::string word = targets[s].substr(0, targets[s].find_first_of(" ("));
    const ui::TracedItem* line = nullptr;
    for (const ui::TracedItem& it : items("md_text"))
      if (it.text.find(word) != std::string::npos && std::abs(it.min.y - match.min.y) < 2.0f) line = &it;
    EXPECT_NE(line, nullptr) << "no drawn text at the match's place";
  }
}

// A press on a character of a line deep inside a run puts the caret before
// that very character.
TEST_F(LayoutRuns, AClickOnALineDeepInsideARunHitsThatLinesCharacter) {
  open_paced(code_readme(40'000));
  change_width();
  find_text("function_30123(");
  press(ImGuiKey_Escape);
  const ui::TracedItem& token = item("md_text", "function_30123");
  const float char_width = (token.max.x - token.min.x) / static_cast<float>(token.text.size());
  for (int i = 0; i < 30; ++i) frame();  // no double click with the find bar's
  h.mouse_move(ImVec2(token.min.x + char_width * 9.25f, (token.min.y + token.max.y) / 2));
  frame();
  h.mouse_button(ImGuiMouseButton_Left, true);
  frame();
  h.mouse_button(ImGuiMouseButton_Left, false);
  frame();
  const markdown::Span caret = app->vista_markdown.selection();
  EXPECT_EQ(caret.begin, caret.end);
  EXPECT_EQ(caret.begin, position_of("function_30123(") + 9);
}

// The box of a huge code block is laid out with its first lines, yet it is
// drawn behind lines far below them, and its copy button takes all of it.
TEST_F(LayoutRuns, TheBoxOfAHugeCodeBlockIsDrawnBehindItsDeepLinesAndCopiedWhole) {
  const std::string code = code_lines(40'000);
  open_paced("```cpp\n" + code + "```\n");
  ImGui::SetClipboardText("");
  click(item("md_copy_button", "\U0001F5D0"));
  EXPECT_EQ(std::string(ImGui::GetClipboardText()) + "\n", code);
  change_width();
  find_text("function_30123(");
  const ui::TracedItem& token = item("md_text", "function_30123");
  bool behind = false;
  for (const ui::TracedItem& fill : items("md_fill"))
    behind |= fill.min.y <= token.min.y && fill.max.y >= token.max.y && fill.min.x <= token.min.x;
  EXPECT_TRUE(behind) << "no fill behind a deep line";
}

}  // namespace
