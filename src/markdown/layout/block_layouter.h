// The layouter of one unit, shared by the files that lay out each kind of
// block; for the layout alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "markdown/layout/layout.h"
#include "markdown/layout/line_builder.h"
#include "markdown/model/limits.h"

namespace markdown {

inline constexpr float line_height_ratio = text_line_height_ratio;

// Open containers while walking a top-level block's subtree.
struct Container {
  Index block = 0;
  float x = 0.0f;
  float width = 0.0f;
  float start_y = 0.0f;
  bool has_child = false;
  std::uint32_t counter = 0;  // ordered lists: the next item's number
  float marker_cell = 0.0f;   // lists: the width of the cell the markers stand in
  int list_level = 0;         // lists: 0 for an outermost list
  ColorRole bar_role = ColorRole::weak;  // block quotes
  ColorRole text_role = ColorRole::text;  // what text inside is painted with
};

class BlockLayouter {
 public:
  BlockLayouter(const Document& doc, float width, const LayoutStyle& style, StringArena& arena)
      : doc_(doc), width_(width), style_(style), arena_(arena),
        indent_cell_(measure(style.regular, style.body_pt, "    ")) {}

  LaidUnit run(const Unit& unit, const TableGrid* grid);

  // Every cell measured and dropped at once, keeping no ops and no strings:
  // in a layouter of its own, as the strings and shaped text of what this
  // one laid out before the table are still in its arena.
  TableGrid measure_table(Index table) const;

  // About `cells` more cells of the table, whole rows at a time; the grid
  // is brought up to date, with the rows not measured yet one line high.
  void measure_cells(TableMeasure& m, std::size_t cells);

 private:
  // blocks.cpp: the walk, containers, quotes, alerts, lists and items
  // The blocks [begin, end) in order, each nested one inside the
  // containers opened before it.
  void walk(Span blocks);

  float x() const { return stack_.empty() ? 0.0f : stack_.back().x; }
  float width() const { return stack_.empty() ? width_ : stack_.back().width; }
  ColorRole text_role() const { return stack_.empty() ? ColorRole::text : stack_.back().text_role; }
  int depth() const { return static_cast<int>(stack_.size()); }

  // Space before a block that follows a sibling.
  void gap_before();

  bool tight_parent(Index container) const;

  // Past the deepest indentation shown, children keep their parent's box.
  bool indents() const { return depth() < max_visual_depth; }

  // At least the usual cell, and wide enough for `label` and a gap.
  float cell_for(std::string_view label, ImFont* font, float size) const;

  void push(Index block, float indent);

  Look base_look(float size, bool strong) const;

  // inline_runs.cpp: a text block's runs into lines, scripts, emoji, images
  // `note`: the footnote this text ends, whose ways back follow it.
  void lay_out_runs(Index block, const Look& base, Index note = no_index);

  // A paragraph's direction is that of its first letter with a strong one.
  bool paragraph_rtl(Index block) const;

  // The footnote whose last block is paragraph `i`, if any.
  Index note_ended_by(Index i) const;

  // One "↩" per reference to the note, each leading back to the text that
  // holds that reference.
  void add_ways_back(LineBuilder& lines, Index note, const Look& base) const;

  // Feeds a text block's runs to a line builder; `available` bounds image
  // widths.
  void add_runs(LineBuilder& lines, Index block, const Look& base, float available) const;

  // One image pixel per point, scaled down to the width when wider; the
  // spinner and the warning sign take a glyph's room until the size is
  // known.
  ImVec2 image_box(Index link, float available, float glyph) const;

  // Emoji stay in colour even where the body face has a grey outline of the
  // same character, and a text selector keeps a symbol grey.
  void add_presented_text(LineBuilder& lines, Sourced sourced, const Look& look) const;

  // Text in a script that needs shaping goes to its shaper once the
  // script's face is loaded. Spaces, digits and punctuation stay with the
  // letters before them (or, at the start, after them), so a sentence's
  // full stop is shaped and ordered with its words.
  void add_scripted_text(LineBuilder& lines, Sourced sourced, const Look& look) const;

  static bool is_neutral(char32_t c);

  // Punctuation, digits and symbols the script's face lacks (a dash or a
  // question mark in Thai, an ellipsis in Naskh) are drawn between the
  // shaped stretches by the face the text would have without a script,
  // each with the marks on it. What the face has stays shaped with the
  // letters, so their joining and marks are as before.
  void add_script_run(LineBuilder& lines, Sourced sourced, const Look& look, text::Script script) const;

  // blocks.cpp
  void add_text_op(std::string_view text, ImFont* font, float size, ImVec2 pos, ColorRole role);

  std::string_view keep(std::string s) { return arena_.strings.emplace_back(std::move(s)); }

  // Lays out block i; returns the index of the last block it consumed.
  Index open(Index i);

  void close();

  void open_quote(Index i);

  // The widest number of an ordered list: its last one, as digits are all
  // as wide.
  std::string number_label(Index list) const;

  // A list's container; a run of its items that does not start it opens it
  // as though `before` items stood above, the gap to the next one included.
  void open_list(Index i, Index before);

  void open_list_item(Index i);

  // code_blocks.cpp
  // Code keeps its lines: no wrapping, long lines are cut off at the box.
  // Lines are as high as the font. `lines`: the lines to lay out, all of
  // them unless this is a run of a huge block, whose first run draws the
  // box of all `total_lines`.
  void lay_out_code(Index i, Sourced lines, bool first, bool last, Index total_lines);

  Sourced whole_code(const Block& b) const;

  // tables.cpp
  struct Cell {
    std::vector<Op> ops;
    float width = 0.0f;
    float height = 0.0f;
    bool rtl = false;
  };

  // A cell on a single line at (0, 0), as wide as its text.
  Cell lay_out_cell(Index i);

  // Columns take the widest cell and rows the tallest, from the grid of the
  // whole table; then the rows [blocks) are laid out. Nothing wraps: a table
  // wider than the view is cut off at its right edge, and the cells that
  // start beyond it are not laid out at all, so a row thousands of cells
  // wide costs what shows of it. A huge table's runs share one grid; its
  // first run draws the frame round all of them, its last the note of rows
  // left out.
  void lay_out_table(Index table, Span blocks, Index rows_before, bool first, bool last, const TableGrid& grid);

  const Document& doc_;
  float width_;
  const LayoutStyle& style_;
  StringArena& arena_;
  float indent_cell_;
  float y_ = 0.0f;
  std::vector<Container> stack_;
  LaidUnit out_;
  // The items of the top-level list being laid out in runs, counted once.
  Index list_items_ = no_index;
  // The first block whose top out_.tops holds.
  Index blocks_begin_ = 0;
};

}  // namespace markdown
