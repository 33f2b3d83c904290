// The document laid out as it is needed, in units: a top-level block, or a
// run of the lines of a huge code block, of the items of a huge list or of
// the rows of a huge table. A
// unit the view has not reached stands in with a height estimated from its
// sketch (its text's length, its code lines, its rows), so a new width,
// style or zoom costs the layout of what is on screen, and the rest is laid
// out a slice at a time in later frames. Each unit keeps its own strings,
// so laying one out again leaves the others' ops valid.
#pragma once

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

#include "markdown/layout/layout.h"
#include "markdown/layout/plan.h"
#include "markdown/model/model.h"

namespace markdown {

// A unit's height at a width and style, guessed from its sketch without
// shaping a word.
float estimated_height(const UnitSketch& sketch, float width, const LayoutStyle& style);

// A place in the document that survives heights changing around it: a
// unit and how far down it, as a fraction of the unit and the gap after it
// (below 0 or past 1 above the first unit or below the last).
struct Place {
  std::size_t unit = 0;
  float fraction = 0.0f;
};

// What the layout keeps of one unit. Small: a 10 MB document has a hundred
// thousand units, and only those near the view have ops.
struct UnitLayoutState {
  struct Laid {
    // While not `current`, what the unit was laid out to last: never read,
    // only replaced.
    LaidUnit unit;
    std::unique_ptr<StringArena> arena;
  };
  std::unique_ptr<Laid> ops;  // none until laid out, and after a trim
  float height = 0.0f;
  bool laid = false;
  bool current = false;
  // Laid out with a table's columns estimated: laid out again when they
  // are measured.
  bool rough = false;
};

// A document's plan with the room its layout keeps for each unit, made on
// the thread that plans it: the pages for a hundred thousand units would
// cost the frame that shows the document tens of ms.
struct PreparedLayout {
  PreparedLayout() = default;
  PreparedLayout(LayoutPlan planned)  // NOLINT(google-explicit-constructor): a plan is all it needs
      : plan(std::move(planned)), units(plan.units.size()), offsets(plan.units.size(), 0.0f) {}
  LayoutPlan plan;
  std::vector<UnitLayoutState> units;
  std::vector<float> offsets;
};

class LazyLayout {
 public:
  LazyLayout();
  ~LazyLayout();
  LazyLayout(const LazyLayout&) = delete;
  LazyLayout& operator=(const LazyLayout&) = delete;

  // A new document, planned by plan_layout: none of its units laid out.
  // The document shown before, when given, is freed with its units.
  void reset(const Document& doc, PreparedLayout prepared, Document before = {});
  // A new width or style: every unit goes back to its estimate, or keeps
  // the height it had when `keep_heights` (the same width and sizes, only
  // an image's size changed). `style` must outlive the layout's use of it.
  void invalidate(float width, const LayoutStyle& style, bool keep_heights);

  std::size_t size() const { return units_.size(); }
  // Whether unit k has been laid out at this width and style: its height
  // is the real one, though its ops may have been let go since.
  bool laid(std::size_t k) const { return units_[k].laid; }
  // Unit k, laid out first when it was not: the units below it move.
  const LaidUnit& laid_unit(std::size_t k);
  const Unit& unit(std::size_t k) const { return plan_.units[k]; }
  // The unit whose ops reach down into unit k from above: the first run of
  // a huge code block draws the box around all of its lines, that of a huge
  // table the frame around all of its rows. k otherwise.
  std::size_t box_holder(std::size_t k) const;
  // First position each unit or any unit after it shows (non-decreasing,
  // so a position's unit is found by binary search); the text's size past
  // the last text.
  const std::vector<Index>& text_starts() const { return plan_.text_starts; }
  // Top of each unit below the document's top, estimates counted in.
  const std::vector<float>& offsets() const { return offsets_; }
  float height() const { return height_; }
  // Document y of block b's top (any block, nested ones too); its unit is
  // laid out first.
  float block_y(Index b);
  // The unit whose layout holds block b's top; size() for no block.
  std::size_t unit_of(Index b) const;

