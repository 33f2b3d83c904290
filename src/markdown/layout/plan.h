// A document's units, planned before any is laid out: a top-level block,
// or a run of the lines of a huge code block, of the items of a huge list
// or of the rows of a huge table; what each holds, from which its height is
// guessed; and where each one's text starts. Pure data from the model: the
// thread that parses a large text plans it too.
#pragma once

#include <cstddef>
#include <vector>

#include "markdown/model/model.h"

namespace markdown {

// A unit of layout: a whole top-level block, or a run of the lines of a
// huge code block, of the items of a huge list (or the terms and
// definitions of a huge definition list) or of the rows of a huge table,
// laid out on its own. A run's layout is the stretch of the
// whole block's that it shows, moved up to its own top: a list's run starts
// with the gap above its first item, and a code block's or a table's first
// run carries the box or frame of the whole block.
struct Unit {
  enum Kind : std::uint8_t { whole, code_lines, list_items, table_rows };
  Kind kind = whole;
  Index top = 0;
  // code_lines: the document's bytes of the run's lines (the last one's
  // line break included, except at the block's end); list_items,
  // table_rows: the blocks [begin, end) of its items or rows.
  Span range;
  bool first = true;  // the block's first run (a whole block is both)
  bool last = true;
  Index before = 0;  // list_items, table_rows: the items or rows before the run
  // code_lines: the whole block's lines, for the height of its box;
  // list_items: the list's items, for the width of its widest number.
  Index total = 0;

  static Unit whole_block(Index top) {
    Unit unit;
    unit.top = top;
    return unit;
  }
};

// The blocks whose tops a unit's layout holds (LaidUnit::tops[b - begin]):
// a later run of code lines holds none.
Span blocks_of(const Document& doc, const Unit& unit);

// What a top-level block holds, counted once per document, from which its
// height at any width and size is guessed without shaping a word.
struct UnitSketch {
  float prose_bytes = 0.0f;    // text of paragraphs, items, cells
  float prose_blocks = 0.0f;   // blocks holding that text
  float heading_blocks = 0.0f;
  float code_lines = 0.0f;
  float code_blocks = 0.0f;
  float code_edges = 0.0f;  // tops and bottoms of code boxes, each padded
  // Shows an image, whose arrival may change the unit's layout; every run
  // of a table that holds one anywhere, as its columns follow the image.
  bool images = false;
};

UnitSketch sketch_of(const Document& doc, const Unit& unit);
// A document's units and what is known of them before any is laid out:
// made with the document, on the thread that parses a large one, since
// sketching a 10 MB text (colouring a huge code block to find where its
// runs may start) costs more than a frame.
struct LayoutPlan {
  std::vector<Unit> units;
  // Where the blocks each unit holds end (see blocks_of): non-decreasing.
  std::vector<Index> blocks_end;
  // See LazyLayout::text_starts.
  std::vector<Index> text_starts;
  std::vector<UnitSketch> sketches;
};

LayoutPlan plan_layout(const Document& doc);


// Top-level blocks in document order.
std::vector<Index> top_level_blocks(const Document& doc);

}  // namespace markdown
