// The entry points of the layout: a unit, a block, a table's grid.
#include "markdown/layout/layout.h"

#include <algorithm>

#include "markdown/layout/block_layouter.h"

namespace markdown {
namespace {

// Layout and measuring each build a BlockLayouter for a single call, so nothing carries over
// between calls except what the caller holds: the arena the ops point into, and the TableMeasure
// that start_table_measure sets up and measure_table_cells advances.
constexpr float heading_factors[] = {1.0f, 0.835f, 0.668f, 0.501f, 0.334f, 0.167f};

}  // namespace

// Image sizing is left out, so a caller keeping measured columns must drop grids that hold images
// itself, as LazyLayout::invalidate does.
bool LayoutStyle::lays_out_like(const LayoutStyle& o) const {
  return regular == o.regular && italic == o.italic && monospace == o.monospace && emoji == o.emoji &&
         monochrome == o.monochrome && body_pt == o.body_pt && heading_pt == o.heading_pt &&
         monospace_pt == o.monospace_pt && small_pt == o.small_pt && shapers == o.shapers &&
         emoji_shaper == o.emoji_shaper && fonts_generation == o.fonts_generation &&
         stroke_width_pt == o.stroke_width_pt &&
         noninteractive_rounding == o.noninteractive_rounding;
}

float LayoutStyle::heading_size(int level) const {
  // With body 14 and heading 32, level 2 gives 14 + 18 * 0.835 = 29.03; levels outside 1 to 6 take
  // the nearest end.
  return body_pt + (heading_pt - body_pt) * heading_factors[std::clamp(level, 1, 6) - 1];
}

float block_gap(const LayoutStyle& style) { return style.body_pt * 0.6f; }

LaidUnit lay_out_unit(const Document& doc, const Unit& unit, float width, const LayoutStyle& style,
                       StringArena& arena, const TableGrid* grid) {
  return BlockLayouter(doc, width, style, arena).run(unit, grid);
}

TableMeasure start_table_measure(const Document& doc, Index table) {
  TableMeasure m;
  m.table = table;
  m.next = table + 1;
  // A block's `end` is the index past its whole subtree, so this hops from row to row without
  // visiting cells.
  for (Index row = table + 1; row < doc.blocks[table].end; row = doc.blocks[row].end) ++m.rows;
  return m;
}

void measure_table_cells(const Document& doc, float width, const LayoutStyle& style, TableMeasure& measure,
                         std::size_t cells) {
  // Strings made while measuring die with this call; only `measure` outlives it.
  StringArena scratch;
  BlockLayouter(doc, width, style, scratch).measure_cells(measure, cells);
}

LaidUnit lay_out_block(const Document& doc, Index top, float width, const LayoutStyle& style, StringArena& arena) {
  return lay_out_unit(doc, Unit::whole_block(top), width, style, arena);
}

}  // namespace markdown
