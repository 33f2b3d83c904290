/*
 * Cuts a document into the units that are laid out one at a time, and sketches each so that its
 * height can be guessed before layout. Each top-level block becomes one unit, or several runs when
 * it is a code block, list or table past a size threshold. The arrays of the plan are parallel:
 * index k means the same unit in all of them. They are filled in one forward pass, then two
 * fix-ups follow: one fills in missing text positions from the end backwards, the other shares the
 * image flag among a table's runs.
 */
#include "markdown/layout/plan.h"

#include <algorithm>

#include "markdown/layout/highlight.h"
#include "markdown/model/limits.h"
#include "markdown/model/shown_text.h"

namespace markdown {
namespace {

bool holds_prose(BlockKind kind) {
  switch (kind) {
    case BlockKind::paragraph:
    case BlockKind::table_cell:
    case BlockKind::definition_term:
      return true;
    default:
      return false;
  }
}

std::string_view code_of(const Document& doc, const Block& b) { return doc.slice(shown_code(doc, b)); }

float line_breaks(std::string_view text) { return static_cast<float>(std::count(text.begin(), text.end(), '\n')); }

// Cut offsets count from the start of the shown code but are stored relative to `literal.begin`,
// so the shown code has to begin there. `before` stays 0 in every code run, unlike in list and
// table runs.
void split_code(const Document& doc, Index top, std::vector<Unit>& units) {
  const Block& b = doc.blocks[top];
  const std::string_view code = code_of(doc, b);
  const float breaks = line_breaks(code);
  if (breaks < static_cast<float>(code_run_lines * split_min_runs)) {
    units.push_back(Unit::whole_block(top));
    return;
  }
  const auto total = static_cast<Index>(breaks) + 1;
  std::vector<std::size_t> ends = restart_lines(code, language_of(doc.slice(b.info)), code_run_lines);
  ends.push_back(code.size());
  std::size_t begin = 0;
  for (const std::size_t end : ends) {
    units.push_back({.kind = Unit::code_lines,
                     .top = top,
                     .range = {b.literal.begin + static_cast<Index>(begin), b.literal.begin + static_cast<Index>(end)},
                     .first = begin == 0,
                     .last = end == code.size(),
                     .before = 0,
                     .total = total});
    begin = end;
  }
}

// Blocks inside the header row count as columns: a header at index 5 whose `end` is 9 has three.
// The floor of 1 keeps an empty header from dividing by zero, and the clamp gives a very wide
// table at least one row per run.
Index table_rows_per_run(const Document& doc, Index table) {
  const Index header = table + 1;
  if (header >= doc.blocks[table].end) return table_run_rows;
  const Index columns = std::max<Index>(doc.blocks[header].end - header - 1, 1);
  return static_cast<Index>(std::clamp<std::size_t>(table_slice_cells / columns, 1, table_run_rows));
}

// A list's items or a table's rows, in runs of `run_size` when there are
// enough of them.
void split_children(const Document& doc, Index top, Unit::Kind kind, Index run_size,
                    std::vector<Unit>& units) {
  const Block& block = doc.blocks[top];
  Index children = 0;
  // Stepping by `end` skips nested blocks, so only direct children are counted.
  for (Index c = top + 1; c < block.end; c = doc.blocks[c].end) ++children;
  if (children <= run_size * split_min_runs) {
    units.push_back(Unit::whole_block(top));
    return;
  }
  Index before = 0;
  for (Index c = top + 1; c < block.end;) {
    Unit run{.kind = kind, .top = top, .range = {c, c}, .first = before == 0, .last = false, .before = before,
                  .total = children};
    // `run` has already copied `before`, so it keeps the number of children in earlier runs: ten
    // children in runs of four give 0, 4 and 8.
    for (Index n = 0; n < run_size && c < block.end; ++n, ++before) c = doc.blocks[c].end;
    run.range.end = c;
    run.last = c >= block.end;
    units.push_back(run);
  }
}

// A top-level block's units: itself, or its runs when it is huge.
void split(const Document& doc, Index top, std::vector<Unit>& units) {
  switch (doc.blocks[top].kind) {
    case BlockKind::code_block:
      return split_code(doc, top, units);
    case BlockKind::list:
    case BlockKind::definition_list:
      return split_children(doc, top, Unit::list_items, list_run_items, units);
    case BlockKind::table:
      return split_children(doc, top, Unit::table_rows, table_rows_per_run(doc, top), units);
    default:
      units.push_back(Unit::whole_block(top));
  }
}

// The first position a unit shows, or no_index.
Index first_position(const Document& doc, const Unit& unit) {
  if (unit.kind == Unit::code_lines) return unit.range.begin;
  const Span blocks = blocks_of(doc, unit);
  for (Index i = blocks.begin; i < blocks.end; ++i) {
    const Block& b = doc.blocks[i];
    if (b.runs_begin < b.runs_end) return doc.runs[b.runs_begin].text.begin;
    if (b.kind == BlockKind::code_block) return b.literal.begin;
  }
  return no_index;
}

}  // namespace

UnitSketch sketch_of(const Document& doc, const Unit& unit) {
  UnitSketch s;
  if (unit.kind == Unit::code_lines) {
    // The final line has no newline after it, so the last run adds one. "a\nb\nc" cut after "a\n"
    // gives 1 and 2 lines, the same 3 as uncut.
    s.code_lines = line_breaks(doc.slice(unit.range)) + (unit.last ? 1.0f : 0.0f);
    s.code_blocks = 1.0f;
    // A middle run has neither edge, so a split block's runs add up to the 2 edges of a whole one.
    s.code_edges = (unit.first ? 1.0f : 0.0f) + (unit.last ? 1.0f : 0.0f);
    return s;
  }
  const Span blocks = blocks_of(doc, unit);
  for (Index i = blocks.begin; i < blocks.end; ++i) {
    const Block& b = doc.blocks[i];
    for (Index r = b.runs_begin; r < b.runs_end && !s.images; ++r) s.images = doc.runs[r].kind == RunKind::image;
    if (b.kind == BlockKind::heading) {
      ++s.heading_blocks;
    } else if (b.kind == BlockKind::code_block) {
      s.code_lines += line_breaks(code_of(doc, b)) + 1.0f;
      ++s.code_blocks;
      s.code_edges += 2.0f;
    } else if (holds_prose(b.kind)) {
      // Cells of a row share a line; each row counts as one block of prose.
      if (b.kind != BlockKind::table_cell || i == b.parent + 1) ++s.prose_blocks;
      // Bytes are summed for every cell, though only a row's first cell adds a prose block.
      for (Index r = b.runs_begin; r < b.runs_end; ++r)
        s.prose_bytes += static_cast<float>(doc.runs[r].text.end - doc.runs[r].text.begin);
    }
  }
  return s;
}

LayoutPlan plan_layout(const Document& doc) {
  LayoutPlan plan;
  for (Index top : top_level_blocks(doc)) split(doc, top, plan.units);
  const std::size_t n = plan.units.size();
  plan.sketches.reserve(n);
  plan.blocks_end.reserve(n);
  plan.text_starts.assign(n, no_index);
  for (std::size_t k = 0; k < n; ++k) {
    plan.sketches.push_back(sketch_of(doc, plan.units[k]));
    plan.blocks_end.push_back(blocks_of(doc, plan.units[k]).end);
    plan.text_starts[k] = first_position(doc, plan.units[k]);
  }
  Index next = static_cast<Index>(doc.text.size());
  // Walking backwards hands a unit without text the start of the next one that has it: 0, none, 40
  // becomes 0, 40, 40.
  for (std::size_t k = n; k > 0; --k) {
    if (plan.text_starts[k - 1] == no_index) plan.text_starts[k - 1] = next;
    next = plan.text_starts[k - 1];
  }
  // The runs of one block follow each other, its first run first.
  for (std::size_t k = 0; k < n;) {
    std::size_t end = k + 1;
    while (end < n && !plan.units[end].first) ++end;
    if (plan.units[k].kind == Unit::table_rows) {
      bool images = false;
      // An image in one run marks them all, so a run's flag may be set though its own rows hold
      // none.
      for (std::size_t j = k; j < end; ++j) images |= plan.sketches[j].images;
      for (std::size_t j = k; j < end; ++j) plan.sketches[j].images = images;
    }
    k = end;
  }
  return plan;
}

std::vector<Index> top_level_blocks(const Document& doc) {
  std::vector<Index> tops;
  if (doc.blocks.empty()) return tops;
  // Block 0 encloses the rest, so its direct children start at 1.
  for (Index i = 1; i < doc.blocks[0].end; i = doc.blocks[i].end) tops.push_back(i);
  return tops;
}

Span blocks_of(const Document& doc, const Unit& unit) {
  switch (unit.kind) {
    case Unit::whole:
      return {unit.top, doc.blocks[unit.top].end};
    case Unit::code_lines:
      // The code block belongs to its first run; later runs get an empty span just past it, which
      // keeps `blocks_end` the same for all of them.
      return unit.first ? Span{unit.top, unit.top + 1} : Span{unit.top + 1, unit.top + 1};
    case Unit::list_items:
    case Unit::table_rows:
      // The first run also takes in the list or table block itself, which `range` leaves out.
      return {unit.first ? unit.top : unit.range.begin, unit.range.end};
  }
  return {};
}

}  // namespace markdown
