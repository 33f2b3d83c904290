// Tables: cells on one line, columns as wide as their widest cell, rows
// cut at the view's edge, and the note of rows the cell budget left out.
#include "markdown/layout/block_layouter.h"

#include <algorithm>
#include <cfloat>
#include <limits>

namespace markdown {
namespace {

constexpr float table_margin_pt = 6.0f;
// Between neighbouring columns: the table's inner margin on either side.
constexpr float table_cell_padding_pt = 2 * table_margin_pt;

// Closes a table cut short by the cell budget.
std::string dropped_rows_note(Index rows) {
  if (rows == 1) return "\u2026 mais 1 linha n\u00E3o mostrada";
  return "\u2026 mais " + std::to_string(rows) + " linhas n\u00E3o mostradas";
}

}  // namespace

BlockLayouter::Cell BlockLayouter::lay_out_cell(Index i) {
  const bool header = doc_.blocks[doc_.blocks[i].parent].header;
  Cell cell;
  cell.rtl = paragraph_rtl(i);
  LineBuilder lines(cell.ops, arena_, 0.0f, FLT_MAX / 4, cell.height, cell.rtl);
  // A table is cut at the area's right edge, so a cell shows no more
  // than the area's width of its line: a cell of a megabyte is laid out
  // (and measured) not much past twice that. A column that reaches past
  // the edge still does, and a short cell aligned right in it stays
  // beyond the edge as before.
  lines.set_reach(2 * width());
  add_runs(lines, i, base_look(style_.body_pt, header), width());
  cell.width = lines.cursor_x();
  lines.finish(style_.body_pt);
  return cell;
}

TableGrid BlockLayouter::measure_table(Index table) const {
  TableMeasure m = start_table_measure(doc_, table);
  measure_table_cells(doc_, width_, style_, m, std::numeric_limits<std::size_t>::max());
  return std::move(m.grid);
}

void BlockLayouter::measure_cells(TableMeasure& m, std::size_t cells) {
  const Block& t = doc_.blocks[m.table];
  TableGrid& grid = m.grid;
  const float line_height = style_.body_pt * line_height_ratio;
  std::size_t measured = 0;
  for (; m.next < t.end && measured < cells; m.next = doc_.blocks[m.next].end) {
    grid.row_height.push_back(line_height);
    std::size_t column = 0;
    for (Index i = m.next + 1; i < doc_.blocks[m.next].end; i = doc_.blocks[i].end, ++column, ++measured) {
      const Block& b = doc_.blocks[i];
      for (Index r = b.runs_begin; r < b.runs_end; ++r) grid.holds_images |= doc_.runs[r].kind == RunKind::image;
      const Cell cell = lay_out_cell(i);
      arena_.clear();
      grid.row_height.back() = std::max(grid.row_height.back(), cell.height);
      if (grid.column_width.size() <= column) grid.column_width.resize(column + 1, 0.0f);
      grid.column_width[column] = std::max(grid.column_width[column], cell.width);
    }
  }
  m.done = m.next >= t.end;
  float rows_height = static_cast<float>(m.rows - grid.row_height.size()) * line_height;
  for (float h : grid.row_height) rows_height += h;
  grid.right = 0.0f;
  for (float w : grid.column_width) grid.right += w + table_cell_padding_pt;
  if (t.dropped_rows > 0) {
    const float note = measure(style_.regular, style_.body_pt, dropped_rows_note(t.dropped_rows));
    grid.right = std::max(grid.right, note + table_cell_padding_pt);
    rows_height += line_height;
  }
  grid.height = rows_height + 2 * table_margin_pt;
}

void BlockLayouter::lay_out_table(Index table, Span blocks, Index rows_before, bool first, bool last, const TableGrid& grid) {
  const Block& t = doc_.blocks[table];
  const float line_height = style_.body_pt * line_height_ratio;
  const float top = y_;
  const float left = x() + table_margin_pt;
  float columns_right = left;
  for (float w : grid.column_width) columns_right += w + table_cell_padding_pt;
  const float clip_right = x() + width();
  const std::size_t frame_op = out_.ops.size();
  if (first) {
    out_.ops.push_back(make_op(OpKind::rect_stroke));
    y_ += table_margin_pt;
  }
  Index row = rows_before;
  for (Index i = blocks.begin; i < blocks.end; i = doc_.blocks[i].end, ++row) {
    // A row and its cells start where the row is drawn.
    const Index row_end = doc_.blocks[i].end;
    std::fill(out_.tops.begin() + (i - blocks_begin_), out_.tops.begin() + (row_end - blocks_begin_), y_);
    const float row_height = row < grid.row_height.size() ? grid.row_height[row] : line_height;
    if (row % 2 == 1) {
      Op stripe = make_op(OpKind::rect_fill, ImVec2(left, y_), ImVec2(columns_right, y_ + row_height));
      stripe.role = ColorRole::faint_bg;
      stripe.clip_right = clip_right;
      out_.ops.push_back(stripe);
    }
    float cx = left;
    std::size_t c = 0;
    for (Index cell_block = i + 1; cell_block < row_end && c < grid.column_width.size();
         cell_block = doc_.blocks[cell_block].end, ++c) {
      if (cx + table_cell_padding_pt / 2 >= clip_right) break;
      if (out_.cell_spans.empty()) out_.cell_spans.assign(out_.tops.size(), ImVec2(0.0f, 0.0f));
      out_.cell_spans[cell_block - blocks_begin_] =
          ImVec2(cx, std::min(cx + grid.column_width[c] + table_cell_padding_pt, clip_right));
      const Cell cell = lay_out_cell(cell_block);
      const Align align =
          t.alignments.begin + c < t.alignments.end ? doc_.alignments[t.alignments.begin + c] : Align::none;
      float dx = cx + table_cell_padding_pt / 2;
      if (align == Align::right || (align == Align::none && cell.rtl)) dx += grid.column_width[c] - cell.width;
      if (align == Align::center) dx += (grid.column_width[c] - cell.width) / 2;
      for (Op op : cell.ops) {
        op.min = ImVec2(op.min.x + dx, op.min.y + y_);
        op.max = ImVec2(op.max.x + dx, op.max.y + y_);
        op.clip_right = clip_right;
        out_.ops.push_back(op);
      }
      cx += grid.column_width[c] + table_cell_padding_pt;
    }
    y_ += row_height;
  }
  if (last && t.dropped_rows > 0) {
    const std::string_view note = keep(dropped_rows_note(t.dropped_rows));
    const ImVec2 at(left + table_cell_padding_pt / 2, y_ + (line_height - style_.body_pt) / 2);
    add_text_op(note, style_.regular, style_.body_pt, at, ColorRole::weak);
    out_.ops.back().clip_right = clip_right;
    y_ += line_height;
  }
  if (last) y_ += table_margin_pt;
  if (!first) return;
  Op& frame = out_.ops[frame_op];
  frame.min = ImVec2(x(), top);
  frame.max = ImVec2(std::min(left + grid.right + table_margin_pt, clip_right), top + grid.height);
  frame.role = ColorRole::stroke;
  frame.thickness = style_.stroke_width_pt;
  frame.rounding = style_.noninteractive_rounding;
}

}  // namespace markdown