  // The unit a document y falls in (the last one past the end).
  std::size_t unit_at(float y) const;
  // The unit and the part of it at document y, and back.
  Place place_at(float y) const;
  float y_of(const Place& place);

  // Lays out every unit that meets the band [top, bottom] of document y,
  // taking in more as laid-out units turn out shorter than their guess.
  void lay_out_band(float top, float bottom);
  // Lays out the units from the first down to document y `bottom`; with
  // FLT_MAX all of them, each huge table's columns measured at once.
  void lay_out_through(float bottom);
  // Measures more of the huge tables whose columns are still estimated,
  // then lays out units still estimated, from `from` down and then from
  // the top, at least one and more until `deadline`. False once none is
  // left.
  bool lay_out_more(std::size_t from, std::chrono::steady_clock::time_point deadline);
  // Units still estimated, and huge tables whose columns are.
  std::size_t pending() const { return pending_ + grids_measuring_; }
  // Once the laid-out units hold more than `budget` bytes, lets go of the
  // ops of every unit outside document y [top, bottom]: a 10 MB document
  // laid out whole takes hundreds of MB. They keep their heights and are
  // laid out again when next needed. No reference from laid_unit() may be held
  // across it.
  void trim(float top, float bottom, std::size_t budget);
  std::size_t laid_bytes() const { return laid_bytes_; }
  // Units laid out since the layout was made: tests and benchmarks count
  // what a frame cost with it.
  std::size_t laid_count() const { return laid_count_; }

 private:
  void lay_out(std::size_t k, bool whole_grid = false);
  // Measures more of table grids until `deadline`; the runs laid out with
  // a grid that is then whole go back to be laid out again.
  void measure_grids(std::chrono::steady_clock::time_point deadline);
  void finish_grid(Index table);
  // Runs `free` on the retiring thread, once the one before has ended.
  template <typename Free>
  void retire(Free free);
  // Lets go of unit k's ops, handing them over.
  std::unique_ptr<UnitLayoutState::Laid> release(std::size_t k);
  // The gap between unit k and the one before: none inside a block.
  float gap_before(std::size_t k) const { return plan_.units[k].first ? gap_ : 0.0f; }
  float span_of(std::size_t k) const;
  // The top of the unit after k. A block's top falls on a whole point: at
  // a scroll of whole points the block is then drawn at the same pixels
  // whatever the estimates above it, where a fraction would move some of
  // its lines, which sit on whole pixels, by one pixel and leave others.
  // The runs of one block follow each other exactly, as in the whole block.
  float top_after(std::size_t k) const {
    const float top = offsets_[k] + units_[k].height + gap_before(k + 1);
    return plan_.units[k + 1].first ? std::round(top) : top;
  }
  // Offsets below a changed unit are brought up to date at once, before
  // anything reads them.
  void update_offsets();
  // During a walk down the units: the offset of the unit after k, when
  // only k's height has changed since the offsets were current.
  void next_offset(std::size_t k);

  const Document* doc_ = nullptr;
  const LayoutStyle* style_ = nullptr;
  float width_ = 0.0f;
  float gap_ = 0.0f;
  LayoutPlan plan_;
  std::vector<UnitLayoutState> units_;
  // Frees the units of the document before, which a hundred thousand laid
  // out blocks make take tens of ms, and the ops a trim lets go of.
  std::thread retiring_;
  // The retiring thread is still freeing.
  std::atomic<bool> retiring_busy_{false};
  StringArena scratch_;
  // The columns of each huge table laid out so far, by its top block, and
  // the style they were measured with.
  std::unordered_map<Index, TableMeasure> grids_;
  std::size_t grids_measuring_ = 0;
  LayoutStyle grid_style_;
  std::vector<float> offsets_;
  float height_ = 0.0f;
  std::size_t changed_from_ = static_cast<std::size_t>(-1);
  std::size_t pending_ = 0;
  std::size_t laid_count_ = 0;
  // What the units' ops hold, stale ones included.
  std::size_t laid_bytes_ = 0;
  // What they held after the last trim: when the units around the view
  // alone pass the budget, the next trim waits until more is laid out.
  std::size_t trimmed_to_bytes_ = 0;
};

}  // namespace markdown
