// The first pass over a text that is parsed in slices: cmark's block
// parser, fed a line at a time, finds where slices may start and every link
// reference definition, with its tree pruned as it goes.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/parse/cmark_passes.h"

namespace markdown::detail {
namespace {

struct OutlineJob {
  const Extensions* extensions;
  std::string_view markdown;
  Outline* outline;
};

// Copies the definitions the parser found since the last call; its map
// lists the newest first.
void take_new_references(cmark_parser* parser, std::size_t& taken, std::vector<Reference>& out) {
  const cmark_map* map = parser->refmap;
  if (map->size == taken) return;
  const std::size_t first = out.size();
  const auto text = [](const cmark_chunk& c) {
    return c.len > 0 ? std::string(reinterpret_cast<const char*>(c.data), static_cast<std::size_t>(c.len)) : std::string();
  };
  const cmark_map_entry* entry = map->refs;
  for (std::size_t n = map->size - taken; n > 0 && entry != nullptr; --n, entry = entry->next) {
    const auto* ref = reinterpret_cast<const cmark_reference*>(entry);
    out.push_back(Reference{reinterpret_cast<const char*>(entry->label), text(ref->url), text(ref->title)});
  }
  std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
  taken = map->size;
}

// Whether a piece of text fed up to and with its line feed is one line to
// cmark, for which a carriage return alone also ends a line.
bool one_line(std::string_view line) {
  const std::size_t cr = line.find('\r');
  return cr == std::string_view::npos || (cr + 2 == line.size() && line[cr + 1] == '\n');
}

// cmark's rule for a list: an item followed by another makes the list
// loose when its last block, followed down nested lists, ends with a blank
// line.
bool ends_with_blank_line(const cmark_node* node) {
  while ((node->type == CMARK_NODE_LIST || node->type == CMARK_NODE_ITEM) && node->last_child != nullptr)
    node = node->last_child;
  return (node->flags & CMARK_NODE__LAST_LINE_BLANK) != 0;
}

// The outline needs no closed block: only the last two children of a
// container are kept (a ":" line may still make the block before it a term;
// a table's rows are read against the table's own column count, never
// against the rows before).
void drop_closed_blocks(cmark_node* container) {
  while (container->first_child != nullptr && container->first_child != container->last_child &&
         container->first_child->next != container->last_child)
    cmark_node_free(container->first_child);
}

// The lines of an open code or HTML block are of no use to the outline:
// kept, a block of megabytes would be gathered, and copied as it grows,
// only to be dropped. A fenced block keeps its first line, which becomes
// its info string when it closes.
void drop_code_lines(cmark_node* tip) {
  if (tip == nullptr) return;
  cmark_strbuf& lines = tip->content;
  if (tip->type == CMARK_NODE_HTML_BLOCK || (tip->type == CMARK_NODE_CODE_BLOCK && !tip->as.code.fenced)) {
    cmark_strbuf_clear(&lines);
  } else if (tip->type == CMARK_NODE_CODE_BLOCK) {
    bufsize_t end = 0;
    while (end < lines.size && lines.ptr[end] != '\n' && lines.ptr[end] != '\r') ++end;
    if (end < lines.size && lines.ptr[end] == '\r') ++end;
    if (end < lines.size && lines.ptr[end] == '\n') ++end;
    cmark_strbuf_truncate(&lines, end);
  }
}

// An open fenced code block at the margin takes every line up to its
// closing fence, whatever the line holds: the lines that cannot close it
// are passed over, not fed. They would only be dropped (see
// drop_code_lines), and fed, they made the outline of a block of megabytes
// cost as much as parsing it. A line with a carriage return, which may be
// more than one line to cmark, is fed.
std::size_t past_fenced_lines(const cmark_parser* parser, std::string_view text, std::size_t at) {
  const cmark_node* tip = parser->current;
  if (tip == nullptr || tip->type != CMARK_NODE_CODE_BLOCK || !tip->as.code.fenced || tip->parent != parser->root)
    return at;
  const char fence = static_cast<char>(tip->as.code.fence_char);
  while (at < text.size()) {
    const std::size_t line_end = text.find('\n', at);
    const std::size_t end = line_end == std::string_view::npos ? text.size() : line_end + 1;
    const std::string_view line = text.substr(at, end - at);
    const std::size_t lead = line.find_first_not_of(' ');
    if ((lead <= 3 && line[lead] == fence) || line.find('\r') != std::string_view::npos) return at;
    at = end;
  }
  return at;
}

// Feeds the text a line at a time: a line that starts a new top-level
// block, the one before it closed, or a new row or item of the top-level
// table or list still open, is a place to cut. The tree is pruned as it
// goes, so it stays small. Holds nothing with a destructor (see ParseJob);
// what it found so far stays in the outline if the budget runs out.
cmark_node* outline_blocks(cmark_mem* mem, void* arg) {
  OutlineJob& job = *static_cast<OutlineJob*>(arg);
  std::vector<Cut>& cuts = job.outline->cuts;
  cmark_parser* parser = new_parser(mem, *job.extensions);
  cmark_node* const root = parser->root;
  std::size_t references_taken = 0;
  // The last top-level block, and its last child, as the line before left
  // them. A node is known by its address and its first line: a block that
  // vanished (a paragraph of reference definitions) may leave its address
  // to the next one.
  struct Seen {
    const cmark_node* node = nullptr;
    int line = 0;
    bool is(const cmark_node* n) const { return n == node && (n == nullptr || n->start_line == line); }
  };
  const auto seen = [](const cmark_node* n) { return Seen{n, n != nullptr ? n->start_line : 0}; };
  Seen last, last_inner;
  cmark_node_type last_type = CMARK_NODE_NONE;
  std::size_t header_begin = 0, header_end = 0;
  std::size_t line_start = 0;
  const std::string_view text = job.markdown;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t line_end = text.find('\n', at);
    const std::size_t end = line_end == std::string_view::npos ? text.size() : line_end + 1;
    const int line = parser->line_number + 1;
    feed_whole_lines(parser, text.substr(at, end - at));
    drop_code_lines(parser->current);
    cmark_node* block = root->last_child;
    const cmark_node_type type = block != nullptr ? static_cast<cmark_node_type>(block->type) : CMARK_NODE_NONE;
    const auto offset = static_cast<std::uint32_t>(at);
    // cmark drops a byte order mark at the start of a text: a slice must
    // not start with one that stands anywhere else.
    const bool bom = text.substr(at).starts_with("\xEF\xBB\xBF");
    const bool new_block = !last.is(block);
    if (new_block) {
      // The first block's start is never a place to end a slice, but says
      // what kind of block the text starts with.
      if (!bom && block != nullptr && block->start_line == line &&
          (block->prev == nullptr || !(block->prev->flags & CMARK_NODE__OPEN)))
        cuts.push_back(Cut{offset, 0, 0, false, false,
                           type == CMARK_NODE_CODE_BLOCK || type == CMARK_NODE_HTML_BLOCK,
                           static_cast<std::uint32_t>(line),
                           type == CMARK_NODE_PARAGRAPH || type == CMARK_NODE_HEADING});
    } else if (type == CMARK_NODE_TABLE && last_type != CMARK_NODE_TABLE) {
      // The paragraph above became the table: its last line, the line fed
      // before, is the header, unless a lone carriage return made more
      // lines of either. It is given again to the slices that continue the
      // table, where it is the first line of a text: one that starts with a
      // pipe is a paragraph's line there as anywhere (indented, it would be
      // code; "2." would start a list).
      if (!cuts.empty() && cuts.back().offset <= line_start) cuts.back().prose = false;
      const std::string_view header = text.substr(line_start, at - line_start);
      const std::size_t lead = header.find_first_not_of(' ');
      if (lead != std::string_view::npos && lead < 4 && header[lead] == '|' && one_line(header) &&
          one_line(text.substr(at, end - at))) {
        header_begin = line_start;
        header_end = end;
      }
    } else if (!bom && (type == CMARK_NODE_LIST || (type == CMARK_NODE_TABLE && header_end > 0 && header_end <= at)) &&
               !last_inner.is(block->last_child) && block->last_child != nullptr &&
               block->last_child->start_line == line) {
      const cmark_node* before = block->last_child->prev;
      cuts.push_back(Cut{offset, static_cast<std::uint32_t>(header_begin), static_cast<std::uint32_t>(header_end), true,
                         type == CMARK_NODE_LIST && before != nullptr && ends_with_blank_line(before)});
    }
    // A block may yet take in blocks after its start: a paragraph of link
    // reference definitions vanishes when it closes, and a ":" line then
    // makes the paragraph before it a term. A cut inside it is no cut.
    while (block != nullptr && !cuts.empty() && !cuts.back().continues &&
           cuts.back().line > static_cast<std::uint32_t>(block->start_line))
      cuts.pop_back();
    if (new_block) header_begin = header_end = 0;  // a header is known only for the table it heads
    last = seen(block);
    last_type = type;
    last_inner = seen(block != nullptr ? block->last_child : nullptr);
    drop_closed_blocks(root);
    if (type == CMARK_NODE_LIST || type == CMARK_NODE_BLOCK_QUOTE || type == CMARK_NODE_TABLE) drop_closed_blocks(block);
    take_new_references(parser, references_taken, job.outline->references);
    line_start = at;
    at = past_fenced_lines(parser, text, end);
  }
  // A definition is taken when its paragraph closes: a line at the margin
  // after a blank one closes whatever is still open.
  constexpr std::string_view closing = "\n\nx\n";
  cmark_parser_feed(parser, closing.data(), closing.size());
  take_new_references(parser, references_taken, job.outline->references);
  cmark_parser_free(parser);
  return nullptr;
}

}  // namespace

Outline outline_of(const Extensions& ext, std::string_view text) {
  Outline outline;
  TreeBudget budget(tree_budget_bytes(ParseLimits{}.slice_bytes));
  OutlineJob job{&ext, text, &outline};
  budget.run(outline_blocks, &job);
  return outline;
}

}  // namespace markdown::detail
