// The compact document model the Markdown view lays out and draws: blocks in
// document order (pre-order) with parent links, and inline runs of uniform
// style for the blocks that hold text. Nothing here knows cmark; nothing in
// layout or drawing sees anything else. Walking it never needs recursion.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace markdown {

using Index = std::uint32_t;
inline constexpr Index no_index = 0xFFFFFFFFu;

// A slice of Document::text.
struct Span {
  Index begin = 0;
  Index end = 0;
  bool empty() const { return begin == end; }
};

enum class BlockKind : std::uint8_t {
  document,               // the root, always blocks[0]
  paragraph,              // runs
  heading,                // runs; level 1-6
  code_block,             // literal: the code; info: the fence's info string
  html_block,             // literal: the raw HTML (the view does not draw it)
  block_quote,            // children; alert: which alert it is, if any
  list,                   // children are list_items; ordered, start, tight
  list_item,              // children; task: unchecked/checked for task items
  thematic_break,
  table,                  // children are table_rows; alignments: one per column; dropped_rows
  table_row,              // children are table_cells; header for the first row
  table_cell,             // runs
  footnote_definition,    // children; footnote_label, footnote_number, references
  definition_list,        // children are definition_terms and _descriptions; tight
  definition_term,        // runs
  definition_description, // children
};

enum class Task : std::uint8_t { none, unchecked, checked };
// A block quote whose first line is exactly "[!NOTE]" (or one of the other
// markers, in any case) is an alert: see alerts.h.
enum class Alert : std::uint8_t { none, note, tip, important, warning, caution };
enum class Align : std::uint8_t { none, left, center, right };

struct Block {
  Block() : literal{}, info{} {}

  BlockKind kind = BlockKind::document;
  union {
    std::uint8_t level = 0;  // heading
    Alert alert;             // block_quote
  };
  bool ordered : 1 = false;  // list
  bool tight : 1 = false;    // list, definition_list
  bool header : 1 = false;   // table_row: the header row
  bool fenced : 1 = false;   // code_block
  Task task = Task::none;  // list_item
  Index parent = no_index;
  Index end = 0;           // one past the last block of this block's subtree
  Index depth = 0;         // nesting depth below the document (children of the root: 0)
  Index runs_begin = 0;    // inline runs [runs_begin, runs_end) for text blocks
  Index runs_end = 0;
  // A huge table has as many blocks as cells: fields no kind shares share
  // their room.
  union {
    Span literal;       // code_block and html_block contents
    Span alignments;    // table: into Document::alignments, one per column
  };
  union {
    Span info;            // code_block: the fence's info string
    Span footnote_label;  // footnote_definition: as written in the source
  };
  union {
    std::uint32_t start = 1;        // ordered list: the first number
    std::uint32_t footnote_number;  // footnote_definition: from 1
  };
  union {
    // footnote_definition: how many references point at it; each gets its
    // own way back from the note.
    std::uint32_t references = 0;
    Index dropped_rows;  // table: rows the cell budget left out
  };
};
static_assert(sizeof(Block) == 48);

// Inline styles a run can carry at once.
enum RunStyle : std::uint16_t {
  style_none = 0,
  style_emphasis = 1 << 0,
  style_strong = 1 << 1,
  style_strikethrough = 1 << 2,
  style_code = 1 << 3,         // inline code
  style_link = 1 << 4,         // inside a link: Run::link
  style_superscript = 1 << 5,  // a footnote reference's label
  // The marker line of an alert ("[!NOTE]" and the break after it), which
  // the view shows as the alert's icon and title instead.
  style_alert_marker = 1 << 6,
};

enum class RunKind : std::uint8_t {
  text,         // Run::text
  soft_break,   // shown as a space; Run::text is that space
  hard_break,   // a new line
  image,        // Run::link is the image; Run::text is its alt text (plain)
  footnote_ref, // Run::text is the label as the definition writes it; Run::footnote_number
  html_inline,  // Run::text is the raw HTML (not drawn)
};

struct Run {
  RunKind kind = RunKind::text;
  std::uint16_t style = style_none;
  Span text;
  union {
    Index link = no_index;          // into Document::links (links and images)
    std::uint32_t footnote_number;  // footnote_ref: the note's, from 1
  };
  // image: the link around it when style_link is set (a badge that opens a
  // page); Run::link stays the picture itself.
  Index outer_link = no_index;
  // footnote_ref: which reference to its footnote this is, counting from 1,
  // so the note can lead back to each one.
  Index ordinal = 0;
};

struct Link {
  Span destination;  // exactly as written, after entity and escape decoding
  Span title;
};

// A footnote reference, located: the note it points at, which reference to
// that note it is, and the text block that holds it.
struct FootnoteRef {
  std::uint32_t number = 0;  // the note's number, from 1
  Index ordinal = 0;         // from 1
  Index block = 0;
};

struct Document {
  std::string text;  // every Span points into this
  std::vector<Block> blocks;
  std::vector<Run> runs;
  std::vector<Link> links;
  std::vector<Align> alignments;
  // Table rows left out to keep the model small (see max_table_cells in
  // limits.h), in all tables; each table counts its own.
  Index dropped_table_rows = 0;
  // Where a link to "#name" leads: heading anchors and the ids and names of
  // raw HTML (see anchors.h), each to its block. A heading's anchor wins
  // over an HTML one of the same name.
  std::unordered_map<std::string, Index> anchors;
  // The definition block of footnote n at [n - 1].
  std::vector<Index> footnotes;
  // Every footnote reference, by note number and then ordinal.
  std::vector<FootnoteRef> footnote_refs;

  std::string_view slice(Span s) const { return std::string_view(text).substr(s.begin, s.end - s.begin); }
  // Children of block b are the blocks c in (b, blocks[b].end) with parent b.
};

}  // namespace markdown
