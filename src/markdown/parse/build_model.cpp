// cmark's tree to the document model: the walk over a tree, the blocks it
// opens and closes, tables and their cap, anchors, and the room the model's
// vectors are given. The runs inside a text block are in build_inlines.cpp.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "markdown/model/alerts.h"
#include "markdown/parse/cmark_passes.h"
#include "markdown/parse/definition_list.h"

namespace markdown::detail {
namespace {

struct IterDeleter {
  void operator()(cmark_iter* i) const { cmark_iter_free(i); }
};

Align alignment(std::uint8_t a) {
  switch (a) {
    case 'l': return Align::left;
    case 'c': return Align::center;
    case 'r': return Align::right;
    default: return Align::none;
  }
}

Index count_children(cmark_node* node) {
  Index n = 0;
  for (cmark_node* c = cmark_node_first_child(node); c != nullptr; c = cmark_node_next(c)) ++n;
  return n;
}

}  // namespace

void Builder::add(cmark_node* root, bool continued, bool loose_join, std::optional<std::string_view> code) {
  code_ = code;
  footnote_base_ = footnotes_;
  // The document block stays open across trees.
  cmark_node* top = cmark_node_first_child(root);
  if (top != nullptr && continues_last_top(top, continued)) {
    open_.push_back(last_top_);
    Block& last = doc_.blocks[last_top_];
    if (last.kind == BlockKind::list) last.tight = last.tight && cmark_node_get_list_tight(top) != 0 && !loose_join;
    if (last.kind == BlockKind::definition_list) last.tight = last.tight && definition_list_tight(top);
    cmark_node* child = cmark_node_first_child(top);
    if (cmark_node_get_type(top) == CMARK_NODE_TABLE && child != nullptr) child = cmark_node_next(child);
    for (; child != nullptr; child = cmark_node_next(child)) add_subtree(child);
    close_block();
    top = cmark_node_next(top);
  }
  for (; top != nullptr; top = cmark_node_next(top)) add_subtree(top);
}

void Builder::add_subtree(cmark_node* top) {
  std::unique_ptr<cmark_iter, IterDeleter> owned(cmark_iter_new(top));
  cmark_iter* iter = owned.get();
  cmark_event_type event;
  while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
    cmark_node* node = cmark_iter_get_node(iter);
    if (image_ != nullptr) {
      collect_alt_text(node, event);
    } else if (event == CMARK_EVENT_ENTER) {
      enter(node, iter);
    } else {
      leave(node);
    }
  }
}

void Builder::add_plain(std::string_view text) {
  open_text_block(BlockKind::paragraph);
  add_text(text, style_none, no_index);
  close_block();
  styles_.clear();
}

void Builder::expect_share(double added) {
  if (added < 1.0 / 16 || added >= 1.0) return;
  const auto grow = [added](auto& v) {
    const auto want = static_cast<std::size_t>(static_cast<double>(v.size()) / added * 1.05);
    // At least half again: an estimate that creeps up must not copy the
    // vector at every slice.
    if (want > v.capacity()) v.reserve(std::clamp(want, v.capacity() + v.capacity() / 2, 8 * v.capacity()));
  };
  grow(doc_.text);
  grow(doc_.blocks);
  grow(doc_.runs);
  grow(doc_.links);
}

void Builder::finish() {
  close_block();
  name_anchors();
  // Room left unused would stay for as long as the document is shown;
  // a little is not worth a copy.
  const auto trim = [](auto& v) {
    if (v.capacity() - v.size() > v.size() / 8) v.shrink_to_fit();
  };
  trim(doc_.text);
  trim(doc_.blocks);
  trim(doc_.runs);
  trim(doc_.links);
  trim(doc_.alignments);
}

Span Builder::append(std::string_view s) {
  const Index begin = index(doc_.text.size());
  doc_.text.append(s);
  return Span{begin, index(doc_.text.size())};
}

Index Builder::add_block(BlockKind kind) {
  Block b;
  b.kind = kind;
  if (!open_.empty()) {
    b.parent = open_.back();
    b.depth = index(open_.size() - 1);
  }
  b.runs_begin = b.runs_end = index(doc_.runs.size());
  b.end = index(doc_.blocks.size() + 1);
  doc_.blocks.push_back(b);
  const Index added = index(doc_.blocks.size() - 1);
  if (open_.size() == 1) last_top_ = added;
  return added;
}

