#include "markdown/layout/lazy_layout.h"

#include <malloc.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "markdown/model/limits.h"


namespace markdown {
namespace {

// The guess of a line's content: a proportional character is about half
// its size wide; a code block's lines are one size apart inside padding.
constexpr float prose_char_width_ratio = 0.5f;
// A heading is guessed as a level-2 one on one line, with its rule.
constexpr int guessed_heading_level = 2;

}  // namespace

float estimated_height(const UnitSketch& s, float width, const LayoutStyle& style) {
  const float line = style.body_pt * text_line_height_ratio;
  const float chars_per_line = std::max(width / (style.body_pt * prose_char_width_ratio), 1.0f);
  // Each block's last line is half full on average.
  const float prose_lines = s.prose_bytes / chars_per_line + s.prose_blocks * 0.5f;
  const float heading = style.heading_size(guessed_heading_level) * text_line_height_ratio;
  const float blocks = s.prose_blocks + s.heading_blocks + s.code_blocks;
  return prose_lines * line + s.heading_blocks * heading + s.code_lines * style.monospace_pt +
         s.code_edges * code_padding_pt + std::max(blocks - 1.0f, 0.0f) * block_gap(style);
}

LazyLayout::LazyLayout() = default;

LazyLayout::~LazyLayout() {
  if (retiring_.joinable()) retiring_.join();
}

template <typename Free>
void LazyLayout::retire(Free free) {
  if (retiring_.joinable()) retiring_.join();
  retiring_busy_.store(true, std::memory_order_relaxed);
  retiring_ = std::thread([this, free = std::move(free)]() mutable {
    free();
    retiring_busy_.store(false, std::memory_order_release);
  });
}

void LazyLayout::reset(const Document& doc, PreparedLayout prepared, Document before) {
  doc_ = &doc;
  if (retiring_.joinable()) retiring_.join();
  std::vector<UnitLayoutState> old_units = std::exchange(units_, std::move(prepared.units));
  LayoutPlan old_plan = std::exchange(plan_, std::move(prepared.plan));
  std::vector<float> old_offsets = std::exchange(offsets_, std::move(prepared.offsets));
  grids_.clear();
  grids_measuring_ = 0;
  height_ = 0.0f;
  pending_ = 0;
  laid_bytes_ = 0;
  trimmed_to_bytes_ = 0;
  if (old_units.empty()) return;
  // Started last: its frees contend with this thread's first touches of
  // new memory.
  retire([units = std::move(old_units), gone = std::move(old_plan), offsets = std::move(old_offsets),
          document = std::move(before)]() mutable {
    std::vector<UnitLayoutState>().swap(units);
    std::vector<float>().swap(offsets);
    {
      const LayoutPlan freed_plan = std::move(gone);
      const Document freed_document = std::move(document);
    }
    // Their pages go back to the system: kept in the heap, they would be
    // scattered among the new document's, and a reload after this one
    // would parse beside them.
    ::malloc_trim(0);
  });
}

void LazyLayout::invalidate(float width, const LayoutStyle& style, bool keep_heights) {
  // A table's columns outlast a new width, not new faces or sizes, nor an
  // image in a cell changing size.
  if (!grids_.empty() && !style.lays_out_like(grid_style_)) grids_.clear();
  // A measure part way through goes on, unless the rows it has measured
  // hold an image.
  std::erase_if(grids_, [&](const auto& grid) {
    return grid.second.grid.holds_images && (keep_heights || width != width_);
  });
  grids_measuring_ = static_cast<std::size_t>(
      std::ranges::count_if(grids_, [](const auto& grid) { return !grid.second.done; }));
  width_ = width;
  style_ = &style;
  gap_ = block_gap(style);
  pending_ = 0;
  for (std::size_t k = 0; k < units_.size(); ++k) {
    UnitLayoutState& u = units_[k];
    // Only an image's size changed: a unit that shows none stays as it is.
    if (keep_heights && !plan_.sketches[k].images) {
      pending_ += u.laid ? 0 : 1;
      continue;
    }
    if (!keep_heights || !u.laid) u.height = estimated_height(plan_.sketches[k], width, style);
    // The old layout stays until the block is laid out again: freeing a
    // hundred thousand of them here would cost this frame tens of ms.
    u.laid = false;
    u.current = false;
    ++pending_;
  }
  changed_from_ = 0;
  update_offsets();
}

namespace {

std::size_t footprint(const std::unique_ptr<UnitLayoutState::Laid>& laid) {
  if (!laid) return 0;
  const LaidUnit& b = laid->unit;
  return b.ops.capacity() * sizeof(Op) + (b.reach.capacity() + b.tops.capacity()) * sizeof(float) +
         b.cell_spans.capacity() * sizeof(ImVec2);
}

}  // namespace

void LazyLayout::lay_out(std::size_t k, bool whole_grid) {
  UnitLayoutState& u = units_[k];
  if (u.current && !(whole_grid && u.rough)) return;
  if (!u.ops) u.ops = std::make_unique<UnitLayoutState::Laid>();
  // Most blocks make no strings of their own: they lay out into the shared
  // scratch arena, and only a block that made some keeps one.
  std::unique_ptr<StringArena>& own_arena = u.ops->arena;
  StringArena& arena = own_arena ? *own_arena : scratch_;
  arena.clear();
  const TableGrid* grid = nullptr;
  const bool was_rough = std::exchange(u.rough, false);
  if (plan_.units[k].kind == Unit::table_rows) {
    // A table met for the first time has a first slice measured at once,
    // so its runs start near their columns; the rest comes in later frames.
    auto [at, fresh] = grids_.try_emplace(plan_.units[k].top);
    TableMeasure& m = at->second;
    if (fresh) {
      m = start_table_measure(*doc_, plan_.units[k].top);
      grid_style_ = *style_;
      ++grids_measuring_;
    }
    if (!m.done && (fresh || whole_grid)) {
      measure_table_cells(*doc_, width_, *style_, m, whole_grid ? SIZE_MAX : table_slice_cells);
      if (m.done) finish_grid(m.table);
    }
    grid = &m.grid;
    u.rough = !m.done;
  }
  laid_bytes_ -= footprint(u.ops);
  u.ops->unit = lay_out_unit(*doc_, plan_.units[k], width_, *style_, arena, grid);
  laid_bytes_ += footprint(u.ops);
  if (!own_arena && !(scratch_.strings.empty() && scratch_.shaped.empty()))
    own_arena = std::make_unique<StringArena>(std::move(scratch_));
  u.current = true;
  ++laid_count_;
  // Laid out again after release(), its height is the same, unless its
  // rows were counted before they were measured.
  if (u.laid && !was_rough) return;
  if (!u.laid) --pending_;
  u.laid = true;
  if (u.ops->unit.height != u.height) {
    u.height = u.ops->unit.height;
    changed_from_ = std::min(changed_from_, k + 1);
  }
}

void LazyLayout::finish_grid(Index table) {
  --grids_measuring_;
  for (std::size_t k = 0; k < units_.size(); ++k) {
    UnitLayoutState& u = units_[k];
    if (!u.rough || plan_.units[k].top != table) continue;
    u.rough = false;
    u.current = false;
    // Its rows may turn out taller than the one line they were counted.
    if (u.laid) ++pending_;
    u.laid = false;
  }
}

void LazyLayout::measure_grids(std::chrono::steady_clock::time_point deadline) {
  // At least one slice, however short the time.
  bool first = true;
  for (auto& [table, m] : grids_) {
    while (!m.done && (first || std::chrono::steady_clock::now() < deadline)) {
      measure_table_cells(*doc_, width_, *style_, m, table_slice_cells);
      if (m.done) finish_grid(table);
      first = false;
    }
  }
}

std::unique_ptr<UnitLayoutState::Laid> LazyLayout::release(std::size_t k) {
  UnitLayoutState& u = units_[k];
  laid_bytes_ -= footprint(u.ops);
  u.current = false;
  return std::move(u.ops);
}

void LazyLayout::trim(float top, float bottom, std::size_t budget) {
  if (laid_bytes_ <= std::max(budget, trimmed_to_bytes_) || units_.empty()) return;
  // Ops still being freed: this trim waits for a frame after, rather than
  // for the thread.
  if (retiring_busy_.load(std::memory_order_acquire)) return;
  const std::size_t first = box_holder(unit_at(top));
  const std::size_t last = unit_at(bottom);
  std::vector<std::unique_ptr<UnitLayoutState::Laid>> gone;
  for (std::size_t k = 0; k < units_.size(); ++k)
    if ((k < first || k > last) && footprint(units_[k].ops) > 0) gone.push_back(release(k));
  trimmed_to_bytes_ = laid_bytes_;
  // Freed off this thread: the ops of a whole 8 MB code block take tens of
  // ms to free.
  retire([gone = std::move(gone)]() mutable { gone.clear(); });
}

void LazyLayout::next_offset(std::size_t k) {
  if (changed_from_ != k + 1) return;
  if (k + 1 < units_.size()) offsets_[k + 1] = top_after(k);
  changed_from_ = k + 2;
}

void LazyLayout::update_offsets() {
  if (units_.empty()) {
    height_ = 0.0f;
    return;
  }
  std::size_t k = std::min(changed_from_, units_.size());
  if (k == 0) {
    offsets_[0] = 0.0f;
    k = 1;
  }
  for (; k < units_.size(); ++k) offsets_[k] = top_after(k - 1);
  height_ = offsets_.back() + units_.back().height;
  changed_from_ = static_cast<std::size_t>(-1);
}

const LaidUnit& LazyLayout::laid_unit(std::size_t k) {
  if (!units_[k].current) {
    lay_out(k);
    update_offsets();
  }
  return units_[k].ops->unit;
}

std::size_t LazyLayout::box_holder(std::size_t k) const {
  if (plan_.units[k].kind != Unit::code_lines && plan_.units[k].kind != Unit::table_rows) return k;
  while (!plan_.units[k].first) --k;
  return k;
}

std::size_t LazyLayout::unit_of(Index b) const {
  const auto after = std::upper_bound(plan_.blocks_end.begin(), plan_.blocks_end.end(), b);
  return static_cast<std::size_t>(after - plan_.blocks_end.begin());
}

float LazyLayout::block_y(Index b) {
  const std::size_t k = unit_of(b);
  if (k == plan_.units.size()) return height_;
  const float within = laid_unit(k).tops[b - blocks_of(*doc_, plan_.units[k]).begin];
  return offsets_[k] + within;
}

float LazyLayout::span_of(std::size_t k) const {
  const float gap_after = k + 1 < plan_.units.size() ? gap_before(k + 1) : gap_;
  return std::max(units_[k].height + gap_after, 1.0f);
}

std::size_t LazyLayout::unit_at(float y) const {
  const auto after = std::upper_bound(offsets_.begin(), offsets_.end(), y);
  return after == offsets_.begin() ? 0 : static_cast<std::size_t>(after - offsets_.begin()) - 1;
}

Place LazyLayout::place_at(float y) const {
  if (units_.empty()) return {};
  const std::size_t k = unit_at(y);
  return {k, (y - offsets_[k]) / span_of(k)};
}

float LazyLayout::y_of(const Place& place) {
  if (place.unit >= units_.size()) return height_;
  laid_unit(place.unit);
  return offsets_[place.unit] + place.fraction * span_of(place.unit);
}

void LazyLayout::lay_out_band(float top, float bottom) {
  if (units_.empty()) return;
  // Laying out a unit moves those below it: the walk keeps the next
  // unit's offset current as it goes.
  for (std::size_t k = unit_at(top); k < units_.size() && offsets_[k] <= bottom; ++k) {
    lay_out(k);
    next_offset(k);
  }
  update_offsets();
}

void LazyLayout::lay_out_through(float bottom) {
  for (std::size_t k = 0; k < units_.size() && offsets_[k] <= bottom; ++k) {
    lay_out(k, bottom == FLT_MAX);
    next_offset(k);
  }
  update_offsets();
}

bool LazyLayout::lay_out_more(std::size_t from, std::chrono::steady_clock::time_point deadline) {
  const std::size_t n = units_.size();
  from = std::min(from, n);
  std::size_t k = from;
  bool first = true;
  if (grids_measuring_ > 0) {
    measure_grids(deadline);
    first = false;
  }
  while (pending_ > 0 && (first || std::chrono::steady_clock::now() < deadline)) {
    while (units_[k].laid) k = k + 1 < n ? k + 1 : 0;
    lay_out(k);
    first = false;
  }
  update_offsets();
  return pending() > 0;
}

}  // namespace markdown
