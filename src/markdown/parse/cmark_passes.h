// What the parser's phases share: cmark's parser as they set it up and its
// passes run within a tree budget, the builder that turns a tree into the
// model, and the places where a long text may be cut into slices.
// Internal to the parser: only its own files see cmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern "C" {
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
// Footnote reference ordinals and definition counts have no accessor; the
// node-type variables of tables and strikethrough live in these.
#include <node.h>
// A sliced text's reference definitions are found in a first pass and put
// into each slice's reference map: it has no accessor either.
#include <map.h>
#include <parser.h>
#include <references.h>
#include <strikethrough.h>
#include <table.h>
}

#include "markdown/model/anchors.h"
#include "markdown/model/limits.h"
#include "markdown/model/model.h"
#include "markdown/parse/tree_budget.h"

namespace markdown::detail {

// --- cmark's parser and its passes within a budget (cmark_passes.cpp) ---

struct Extensions {
  cmark_syntax_extension* definition_list;
  cmark_syntax_extension* table;
  cmark_syntax_extension* strikethrough;
  cmark_syntax_extension* tasklist;
};

const Extensions& extensions();

// A link reference definition as cmark keeps it: the label normalised.
struct Reference {
  std::string label;
  std::string url;
  std::string title;
};

// A budgeted parse's work: it may be left by longjmp at any allocation, so
// it holds nothing with a destructor.
struct ParseJob {
  const Extensions* extensions;
  std::string_view markdown;
  // Definitions made elsewhere in a sliced text; null for a whole text.
  const std::vector<Reference>* references = nullptr;
  cmark_parser* parser = nullptr;  // made by the block pass, for the inline pass
};

// `footnotes` off for a text that holds no "[^", which can then be neither
// a footnote nor its reference: cmark walks the whole tree twice more to
// number them.
cmark_parser* new_parser(cmark_mem* mem, const Extensions& extensions, bool footnotes = true);

// Feeds `text` and reads its last line at once. cmark holds a last line
// without a line end until the parse finishes, and then reads it as if it
// had one: with one given now, the blocks it starts are there already.
void feed_whole_lines(cmark_parser* parser, std::string_view text);

// cmark stops a text node at each run of these and keeps a node, often
// more, for every run: a README has about one run in ten bytes and a tree of
// some 20 bytes per input byte; texts built to hurt have one in three and
// 150-230. When even a generous guess from their count is twice the budget,
// the whole parse is not tried: it would only be abandoned.
bool clearly_over_budget(std::string_view text);

// A tree parsed within its budget, which owns it.
struct Tree {
  std::unique_ptr<TreeBudget> budget;
  cmark_node* root = nullptr;
  double taken = 0.0;  // the most of the budget it took
};

// A text through cmark's block pass within its budget, which owns all it
// made; no parser when the blocks did not fit. The pass touches nothing
// another parse uses: a slice's may run on a thread of its own beside the
// inline pass of the slice before.
struct FedText {
  std::unique_ptr<TreeBudget> budget;
  ParseJob job;
  std::size_t limit = 0;
};

FedText feed_within_budget(const Extensions& ext, std::string_view text, const std::vector<Reference>* references);

// The inline pass edits cmark's global tables of special characters (each
// extension's are added at its start and taken out at its end): it runs
// only on the thread that holds parse's lock, never beside another.
std::optional<Tree> finish_within_budget(const Extensions& ext, FedText fed);

// The tree of `text`, or nothing when it did not fit its budget.
std::optional<Tree> parse_within_budget(const Extensions& ext, std::string_view text,
                                        const std::vector<Reference>* references);

// --- The model from cmark's tree (build_model.cpp, build_inlines.cpp) ---

inline std::string_view view(const char* s) { return s != nullptr ? std::string_view(s) : std::string_view(); }

// Walks cmark's tree once with its iterator, so no depth the input controls
// ever reaches the call stack: the open blocks and the inline styles live in
// vectors instead.
class Builder {
 public:
  explicit Builder(Document& doc) : doc_(doc) { open_block(BlockKind::document); }

  // Adds the blocks of a tree (of the whole text, or of one slice of it) to
  // the document.
  // `continued`: the tree's first block goes on with the document's last
  // one, a table or list cut in two between rows or items (a table's part
  // comes with its header row again, which is left out). `loose_join`: a
  // blank line came between the two parts of a list. The tree is left
  // whole: its budget frees it all at once.
  // `code`, when given, is the literal of the tree's one code block, which
  // cmark was not given to gather.
  void add(cmark_node* root, bool continued = false, bool loose_join = false,
           std::optional<std::string_view> code = std::nullopt);

  void add_subtree(cmark_node* top);

  // A slice of text no budget could parse, shown as it is written.
  void add_plain(std::string_view text);

