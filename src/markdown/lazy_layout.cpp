#include "markdown/lazy_layout.h"

#include <algorithm>
#include <cmath>

#include "markdown/text_hit.h"

namespace markdown {
namespace {

// The guess of a line's content: a proportional character is about half
// its size wide; a code block's lines are one size apart inside padding.
constexpr float prose_char_width_ratio = 0.5f;
constexpr float code_box_padding_pt = 12.0f;
// A heading is guessed as a level-2 one on one line, with its rule.
constexpr int guessed_heading_level = 2;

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

}  // namespace

BlockSketch sketch_of(const Document& doc, Index top) {
  BlockSketch s;
  for (Index i = top; i < doc.blocks[top].end; ++i) {
    const Block& b = doc.blocks[i];
    if (b.kind == BlockKind::heading) {
      ++s.heading_blocks;
    } else if (b.kind == BlockKind::code_block) {
      const std::string_view code = doc.slice(b.literal);
      s.code_lines += static_cast<float>(std::max<std::ptrdiff_t>(std::count(code.begin(), code.end(), '\n'), 1));
      ++s.code_blocks;
    } else if (holds_prose(b.kind)) {
      // Cells of a row share a line; each row counts as one block of prose.
      if (b.kind != BlockKind::table_cell || i == b.parent + 1) ++s.prose_blocks;
      for (Index r = b.runs_begin; r < b.runs_end; ++r)
        s.prose_bytes += static_cast<float>(doc.runs[r].text.end - doc.runs[r].text.begin);
    }
  }
  return s;
}

float estimated_height(const BlockSketch& s, float width, const LayoutStyle& style) {
  const float line = style.body_pt * text_line_height_ratio;
  const float chars_per_line = std::max(width / (style.body_pt * prose_char_width_ratio), 1.0f);
  // Each block's last line is half full on average.
  const float prose_lines = s.prose_bytes / chars_per_line + s.prose_blocks * 0.5f;
  const float heading = style.heading_size(guessed_heading_level) * text_line_height_ratio;
  const float blocks = s.prose_blocks + s.heading_blocks + s.code_blocks;
  return prose_lines * line + s.heading_blocks * heading + s.code_lines * style.monospace_pt +
         s.code_blocks * code_box_padding_pt + std::max(blocks - 1.0f, 0.0f) * block_gap(style);
}

LazyLayout::LazyLayout() = default;
LazyLayout::~LazyLayout() = default;

void LazyLayout::reset(const Document& doc) {
  doc_ = &doc;
  tops_ = top_level_blocks(doc);
  text_starts_ = first_positions(doc, tops_);
  sketches_.clear();
  sketches_.reserve(tops_.size());
  for (Index top : tops_) sketches_.push_back(sketch_of(doc, top));
  units_.clear();
  units_.resize(tops_.size());
  offsets_.assign(tops_.size(), 0.0f);
  height_ = 0.0f;
  pending_ = 0;
}

void LazyLayout::invalidate(float width, const LayoutStyle& style, bool keep_heights) {
  width_ = width;
  style_ = &style;
  gap_ = block_gap(style);
  for (std::size_t k = 0; k < units_.size(); ++k) {
    Unit& u = units_[k];
    if (!keep_heights || !u.laid) u.height = estimated_height(sketches_[k], width, style);
    // The old layout stays until the block is laid out again: freeing a
    // hundred thousand of them here would cost this frame tens of ms.
    u.laid = false;
  }
  pending_ = units_.size();
  changed_from_ = 0;
  update_offsets();
}

void LazyLayout::lay_out(std::size_t k) {
  Unit& u = units_[k];
  if (u.laid) return;
  // Most blocks make no strings of their own: they lay out into the shared
  // scratch arena, and only a block that made some keeps one.
  StringArena& arena = u.arena ? *u.arena : scratch_;
  arena.clear();
  u.laid_block = lay_out_block(*doc_, tops_[k], width_, *style_, arena);
  if (!u.arena && !(scratch_.strings.empty() && scratch_.shaped.empty()))
    u.arena = std::make_unique<StringArena>(std::move(scratch_));
  u.laid = true;
  --pending_;
  ++laid_count_;
  if (u.laid_block.height != u.height) {
    u.height = u.laid_block.height;
    changed_from_ = std::min(changed_from_, k + 1);
  }
}

void LazyLayout::next_offset(std::size_t k) {
  if (changed_from_ != k + 1) return;
  if (k + 1 < units_.size()) offsets_[k + 1] = offsets_[k] + units_[k].height + gap_;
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
  for (; k < units_.size(); ++k) offsets_[k] = offsets_[k - 1] + units_[k - 1].height + gap_;
  height_ = offsets_.back() + units_.back().height;
  changed_from_ = static_cast<std::size_t>(-1);
}

const LaidBlock& LazyLayout::block(std::size_t k) {
  if (!units_[k].laid) {
    lay_out(k);
    update_offsets();
  }
  return units_[k].laid_block;
}

std::size_t LazyLayout::block_at(float y) const {
  const auto after = std::upper_bound(offsets_.begin(), offsets_.end(), y);
  return after == offsets_.begin() ? 0 : static_cast<std::size_t>(after - offsets_.begin()) - 1;
}

Place LazyLayout::place_at(float y) const {
  if (units_.empty()) return {};
  const std::size_t k = block_at(y);
  const float span = std::max(units_[k].height + gap_, 1.0f);
  return {k, (y - offsets_[k]) / span};
}

float LazyLayout::y_of(const Place& place) {
  if (place.block >= units_.size()) return height_;
  block(place.block);
  return offsets_[place.block] + place.fraction * std::max(units_[place.block].height + gap_, 1.0f);
}

void LazyLayout::lay_out_band(float top, float bottom) {
  if (units_.empty()) return;
  // Laying out a block moves those below it: the walk keeps the next
  // block's offset current as it goes.
  for (std::size_t k = block_at(top); k < units_.size() && offsets_[k] <= bottom; ++k) {
    lay_out(k);
    next_offset(k);
  }
  update_offsets();
}

void LazyLayout::lay_out_through(float bottom) {
  for (std::size_t k = 0; k < units_.size() && offsets_[k] <= bottom; ++k) {
    lay_out(k);
    next_offset(k);
  }
  update_offsets();
}

bool LazyLayout::lay_out_more(std::size_t from, std::chrono::steady_clock::time_point deadline) {
  const std::size_t n = units_.size();
  from = std::min(from, n);
  std::size_t k = from;
  bool first = true;
  while (pending_ > 0 && (first || std::chrono::steady_clock::now() < deadline)) {
    while (units_[k].laid) k = k + 1 < n ? k + 1 : 0;
    lay_out(k);
    first = false;
  }
  update_offsets();
  return pending_ > 0;
}

}  // namespace markdown
