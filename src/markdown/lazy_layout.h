// The document's top-level blocks laid out as they are needed: a block the
// view has not reached stands in with a height estimated from its sketch
// (its text's length, its code lines, its rows), so a new width, style or
// zoom costs the layout of what is on screen, and the rest is laid out a
// slice at a time in later frames. Each block keeps its own strings, so
// laying one out again leaves the others' ops valid.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

#include "markdown/layout.h"
#include "markdown/model.h"

namespace markdown {

// What a top-level block holds, counted once per document, from which its
// height at any width and size is guessed without shaping a word.
struct BlockSketch {
  float prose_bytes = 0.0f;    // text of paragraphs, items, cells
  float prose_blocks = 0.0f;   // blocks holding that text
  float heading_blocks = 0.0f;
  float code_lines = 0.0f;
  float code_blocks = 0.0f;
};

BlockSketch sketch_of(const Document& doc, Index top);
float estimated_height(const BlockSketch& sketch, float width, const LayoutStyle& style);

// A place in the document that survives heights changing around it: a
// top-level block and how far down it, as a fraction of the block and the
// gap after it (below 0 or past 1 above the first block or below the last).
struct Place {
  std::size_t block = 0;
  float fraction = 0.0f;
};

class LazyLayout {
 public:
  LazyLayout();
  ~LazyLayout();
  LazyLayout(const LazyLayout&) = delete;
  LazyLayout& operator=(const LazyLayout&) = delete;

  // A new document: its blocks are sketched, none laid out.
  void reset(const Document& doc);
  // A new width or style: every block goes back to its estimate, or keeps
  // the height it had when `keep_heights` (the same width and sizes, only
  // an image's size changed). `style` must outlive the layout's use of it.
  void invalidate(float width, const LayoutStyle& style, bool keep_heights);

  std::size_t size() const { return units_.size(); }
  bool laid(std::size_t k) const { return units_[k].laid; }
  // Block k, laid out first when it was not: the blocks below it move.
  const LaidBlock& block(std::size_t k);
  const std::vector<Index>& tops() const { return tops_; }
  // First position each block shows (see first_positions).
  const std::vector<Index>& text_starts() const { return text_starts_; }
  // Top of each block below the document's top, estimates counted in.
  const std::vector<float>& offsets() const { return offsets_; }
  float height() const { return height_; }

  // The block a document y falls in (the last one past the end).
  std::size_t block_at(float y) const;
  // The block and the part of it at document y, and back.
  Place place_at(float y) const;
  float y_of(const Place& place);

  // Lays out every block that meets the band [top, bottom] of document y,
  // taking in more as laid-out blocks turn out shorter than their guess.
  void lay_out_band(float top, float bottom);
  // Lays out the blocks from the first down to document y `bottom`.
  void lay_out_through(float bottom);
  // Lays out blocks still estimated, from `from` down and then from the
  // top, at least one and more until `deadline`. False once none is left.
  bool lay_out_more(std::size_t from, std::chrono::steady_clock::time_point deadline);
  std::size_t pending() const { return pending_; }
  // Blocks laid out since the layout was made: tests and benchmarks count
  // what a frame cost with it.
  std::size_t laid_count() const { return laid_count_; }

 private:
  struct Unit {
    // While not `laid`, what the block was laid out to last (or nothing):
    // never read, only replaced.
    LaidBlock laid_block;
    std::unique_ptr<StringArena> arena;
    float height = 0.0f;
    bool laid = false;
  };
  void lay_out(std::size_t k);
  // Offsets below a changed block are brought up to date at once, before
  // anything reads them.
  void update_offsets();
  // During a walk down the blocks: the offset of the block after k, when
  // only k's height has changed since the offsets were current.
  void next_offset(std::size_t k);

  const Document* doc_ = nullptr;
  const LayoutStyle* style_ = nullptr;
  float width_ = 0.0f;
  float gap_ = 0.0f;
  std::vector<Index> tops_;
  std::vector<Index> text_starts_;
  std::vector<BlockSketch> sketches_;
  std::vector<Unit> units_;
  StringArena scratch_;
  std::vector<float> offsets_;
  float height_ = 0.0f;
  std::size_t changed_from_ = static_cast<std::size_t>(-1);
  std::size_t pending_ = 0;
  std::size_t laid_count_ = 0;
};

}  // namespace markdown
