// Walking a unit's blocks: containers, quotes and alerts, lists and
// items, and the gaps between blocks.
#include "markdown/layout/block_layouter.h"

#include <algorithm>
#include <cfloat>

#include "markdown/model/alerts.h"

namespace markdown {
namespace {

constexpr float quote_indent_pt = 10.0f;
constexpr float quote_bar_width_pt = 3.0f;
constexpr float quote_bar_inset_pt = 5.0f;
constexpr float alert_icon_gap_pt = 3.0f;
// Least room between a list number or a footnote label and the text after
// it, when the label is wider than its usual cell.
constexpr float marker_gap_pt = 4.0f;

}  // namespace

LaidUnit BlockLayouter::run(const Unit& unit, const TableGrid* grid) {
  const Span blocks = blocks_of(doc_, unit);
  blocks_begin_ = blocks.begin;
  out_.tops.resize(blocks.end - blocks.begin);
  out_.cell_spans.clear();
  // About an op for each inline run: growing a paragraph of 20,000 images
  // by doubling wrote twice its ops to fresh memory.
  std::size_t runs = 0;
  for (Index b = blocks.begin; b < blocks.end; ++b) runs += doc_.blocks[b].runs_end - doc_.blocks[b].runs_begin;
  out_.ops.reserve(runs + blocks.end - blocks.begin);
  switch (unit.kind) {
    case Unit::whole:
      walk(blocks);
      break;
    case Unit::code_lines: {
      std::string_view lines = doc_.slice(unit.range);
      if (!unit.last && !lines.empty()) lines.remove_suffix(1);
      lay_out_code(unit.top, {lines, unit.range.begin}, unit.first, unit.last, unit.total);
      break;
    }
    case Unit::list_items:
      list_items_ = unit.total;
      if (!unit.first) open_list(unit.top, unit.before);
      walk(blocks);
      break;
    case Unit::table_rows: {
      const TableGrid measured = grid ? TableGrid{} : measure_table(unit.top);
      lay_out_table(unit.top, unit.range, unit.before, unit.first, unit.last, grid ? *grid : measured);
      break;
    }
  }
  while (!stack_.empty()) close();
  // Code comes out in order; sorting its many ops would cost more than
  // laying them out.
  if (!std::is_sorted(out_.ops.begin(), out_.ops.end(), starts_higher))
    std::stable_sort(out_.ops.begin(), out_.ops.end(), starts_higher);
  // A laid-out unit is kept while the document is shown; its ops may
  // have been grown by doubling.
  if (out_.ops.capacity() - out_.ops.size() > out_.ops.size() / 8) out_.ops.shrink_to_fit();
  out_.reach.reserve(out_.ops.size());
  float reach = -FLT_MAX;
  for (const Op& op : out_.ops) {
    out_.reach.push_back(reach = std::max(reach, op.max.y));
    if (op.kind == OpKind::text) out_.text_height = std::max(out_.text_height, op.max.y - op.min.y);
  }
  out_.height = y_;
  return std::move(out_);
}

void BlockLayouter::walk(Span blocks) {
  for (Index i = blocks.begin; i < blocks.end; ++i) {
    while (!stack_.empty() && i >= doc_.blocks[stack_.back().block].end) close();
    const Index k = i - blocks.begin;
    out_.tops[k] = y_;
    const Index last = open(i);
    // Blocks laid out along with this one start where it does (a table
    // sets its rows' tops itself).
    if (doc_.blocks[i].kind != BlockKind::table)
      std::fill(out_.tops.begin() + k + 1, out_.tops.begin() + (last - blocks.begin) + 1, out_.tops[k]);
    i = last;
  }
}

void BlockLayouter::gap_before() {
  if (stack_.empty()) return;
  Container& c = stack_.back();
  if (c.has_child) y_ += tight_parent(c.block) ? 2.0f : block_gap(style_);
  c.has_child = true;
}

bool BlockLayouter::tight_parent(Index container) const {
  const Block& b = doc_.blocks[container];
  if (b.kind == BlockKind::list_item && b.parent != no_index) return doc_.blocks[b.parent].tight;
  if (b.kind == BlockKind::list || b.kind == BlockKind::definition_list) return b.tight;
  if (b.kind == BlockKind::definition_description && b.parent != no_index) return doc_.blocks[b.parent].tight;
  return false;
}

float BlockLayouter::cell_for(std::string_view label, ImFont* font, float size) const {
  return std::max(indent_cell_, measure(font, size, label) + marker_gap_pt);
}

void BlockLayouter::push(Index block, float indent) {
  Container c;
  c.block = block;
  const float step = indents() ? indent : 0.0f;
  c.x = x() + step;
  c.width = std::max(width() - step, 1.0f);
  c.start_y = y_;
  c.text_role = text_role();
  stack_.push_back(c);
}

Look BlockLayouter::base_look(float size, bool strong) const {
  Look look;
  look.font = style_.regular;
  look.size = size;
  look.role = strong ? ColorRole::strong : text_role();
  return look;
}

Index BlockLayouter::open(Index i) {
  const Block& b = doc_.blocks[i];
  switch (b.kind) {
    case BlockKind::document:
    case BlockKind::html_block:
    case BlockKind::table_row:
    case BlockKind::table_cell:
      return i;
    case BlockKind::paragraph: {
      gap_before();
      lay_out_runs(i, base_look(style_.body_pt, false), note_ended_by(i));
      return i;
    }
    case BlockKind::heading: {
      gap_before();
      if (stack_.empty() && i > 0) y_ += style_.body_pt * 0.4f;
      const int level = std::clamp<int>(b.level, 1, 6);
      lay_out_runs(i, base_look(style_.heading_size(level), level <= 4));
      return i;
    }
    case BlockKind::definition_term: {
      gap_before();
      lay_out_runs(i, base_look(style_.body_pt, true));
      return i;
    }
    case BlockKind::code_block:
      gap_before();
      lay_out_code(i, whole_code(b), true, true, 0);
      return i;
    case BlockKind::thematic_break: {
      gap_before();
      const float mid = y_ + style_.body_pt * 0.5f;
      Op rule = make_op(OpKind::line, ImVec2(x(), mid), ImVec2(x() + width(), mid));
      rule.role = ColorRole::stroke;
      rule.thickness = style_.stroke_width_pt;
      out_.ops.push_back(rule);
      y_ += style_.body_pt;
      return i;
    }
    case BlockKind::block_quote:
      open_quote(i);
      return i;
    case BlockKind::list:
      gap_before();
      open_list(i, 0);
      return i;
    case BlockKind::list_item:
      open_list_item(i);
      return i;
    case BlockKind::footnote_definition: {
      gap_before();
      const std::string_view label = keep(std::string(doc_.slice(b.footnote_label)) + ".");
      add_text_op(label, style_.regular, style_.small_pt, ImVec2(x(), y_ + (style_.body_pt - style_.small_pt)), text_role());
      push(i, cell_for(label, style_.regular, style_.small_pt));
      return i;
    }
    case BlockKind::definition_list:
      gap_before();
      push(i, 0.0f);
      return i;
    case BlockKind::definition_description:
      gap_before();
      push(i, indent_cell_);
      return i;
    case BlockKind::table:
      gap_before();
      lay_out_table(i, {i + 1, b.end}, 0, true, true, measure_table(i));
      return b.end - 1;
  }
  return i;
}

void BlockLayouter::close() {
  const Container c = stack_.back();
  stack_.pop_back();
  const Block& b = doc_.blocks[c.block];
  // A note that does not end in a paragraph gets its ways back on a line
  // of their own.
  if (b.kind == BlockKind::footnote_definition && note_ended_by(b.end - 1) != c.block) {
    stack_.push_back(c);
    LineBuilder lines(out_.ops, arena_, x(), width(), y_);
    add_ways_back(lines, c.block, base_look(style_.body_pt, false));
    lines.finish(style_.body_pt);
    stack_.pop_back();
  }
  // Quotes nested past the deepest indentation shown would draw their bars
  // over the same spot again.
  if (b.kind == BlockKind::block_quote && depth() < max_visual_depth) {
    const float bar_x = c.x - quote_indent_pt;
    Op bar = make_op(OpKind::rect_fill, ImVec2(bar_x, c.start_y + quote_bar_inset_pt),
           ImVec2(bar_x + quote_bar_width_pt, std::max(y_ - quote_bar_inset_pt, c.start_y + quote_bar_inset_pt)));
    bar.role = c.bar_role;
    out_.ops.push_back(bar);
  }
}

void BlockLayouter::open_quote(Index i) {
  gap_before();
  push(i, quote_indent_pt);
  Container& c = stack_.back();
  c.text_role = ColorRole::weak;
  c.bar_role = ColorRole::weak;
  const Alert alert = doc_.blocks[i].alert;
  if (alert == Alert::none) return;
  c.bar_role = alert_role(alert_index(alert));
  // The marker line gives way to the alert's icon and title.
  const ColorRole role = c.bar_role;
  const float line_height = style_.body_pt * line_height_ratio;
  const float top = y_ + (line_height - style_.body_pt) / 2;
  const std::string_view icon = kind_of(alert).icon;
  // Monochrome, so the whole icon takes the alert's colour.
  const float icon_width = measure(style_.monochrome, style_.body_pt, icon);
  add_text_op(icon, style_.monochrome, style_.body_pt, ImVec2(x(), top), role);
  add_text_op(kind_of(alert).title, style_.regular, style_.body_pt,
              ImVec2(x() + icon_width + alert_icon_gap_pt, top), role);
  y_ += line_height;
}

std::string BlockLayouter::number_label(Index list) const {
  std::uint64_t items = 0;
  if (list_items_ != no_index && doc_.blocks[list].parent == 0) items = list_items_;
  else
    for (Index c = list + 1; c < doc_.blocks[list].end; c = doc_.blocks[c].end) ++items;
  return std::to_string(doc_.blocks[list].start + std::max<std::uint64_t>(items, 1) - 1) + ".";
}

void BlockLayouter::open_list(Index i, Index before) {
  const Block& b = doc_.blocks[i];
  int level = 0;
  for (const Container& c : stack_)
    if (doc_.blocks[c.block].kind == BlockKind::list) ++level;
  push(i, 0.0f);
  Container& list = stack_.back();
  list.counter = b.start + before;
  list.list_level = level;
  list.marker_cell = b.ordered ? cell_for(number_label(i), style_.regular, style_.body_pt) : indent_cell_;
  list.has_child = before > 0;
}

void BlockLayouter::open_list_item(Index i) {
  const Block& item = doc_.blocks[i];
  gap_before();
  Container& list = stack_.back();
  const float line_height = style_.body_pt * line_height_ratio;
  const float mid = y_ + line_height / 2;
  // Where the text no longer moves right, the marker takes the cell left
  // of it: the one the enclosing item's marker stood in, a line above.
  const float marker_x = indents() ? x() : std::max(x() - list.marker_cell, 0.0f);
  if (item.task != Task::none) {
    const float box = style_.body_pt * 0.9f;
    Op check = make_op(OpKind::checkbox, ImVec2(marker_x, mid - box / 2), ImVec2(marker_x + box, mid + box / 2));
    check.flag = item.task == Task::checked;
    out_.ops.push_back(check);
  } else if (doc_.blocks[list.block].ordered) {
    const std::string_view number = keep(std::to_string(list.counter) + ".");
    add_text_op(number, style_.regular, style_.body_pt, ImVec2(marker_x, mid - style_.body_pt / 2), ColorRole::strong);
  } else {
    const float radius = style_.body_pt * 0.18f;
    const ImVec2 centre(marker_x + radius + 2.0f, mid);
    Op bullet = make_op(list.list_level == 0 ? OpKind::circle_fill : OpKind::circle_stroke,
                        ImVec2(centre.x - radius, centre.y - radius), ImVec2(centre.x + radius, centre.y + radius));
    bullet.size = radius;
    bullet.role = ColorRole::strong;
    bullet.thickness = 1.0f;
    out_.ops.push_back(bullet);
  }
  ++list.counter;
  push(i, list.marker_cell);
}

}  // namespace markdown