  // `added`: the part of the whole text added so far. Once it is enough to
  // go by, the model's vectors are given at once the room the whole text
  // needs at the rate so far. Grown by doubling, the old copy beside the
  // new one at the last growth, or the new one beside its trimmed copy, is
  // up to three times what the model holds. Room given too generously
  // costs address space only: pages are touched as they are filled.
  void expect_share(double added);

  void finish();

 private:
  struct Style {
    std::uint16_t style;
    Index link;
  };

  static Index index(std::size_t n) { return static_cast<Index>(n); }

  // Blocks (build_model.cpp).
  Span append(std::string_view s);
  Index add_block(BlockKind kind);
  bool continues_last_top(cmark_node* top, bool continued) const;
  void open_block(BlockKind kind) { open_.push_back(add_block(kind)); }
  void open_text_block(BlockKind kind);
  void close_block();
  std::string heading_text(const Block& b) const;
  void note_html_anchors(std::string_view html, Index block);
  void name_anchors();
  bool in_text_block() const { return !styles_.empty(); }
  void enter(cmark_node* node, cmark_iter* iter);
  void leave(cmark_node* node);
  bool fits(std::size_t cells) const { return cells_ + cells <= max_table_cells; }
  void enter_table(cmark_node* node, cmark_iter* iter);
  void enter_table_row(cmark_node* node, cmark_iter* iter);

  // The runs of a text block (build_inlines.cpp).
  Index add_link(cmark_node* node);
  void add_run(Run run) { doc_.runs.push_back(run); }
  void add_text(std::string_view s, std::uint16_t style, Index link);
  void enter_inline(cmark_node* node, cmark_node_type type);
  void collect_alt_text(cmark_node* node, cmark_event_type event);

  std::optional<std::string_view> code_;
  Document& doc_;
  std::vector<Index> open_;    // blocks whose subtrees are being filled
  Index last_top_ = no_index;  // the last block opened at the top level
  std::vector<Style> styles_;  // inline containers entered in the current text block
  cmark_node* image_ = nullptr;
  Index image_link_ = no_index;
  Index alt_begin_ = 0;
  std::size_t cells_ = 0;
  std::uint32_t footnotes_ = 0;
  std::uint32_t footnote_base_ = 0;  // notes of earlier slices: each slice numbers its own from 1
  SlugCounter slugs_;
  std::vector<std::pair<std::string, Index>> heading_anchors_;
  std::vector<std::pair<std::string, Index>> html_anchors_;
};

// --- Where a long text may be cut (first_pass.cpp, cut_points.cpp) ---

// A place a slice may start: where a top-level block starts, or a row of
// a top-level table or an item of a top-level list, which the slice then
// continues (a table's part is parsed after its header and delimiter rows).
struct Cut {
  // Offsets into a text of at most max_input_bytes.
  std::uint32_t offset = 0;
  std::uint32_t header_begin = 0, header_end = 0;  // a table's header and delimiter rows
  bool continues = false;
  bool loose_join = false;  // the list's items on either side make it loose
  bool unbroken = false;    // a code or HTML block starts here: never cut inside it
  std::uint32_t line = 0;   // cmark's number of the line that starts here
  bool prose = false;       // a paragraph or heading starts here: a long one is cut in pieces
};

// What the first pass over a sliced text finds.
struct Outline {
  std::vector<Cut> cuts;               // ascending
  std::vector<Reference> references;  // in the order they are written
};

Outline outline_of(const Extensions& ext, std::string_view text);

// Whether a slice that starts at `begin` in the middle of a line of text,
// which the slice before ended in, has its first byte escaped: ASCII
// punctuation there could start a block (<!-- an HTML one, which hides
// it) where the line only went on with its text.
bool escapes_first_byte(std::string_view text, std::size_t begin);

// The best place to cut in (from, to]: the last top-level block start,
// else the last row or item; none when there is no cut there.
const Cut* cut_between(const std::vector<Cut>& cuts, std::size_t from, std::size_t to);

const Cut* cut_at(const std::vector<Cut>& cuts, std::size_t offset);

// Where to halve the slice [begin, end): at the cut nearest its middle,
// else at a cut_point.
std::size_t split_point(std::string_view text, std::size_t begin, std::size_t end, const std::vector<Cut>& cuts);

// Where a slice of at most `max` bytes from `from` ends: at a cut, else
// (one block longer than that) at the next cut when the block is code or
// HTML, which no cut may break, else at a cut_point, a line break or a space
// in what was built to hurt. Without `cut_anywhere`, always at the next cut.
// With it, a paragraph or heading longer than a piece starts a slice of its
// own, which ends a piece (or `max`, when smaller) into it.
std::size_t slice_end(std::string_view text, std::size_t from, std::size_t max, const std::vector<Cut>& cuts,
                      bool cut_anywhere);

// --- Slices (slices.cpp) ---

void add_in_slices(Builder& builder, const Extensions& ext, std::string_view text, const ParseLimits& limits);

}  // namespace markdown::detail