// Whether `top` goes on with the last top-level block, nothing added
// after it: the same kind of table or list cut between rows or items
// (`continued`), or a definition list after one, which a whole text's
// parse joins into one.
bool Builder::continues_last_top(cmark_node* top, bool continued) const {
  if (last_top_ == no_index || doc_.blocks[last_top_].end != index(doc_.blocks.size())) return false;
  const Block& last = doc_.blocks[last_top_];
  const cmark_node_type type = cmark_node_get_type(top);
  if (type == definition_list_type()) return last.kind == BlockKind::definition_list;
  if (!continued) return false;
  if (type == CMARK_NODE_TABLE)
    return last.kind == BlockKind::table && last.alignments.end - last.alignments.begin == cmark_gfm_extensions_get_table_columns(top);
  return type == CMARK_NODE_LIST && last.kind == BlockKind::list &&
         last.ordered == (cmark_node_get_list_type(top) == CMARK_ORDERED_LIST);
}

void Builder::open_text_block(BlockKind kind) {
  open_block(kind);
  styles_.assign(1, Style{style_none, no_index});
}

void Builder::close_block() {
  Block& b = doc_.blocks[open_.back()];
  b.end = index(doc_.blocks.size());
  if (in_text_block()) b.runs_end = index(doc_.runs.size());
  if (b.kind == BlockKind::block_quote) mark_alert(doc_, open_.back());
  if (b.kind == BlockKind::heading) {
    std::string slug = slugs_.unique(heading_slug(heading_text(b)));
    if (!slug.empty()) heading_anchors_.emplace_back(std::move(slug), open_.back());
  }
  open_.pop_back();
}

// The heading as GitHub's page shows it in text: link and code text
// included, a footnote reference as its number, images and raw HTML as
// nothing.
std::string Builder::heading_text(const Block& b) const {
  std::string text;
  for (Index r = b.runs_begin; r < b.runs_end; ++r) {
    const Run& run = doc_.runs[r];
    if (run.kind == RunKind::text) text += doc_.slice(run.text);
    if (run.kind == RunKind::footnote_ref) text += std::to_string(run.footnote_number);
  }
  return text;
}

void Builder::note_html_anchors(std::string_view html, Index block) {
  for (std::string& anchor : html_anchors(html)) html_anchors_.emplace_back(std::move(anchor), block);
}

void Builder::name_anchors() {
  for (auto& [anchor, block] : heading_anchors_) doc_.anchors.emplace(std::move(anchor), block);
  for (auto& [anchor, block] : html_anchors_) doc_.anchors.emplace(std::move(anchor), block);
  std::stable_sort(doc_.footnote_refs.begin(), doc_.footnote_refs.end(),
                   [](const FootnoteRef& a, const FootnoteRef& b) {
                     return a.number != b.number ? a.number < b.number : a.ordinal < b.ordinal;
                   });
}

