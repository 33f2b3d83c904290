// The parser's and the layout's limits, each with its reason, so they can
// be weighed against each other in one place: what the parser keeps of a
// text and a table, the budgets and sizes that bound cmark's trees and a
// long text's slices, and the sizes of the units a frame lays out.
//   [SECTION] Parser
//   [SECTION] Layout
#pragma once

#include <cstddef>
#include <cstdint>

namespace markdown {

// [SECTION] Parser

// A document keeps at most this many table cells. A short row keeps only
// the cells it writes (our cmark-gfm is patched not to pad it to the
// header's width), but a few kilobytes of pipes still write hundreds of
// thousands of cells; in the model each one is a block and a layout box.
// Two hundred thousand is far beyond any real README's tables and keeps the
// model within a few tens of megabytes. Rows that would exceed it are left
// out (counted in Document::dropped_table_rows), and a table whose header
// row alone does not fit is left out whole.
inline constexpr std::size_t max_table_cells = 200000;

// Offsets into Document::text are 32 bits wide, and the text can grow past
// the input (reference links repeat their destinations, footnote references
// their labels). Input beyond this size is cut at the last line break before
// it; nobody writes a README this long.
inline constexpr std::size_t max_input_bytes = std::size_t{512} << 20;

// How a long text is parsed in slices, so its parse tree never exists
// whole: slices end where a top-level block, or a row or item of a huge
// table or list, starts, so cutting changes nothing; only a block longer
// than a slice that is not code or HTML (text built to hurt) is cut at a
// line break or space. Tests shrink these to slice small texts, and turn
// off the cuts that change something.
struct ParseLimits {
  std::size_t whole_text_bytes = std::size_t{4} << 20;  // longer texts are always sliced
  std::size_t slice_bytes = std::size_t{256} << 10;
  // A paragraph is laid out whole, and a long one takes longer than a
  // frame: a text with a top-level paragraph or heading longer than this
  // is parsed again in slices, which cut it into pieces.
  std::size_t long_prose_bytes = std::size_t{128} << 10;
  bool cut_anywhere = true;
};

namespace detail {

// The budget of cmark's tree for a text: a base, and so much per input
// byte. A README's tree takes some 20 bytes per input byte, text built to
// hurt up to 230 (see clearly_over_budget and tree_budget.h). A whole
// text whose tree would not fit is parsed in slices (see parse.cpp).
inline constexpr std::size_t tree_base_bytes = std::size_t{16} << 20;
inline constexpr std::size_t tree_bytes_per_input_byte = 16;
// A slice's tree lives beside the model of the slices before it, which a
// whole text's tree never does.
inline constexpr std::size_t slice_tree_base_bytes = std::size_t{8} << 20;
// A slice whose tree does not fit is halved at the cut nearest its middle,
// else at a line break or a space, down to this size, below which it is
// shown as plain text.
inline constexpr std::size_t min_slice_bytes = std::size_t{4} << 10;

constexpr std::size_t tree_budget_bytes(std::size_t input_bytes, std::size_t base_bytes = tree_base_bytes) {
  return base_bytes + tree_bytes_per_input_byte * input_bytes;
}

// A paragraph is laid out whole, in one frame: a top-level one longer than
// this (built to hurt) is cut into pieces this long at most, each of which
// a frame lays out even in a script that has no spaces.
inline constexpr std::size_t prose_piece_bytes = std::size_t{64} << 10;

}  // namespace detail

// [SECTION] Layout

// A code block of more lines than this many runs, or a list of more items,
// is laid out in runs of these sizes: a run takes a few ms to lay out, so a
// frame lays out what meets the view and stays short whatever the block.
inline constexpr std::uint32_t code_run_lines = 256;
inline constexpr std::uint32_t list_run_items = 128;
inline constexpr std::uint32_t table_run_rows = 128;
inline constexpr std::uint32_t split_min_runs = 8;

// A huge table's runs hold about this many cells at most (a run of a very
// wide table is fewer rows, down to one), and its columns are measured
// this many cells at a time: about 2 ms.
inline constexpr std::size_t table_slice_cells = 16384;

// Nesting deeper than this is laid out at this depth's indentation: a
// 10,000-deep quote would otherwise leave no width for its text.
inline constexpr int max_visual_depth = 24;

// How much of a long text a line with a reach (a table cell, cut at the
// area's edge) takes at a time.
inline constexpr std::size_t reach_slice_bytes = 4096;

}  // namespace markdown
