// Markdown text to the document model, through cmark-gfm: CommonMark with
// tables, strikethrough, task lists, footnotes and definition lists. Raw HTML
// is kept as text; bare URLs are not turned into links.
#pragma once

#include <cstddef>
#include <string_view>

#include "markdown/model/model.h"

namespace markdown {

// A document keeps at most this many table cells. cmark fills every short
// row up to the header's width (at most 524,288 padded cells per table), so a
// few lines of pipes can ask for millions of cells; in the model each one is
// a block and a layout box. Two hundred thousand is far beyond any real
// README's tables and keeps the model within a few tens of megabytes. Rows
// that would exceed it are left out (counted in Document::dropped_table_rows),
// and a table whose header row alone does not fit is left out whole.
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

// Safe from any thread; parses from two threads run one after the other
// (cmark-gfm keeps the characters that may start inline markup in global
// tables, which every parse edits).
Document parse(std::string_view markdown, const ParseLimits& limits = {});

}  // namespace markdown
