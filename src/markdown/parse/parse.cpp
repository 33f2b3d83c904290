// The parser's entry: a text cut to what its offsets can address, parsed
// whole when its tree fits the budget and no paragraph in it is too long to
// lay out in a frame, and otherwise handed to the slices.
#include "markdown/parse/parse.h"

#include <malloc.h>

#include <mutex>
#include <optional>
#include <string_view>

#include "markdown/parse/cmark_passes.h"

namespace markdown {
namespace {

std::string_view cut_to_limit(std::string_view markdown) {
  if (markdown.size() <= max_input_bytes) return markdown;
  const std::size_t line_end = markdown.rfind('\n', max_input_bytes - 1);
  if (line_end != std::string_view::npos) return markdown.substr(0, line_end + 1);
  std::size_t end = max_input_bytes;
  while (end > 0 && (static_cast<unsigned char>(markdown[end]) & 0xC0) == 0x80) --end;
  return markdown.substr(0, end);
}

// Whether a top-level paragraph or heading holds more than `bytes` of
// text: the slices cut such a block in pieces.
bool holds_long_prose(const Document& doc, std::size_t bytes) {
  for (const Block& b : doc.blocks) {
    if ((b.kind != BlockKind::paragraph && b.kind != BlockKind::heading) || b.depth != 0) continue;
    std::size_t text = 0;
    for (Index r = b.runs_begin; r < b.runs_end; ++r) text += doc.runs[r].text.end - doc.runs[r].text.begin;
    if (text > bytes) return true;
  }
  return false;
}

}  // namespace

// --- Parsing within a memory budget -------------------------------------
// A text up to ParseLimits::whole_text_bytes is parsed whole when cmark's tree for it
// fits tree_budget_bytes. A longer one, or one whose tree does not fit, is
// parsed in slices, each slice's tree converted and freed before the next.
// A first pass with cmark's block parser finds where the top-level blocks
// start and every link reference definition: a slice ends where a
// top-level block starts, so no block is cut, and each slice is given every
// definition. Only a footnote defined in another slice than its reference
// is lost. A block longer than a slice is cut at a line break, else a
// space, unless it is code or HTML. A slice whose tree does not fit is
// halved at the cut nearest its middle, else at a line break or a space,
// down to min_slice_bytes, below which it is shown as plain text.
Document parse(std::string_view markdown, const ParseLimits& limits) {
  // cmark-gfm's inline parser edits global tables: one parse at a time.
  static std::mutex one_at_a_time;
  const std::lock_guard lock(one_at_a_time);
  const detail::Extensions& ext = detail::extensions();  // before any budgeted parse: see TreeBudget::run
  markdown = cut_to_limit(markdown);
  Document doc;
  bool sliced = markdown.size() > limits.whole_text_bytes || detail::clearly_over_budget(markdown);
  if (!sliced) {
    detail::Builder builder(doc);
    bool whole = false;
    if (std::optional<detail::Tree> tree = detail::parse_within_budget(ext, markdown, nullptr)) {
      builder.add(tree->root);
      builder.finish();
      whole = true;
    }
    // A long paragraph would take more than a frame to lay out: the slices
    // cut it in pieces.
    sliced = !whole || holds_long_prose(doc, limits.long_prose_bytes);
    if (sliced) {
      // The tree's pages, freed, would stay with the heap while the slices
      // build the model beside them.
      doc = Document{};
      ::malloc_trim(0);
    }
  }
  if (sliced) {
    detail::Builder builder(doc);
    detail::add_in_slices(builder, ext, markdown, limits);
    builder.finish();
  }
  // The freed tree was several times the model's size, in small blocks
  // spread over the heap: give their pages back before layout fills it.
  ::malloc_trim(0);
  return doc;
}

}  // namespace markdown
