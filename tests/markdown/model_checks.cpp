/*
 * Walks a parsed document once by index and reports the first broken promise as a gtest assertion
 * result, so a failing test names the block or run at fault. The block pass relies on order: each
 * check uses facts already proved for lower indexes, and a running counter ties the blocks' run
 * ranges to the run list. Runs and links are then checked on their own. Two small helpers let
 * tests read a block's text and look blocks up by kind.
 */
#include "markdown/model_checks.h"

namespace markdown::testing {
namespace {

bool holds_text(BlockKind k) {
  return k == BlockKind::paragraph || k == BlockKind::heading || k == BlockKind::table_cell ||
         k == BlockKind::definition_term;
}

// With begin <= end tested too, bounding end is enough to bound begin. An empty span at the very
// end of the text passes.
bool inside(const Document& doc, Span s) { return s.begin <= s.end && s.end <= doc.text.size(); }

}  // namespace

::testing::AssertionResult well_formed(const Document& doc) {
  const auto n = static_cast<Index>(doc.blocks.size());
  if (n == 0 || doc.blocks[0].kind != BlockKind::document || doc.blocks[0].parent != no_index ||
      doc.blocks[0].end != n)
    return ::testing::AssertionFailure() << "blocks[0] is not a document spanning every block";
  // First run not yet claimed by a block. Each text block must start exactly here, so gaps and
  // overlaps both fail, and the total after the loop shows runs left over.
  Index next_run = 0;
  for (Index i = 1; i < n; ++i) {
    const Block& b = doc.blocks[i];
    // A parent must come earlier, which also makes the upward walk below finish.
    if (b.parent >= i) return ::testing::AssertionFailure() << "block " << i << " has parent " << b.parent;
    const Block& p = doc.blocks[b.parent];
    if (b.end <= i || b.end > p.end)
      return ::testing::AssertionFailure() << "block " << i << " ends at " << b.end << ", its parent at " << p.end;
    const Index expected_depth = b.parent == 0 ? 0 : p.depth + 1;
    if (b.depth != expected_depth)
      return ::testing::AssertionFailure() << "block " << i << " has depth " << b.depth << ", not " << expected_depth;
    // Pre-order: the block before this one is its parent or lies inside
    // it, and every block between that one and the parent ends right here.
    for (Index a = i - 1; a != b.parent; a = doc.blocks[a].parent) {
      // Example: in a list at 1 with an item at 2 and its paragraph at 3, a second item at 4
      // passes only if blocks 3 and 2 both end at 4. Reaching 0 here means the claimed parent is
      // no ancestor of the previous block.
      if (a == 0 || doc.blocks[a].end != i)
        return ::testing::AssertionFailure() << "block " << i << " does not follow its parent's subtree";
    }
    if (holds_text(b.kind)) {
      if (b.runs_begin != next_run || b.runs_end < b.runs_begin || b.runs_end > doc.runs.size())
        return ::testing::AssertionFailure() << "block " << i << " has runs [" << b.runs_begin << ", "
                                             << b.runs_end << ") after run " << next_run;
      next_run = b.runs_end;
    } else if (b.runs_begin != b.runs_end) {
      return ::testing::AssertionFailure() << "block " << i << " holds runs but no text";
    }
    const Span info = b.kind == BlockKind::footnote_definition ? b.footnote_label : b.info;
    if ((b.kind != BlockKind::table && !inside(doc, b.literal)) || !inside(doc, info))
      return ::testing::AssertionFailure() << "block " << i << " points outside the text";
    if (b.kind == BlockKind::table &&
        (b.alignments.begin > b.alignments.end || b.alignments.end > doc.alignments.size()))
      return ::testing::AssertionFailure() << "block " << i << " has bad alignments";
  }
  if (next_run != doc.runs.size())
    return ::testing::AssertionFailure() << doc.runs.size() - next_run << " runs belong to no block";
  for (std::size_t r = 0; r < doc.runs.size(); ++r) {
    const Run& run = doc.runs[r];
    if (!inside(doc, run.text)) return ::testing::AssertionFailure() << "run " << r << " points outside the text";
    const bool has_link = (run.style & style_link) != 0 || run.kind == RunKind::image;
    // A footnote reference is exempt because its link holds the footnote's number, not an index
    // into doc.links.
    if (run.kind != RunKind::footnote_ref && has_link && run.link >= doc.links.size())
      return ::testing::AssertionFailure() << "run " << r << " has link " << run.link;
    if (run.kind == RunKind::image && (run.style & style_link) != 0 && run.outer_link >= doc.links.size())
      return ::testing::AssertionFailure() << "image run " << r << " has no link around it";
  }
  for (const Link& l : doc.links)
    if (!inside(doc, l.destination) || !inside(doc, l.title))
      return ::testing::AssertionFailure() << "a link points outside the text";
  return ::testing::AssertionSuccess();
}

// Reads only the block's own runs, so a container such as a list gives an empty string.
std::string plain_text(const Document& doc, Index block) {
  std::string out;
  const Block& b = doc.blocks[block];
  for (Index r = b.runs_begin; r < b.runs_end; ++r) {
    const Run& run = doc.runs[r];
    if (run.kind == RunKind::soft_break)
      out += ' ';
    else if (run.kind == RunKind::hard_break)
      out += '\n';
    else
      out += doc.slice(run.text);
  }
  return out;
}

// Passing a block's end as `from` skips its whole subtree.
Index find(const Document& doc, BlockKind kind, Index from) {
  for (auto i = from; i < doc.blocks.size(); ++i)
    if (doc.blocks[i].kind == kind) return i;
  return no_index;
}

}  // namespace markdown::testing