void Builder::enter(cmark_node* node, cmark_iter* iter) {
  const cmark_node_type type = cmark_node_get_type(node);
  switch (type) {
    case CMARK_NODE_BLOCK_QUOTE: open_block(BlockKind::block_quote); return;
    case CMARK_NODE_LIST: {
      open_block(BlockKind::list);
      Block& b = doc_.blocks[open_.back()];
      b.ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
      if (b.ordered) b.start = static_cast<std::uint32_t>(cmark_node_get_list_start(node));
      b.tight = cmark_node_get_list_tight(node) != 0;
      return;
    }
    case CMARK_NODE_ITEM: {
      open_block(BlockKind::list_item);
      if (std::strcmp(cmark_node_get_type_string(node), "tasklist") == 0)
        doc_.blocks[open_.back()].task =
            cmark_gfm_extensions_get_tasklist_item_checked(node) ? Task::checked : Task::unchecked;
      return;
    }
    case CMARK_NODE_CODE_BLOCK: {
      Block& b = doc_.blocks[add_block(BlockKind::code_block)];
      b.literal = append(code_ ? *std::exchange(code_, std::nullopt) : view(cmark_node_get_literal(node)));
      b.info = append(view(cmark_node_get_fence_info(node)));
      int length = 0, offset = 0;
      char fence = 0;
      b.fenced = cmark_node_get_fenced(node, &length, &offset, &fence) != 0;
      return;
    }
    case CMARK_NODE_HTML_BLOCK: {
      const Index block = add_block(BlockKind::html_block);
      doc_.blocks[block].literal = append(view(cmark_node_get_literal(node)));
      note_html_anchors(doc_.slice(doc_.blocks[block].literal), block);
      return;
    }
    case CMARK_NODE_THEMATIC_BREAK: add_block(BlockKind::thematic_break); return;
    case CMARK_NODE_PARAGRAPH: open_text_block(BlockKind::paragraph); return;
    case CMARK_NODE_HEADING:
      open_text_block(BlockKind::heading);
      doc_.blocks[open_.back()].level = static_cast<std::uint8_t>(cmark_node_get_heading_level(node));
      return;
    case CMARK_NODE_FOOTNOTE_DEFINITION: {
      open_block(BlockKind::footnote_definition);
      Block& b = doc_.blocks[open_.back()];
      b.footnote_label = append(view(cmark_node_get_literal(node)));
      // cmark moves the definitions to the end of the document in the
      // order of their numbers and drops the ones nobody refers to.
      b.footnote_number = ++footnotes_;
      b.references = static_cast<std::uint32_t>(node->footnote.def_count);
      doc_.footnotes.push_back(open_.back());
      return;
    }
    default: break;
  }
  if (type == CMARK_NODE_TABLE) return enter_table(node, iter);
  if (type == CMARK_NODE_TABLE_ROW) return enter_table_row(node, iter);
  if (type == CMARK_NODE_TABLE_CELL) return open_text_block(BlockKind::table_cell);
  if (type == definition_list_type()) {
    open_block(BlockKind::definition_list);
    doc_.blocks[open_.back()].tight = definition_list_tight(node);
    return;
  }
  if (type == definition_term_type()) return open_text_block(BlockKind::definition_term);
  if (type == definition_description_type()) return open_block(BlockKind::definition_description);
  if (in_text_block()) return enter_inline(node, type);
  // Nothing else is made with the extensions in use; a block of unknown
  // kind is passed over whole, children included.
  cmark_iter_reset(iter, node, CMARK_EVENT_EXIT);
}

void Builder::leave(cmark_node* node) {
  const cmark_node_type type = cmark_node_get_type(node);
  if (CMARK_NODE_TYPE_INLINE_P(type)) {
    if (in_text_block()) styles_.pop_back();
    return;
  }
  close_block();
  styles_.clear();  // text blocks hold no blocks: whatever closed, no text block is open
}

void Builder::enter_table(cmark_node* node, cmark_iter* iter) {
  const std::uint16_t columns = cmark_gfm_extensions_get_table_columns(node);
  // Every row of a table has exactly its header's number of cells. One
  // that cannot keep a row is still there, to say what it left out.
  if (!fits(columns)) {
    const Index rows = count_children(node);
    doc_.dropped_table_rows += rows;
    open_block(BlockKind::table);
    doc_.blocks[open_.back()].dropped_rows = rows;
    close_block();
    cmark_iter_reset(iter, node, CMARK_EVENT_EXIT);
    return;
  }
  open_block(BlockKind::table);
  Block& b = doc_.blocks[open_.back()];
  const std::uint8_t* aligns = cmark_gfm_extensions_get_table_alignments(node);
  b.alignments.begin = index(doc_.alignments.size());
  for (std::uint16_t i = 0; i < columns; ++i) doc_.alignments.push_back(alignment(aligns ? aligns[i] : 0));
  b.alignments.end = index(doc_.alignments.size());
}

void Builder::enter_table_row(cmark_node* node, cmark_iter* iter) {
  const Index cells = count_children(node);
  if (!fits(cells)) {
    ++doc_.dropped_table_rows;
    ++doc_.blocks[open_.back()].dropped_rows;
    cmark_iter_reset(iter, node, CMARK_EVENT_EXIT);
    return;
  }
  cells_ += cells;
  open_block(BlockKind::table_row);
  doc_.blocks[open_.back()].header = cmark_gfm_extensions_get_table_row_is_header(node) != 0;
}

}  // namespace markdown::detail
