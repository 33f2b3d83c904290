#include "markdown/parse/parse.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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
#include "markdown/parse/definition_list.h"
#include "markdown/parse/handoff.h"
#include "markdown/parse/tree_budget.h"

namespace markdown {
namespace {

struct Extensions {
  cmark_syntax_extension* definition_list;
  cmark_syntax_extension* table;
  cmark_syntax_extension* strikethrough;
  cmark_syntax_extension* tasklist;
};

const Extensions& extensions() {
  static const Extensions found = [] {
    cmark_gfm_core_extensions_ensure_registered();
    return Extensions{definition_list_extension(), cmark_find_syntax_extension("table"),
                      cmark_find_syntax_extension("strikethrough"),
                      cmark_find_syntax_extension("tasklist")};
  }();
  return found;
}

struct IterDeleter {
  void operator()(cmark_iter* i) const { cmark_iter_free(i); }
};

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
cmark_parser* new_parser(cmark_mem* mem, const Extensions& extensions, bool footnotes = true) {
  // Raw HTML stays in the tree whatever the options: only cmark's renderers
  // drop it, and they are not used.
  cmark_parser* parser = cmark_parser_new_with_mem(footnotes ? CMARK_OPT_FOOTNOTES : CMARK_OPT_DEFAULT, mem);
  // Order matters: see definition_list.h.
  cmark_parser_attach_syntax_extension(parser, extensions.definition_list);
  cmark_parser_attach_syntax_extension(parser, extensions.table);
  cmark_parser_attach_syntax_extension(parser, extensions.strikethrough);
  cmark_parser_attach_syntax_extension(parser, extensions.tasklist);
  return parser;
}

// The definitions go in before the slice's own, in the order they were
// written, so the first definition of a label wins as in a whole text. Their
// text stays ours: a chunk that owns nothing is never freed by cmark.
void add_references(cmark_parser* parser, const std::vector<Reference>& references) {
  cmark_map* map = parser->refmap;
  const auto chunk = [](const std::string& s) {
    return cmark_chunk{reinterpret_cast<unsigned char*>(const_cast<char*>(s.data())), static_cast<bufsize_t>(s.size()), 0};
  };
  for (const Reference& r : references) {
    auto* ref = static_cast<cmark_reference*>(map->mem->calloc(1, sizeof(cmark_reference)));
    auto* label = static_cast<unsigned char*>(map->mem->calloc(r.label.size() + 1, 1));
    std::memcpy(label, r.label.data(), r.label.size());
    ref->entry.label = label;
    ref->url = chunk(r.url);
    ref->title = chunk(r.title);
    ref->entry.age = map->size;
    ref->entry.next = map->refs;
    ref->entry.size = static_cast<std::size_t>(r.url.size() + r.title.size());
    map->refs = &ref->entry;
    ++map->size;
  }
}

// Feeds `text` and reads its last line at once. cmark holds a last line
// without a line end until the parse finishes, and then reads it as if it
// had one: with one given now, the blocks it starts are there already.
void feed_whole_lines(cmark_parser* parser, std::string_view text) {
  cmark_parser_feed(parser, text.data(), text.size());
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') cmark_parser_feed(parser, "\n", 1);
}

// cmark's block pass: the blocks, their text not yet parsed for inlines.
cmark_node* feed_tree(cmark_mem* mem, void* arg) {
  ParseJob& job = *static_cast<ParseJob*>(arg);
  job.parser = new_parser(mem, *job.extensions, job.markdown.find("[^") != std::string_view::npos);
  if (job.references != nullptr) add_references(job.parser, *job.references);
  feed_whole_lines(job.parser, job.markdown);
  return job.parser->root;
}

// The inline pass, footnotes and the extensions' last passes.
cmark_node* finish_tree(cmark_mem*, void* arg) {
  ParseJob& job = *static_cast<ParseJob*>(arg);
  cmark_node* root = cmark_parser_finish(job.parser);
  cmark_parser_free(job.parser);
  job.parser = nullptr;
  return root;
}

std::string_view cut_to_limit(std::string_view markdown) {
  if (markdown.size() <= max_input_bytes) return markdown;
  const std::size_t line_end = markdown.rfind('\n', max_input_bytes - 1);
  if (line_end != std::string_view::npos) return markdown.substr(0, line_end + 1);
  std::size_t end = max_input_bytes;
  while (end > 0 && (static_cast<unsigned char>(markdown[end]) & 0xC0) == 0x80) --end;
  return markdown.substr(0, end);
}

std::string_view view(const char* s) { return s != nullptr ? std::string_view(s) : std::string_view(); }

Align alignment(std::uint8_t a) {
  switch (a) {
    case 'l': return Align::left;
    case 'c': return Align::center;
    case 'r': return Align::right;
    default: return Align::none;
  }
}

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
           std::optional<std::string_view> code = std::nullopt) {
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

  void add_subtree(cmark_node* top) {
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

  // A slice of text no budget could parse, shown as it is written.
  void add_plain(std::string_view text) {
    open_text_block(BlockKind::paragraph);
    add_text(text, style_none, no_index);
    close_block();
    styles_.clear();
  }

  // `added`: the part of the whole text added so far. Once it is enough to
  // go by, the model's vectors are given at once the room the whole text
  // needs at the rate so far. Grown by doubling, the old copy beside the
  // new one at the last growth, or the new one beside its trimmed copy, is
  // up to three times what the model holds. Room given too generously
  // costs address space only: pages are touched as they are filled.
  void expect_share(double added) {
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

  void finish() {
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

 private:
  struct Style {
    std::uint16_t style;
    Index link;
  };

  static Index index(std::size_t n) { return static_cast<Index>(n); }

  Span append(std::string_view s) {
    const Index begin = index(doc_.text.size());
    doc_.text.append(s);
    return Span{begin, index(doc_.text.size())};
  }

  Index add_block(BlockKind kind) {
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
  bool continues_last_top(cmark_node* top, bool continued) const {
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

  void open_block(BlockKind kind) { open_.push_back(add_block(kind)); }

  void open_text_block(BlockKind kind) {
    open_block(kind);
    styles_.assign(1, Style{style_none, no_index});
  }

  void close_block() {
    Block& b = doc_.blocks[open_.back()];
    b.end = index(doc_.blocks.size());
    if (in_text_block()) b.runs_end = index(doc_.runs.size());
    if (b.kind == BlockKind::heading) {
      std::string slug = slugs_.unique(heading_slug(heading_text(b)));
      if (!slug.empty()) heading_anchors_.emplace_back(std::move(slug), open_.back());
    }
    open_.pop_back();
  }

  // The heading as GitHub's page shows it in text: link and code text
  // included, a footnote reference as its number, images and raw HTML as
  // nothing.
  std::string heading_text(const Block& b) const {
    std::string text;
    for (Index r = b.runs_begin; r < b.runs_end; ++r) {
      const Run& run = doc_.runs[r];
      if (run.kind == RunKind::text) text += doc_.slice(run.text);
      if (run.kind == RunKind::footnote_ref) text += std::to_string(run.link);
    }
    return text;
  }

  void note_html_anchors(std::string_view html, Index block) {
    for (std::string& anchor : html_anchors(html)) html_anchors_.emplace_back(std::move(anchor), block);
  }

  void name_anchors() {
    for (auto& [anchor, block] : heading_anchors_) doc_.anchors.emplace(std::move(anchor), block);
    for (auto& [anchor, block] : html_anchors_) doc_.anchors.emplace(std::move(anchor), block);
    std::stable_sort(doc_.footnote_refs.begin(), doc_.footnote_refs.end(),
                     [](const FootnoteRef& a, const FootnoteRef& b) {
                       return a.number != b.number ? a.number < b.number : a.ordinal < b.ordinal;
                     });
  }

  bool in_text_block() const { return !styles_.empty(); }

  Index add_link(cmark_node* node) {
    Link link;
    link.destination = append(view(cmark_node_get_url(node)));
    link.title = append(view(cmark_node_get_title(node)));
    doc_.links.push_back(link);
    return index(doc_.links.size() - 1);
  }

  void add_run(Run run) { doc_.runs.push_back(run); }

  // Neighbouring text in one style becomes one run: the view wants it whole
  // (it recognises "[!NOTE]" at the start of a quote, for one). cmark joins
  // text nodes only among siblings, so markup repeated inside itself
  // (*a *b* c*) still leaves pieces in separate nodes. Code spans stay apart:
  // each is drawn as its own box.
  void add_text(std::string_view s, std::uint16_t style, Index link) {
    if (s.empty()) return;
    const Block& block = doc_.blocks[open_.back()];
    if (doc_.runs.size() > block.runs_begin && (style & style_code) == 0) {
      Run& last = doc_.runs.back();
      if (last.kind == RunKind::text && last.style == style && last.link == link &&
          last.text.end == doc_.text.size()) {
        doc_.text.append(s);
        last.text.end = index(doc_.text.size());
        return;
      }
    }
    Run run;
    run.style = style;
    run.link = link;
    run.text = append(s);
    add_run(run);
  }

  void enter(cmark_node* node, cmark_iter* iter) {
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
        b.info = append(view(cmark_node_get_literal(node)));
        // cmark moves the definitions to the end of the document in the
        // order of their numbers and drops the ones nobody refers to.
        b.start = ++footnotes_;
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

  void leave(cmark_node* node) {
    const cmark_node_type type = cmark_node_get_type(node);
    if (CMARK_NODE_TYPE_INLINE_P(type)) {
      if (in_text_block()) styles_.pop_back();
      return;
    }
    close_block();
    styles_.clear();  // text blocks hold no blocks: whatever closed, no text block is open
  }

  static Index count_children(cmark_node* node) {
    Index n = 0;
    for (cmark_node* c = cmark_node_first_child(node); c != nullptr; c = cmark_node_next(c)) ++n;
    return n;
  }

  bool fits(std::size_t cells) const { return cells_ + cells <= max_table_cells; }

  void enter_table(cmark_node* node, cmark_iter* iter) {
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

  void enter_table_row(cmark_node* node, cmark_iter* iter) {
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

  void enter_inline(cmark_node* node, cmark_node_type type) {
    const Style top = styles_.back();
    switch (type) {
      case CMARK_NODE_TEXT: add_text(view(cmark_node_get_literal(node)), top.style, top.link); return;
      case CMARK_NODE_CODE: {
        Run run;
        run.style = static_cast<std::uint16_t>(top.style | style_code);
        run.link = top.link;
        run.text = append(view(cmark_node_get_literal(node)));
        add_run(run);
        return;
      }
      case CMARK_NODE_SOFTBREAK:
      case CMARK_NODE_LINEBREAK: {
        Run run;
        run.kind = type == CMARK_NODE_SOFTBREAK ? RunKind::soft_break : RunKind::hard_break;
        run.style = top.style;
        run.link = top.link;
        // A soft break shows as a space: the text holds it, so a line's
        // words and the space between them are one stretch of text.
        run.text = type == CMARK_NODE_SOFTBREAK ? append(" ") : Span{index(doc_.text.size()), index(doc_.text.size())};
        add_run(run);
        return;
      }
      case CMARK_NODE_HTML_INLINE: {
        Run run;
        run.kind = RunKind::html_inline;
        run.style = top.style;
        run.link = top.link;
        run.text = append(view(cmark_node_get_literal(node)));
        add_run(run);
        note_html_anchors(doc_.slice(run.text), open_.back());
        return;
      }
      case CMARK_NODE_EMPH: styles_.push_back({static_cast<std::uint16_t>(top.style | style_emphasis), top.link}); return;
      case CMARK_NODE_STRONG: styles_.push_back({static_cast<std::uint16_t>(top.style | style_strong), top.link}); return;
      case CMARK_NODE_LINK: {
        const Index link = add_link(node);
        styles_.push_back({static_cast<std::uint16_t>(top.style | style_link), link});
        return;
      }
      case CMARK_NODE_IMAGE: {
        image_ = node;
        image_link_ = add_link(node);
        alt_begin_ = index(doc_.text.size());
        return;
      }
      case CMARK_NODE_FOOTNOTE_REFERENCE: {
        // The reference is itself a link, to its note: it cannot also carry
        // the link around it, and Run::link holds its number.
        Run run;
        run.kind = RunKind::footnote_ref;
        run.style = static_cast<std::uint16_t>((top.style & ~style_link) | style_superscript);
        run.text = append(view(cmark_node_get_literal(cmark_node_parent_footnote_def(node))));
        run.link = footnote_base_ + number(view(cmark_node_get_literal(node)));
        run.ordinal = static_cast<Index>(node->footnote.ref_ix);
        add_run(run);
        doc_.footnote_refs.push_back({run.link, run.ordinal, open_.back()});
        styles_.push_back(top);
        return;
      }
      default: break;
    }
    if (type == CMARK_NODE_STRIKETHROUGH) {
      styles_.push_back({static_cast<std::uint16_t>(top.style | style_strikethrough), top.link});
      return;
    }
    // Any other inline kind gets an exit event, children or not, and passes
    // the style on unchanged.
    styles_.push_back(top);
  }

  static Index number(std::string_view digits) {
    Index n = 0;
    for (const char c : digits) n = n * 10 + static_cast<Index>(c - '0');
    return n;
  }

  // What cmark's HTML renderer puts in an image's alt attribute: the text of
  // everything inside, markup dropped, line breaks as spaces.
  void collect_alt_text(cmark_node* node, cmark_event_type event) {
    if (node == image_ && event == CMARK_EVENT_EXIT) {
      const Style top = styles_.back();
      Run run;
      run.kind = RunKind::image;
      run.style = top.style;
      run.link = image_link_;
      run.outer_link = top.link;
      run.text = Span{alt_begin_, index(doc_.text.size())};
      add_run(run);
      image_ = nullptr;
      return;
    }
    if (event != CMARK_EVENT_ENTER) return;
    switch (cmark_node_get_type(node)) {
      case CMARK_NODE_TEXT:
      case CMARK_NODE_CODE:
      case CMARK_NODE_HTML_INLINE: doc_.text.append(view(cmark_node_get_literal(node))); break;
      case CMARK_NODE_SOFTBREAK:
      case CMARK_NODE_LINEBREAK: doc_.text.push_back(' '); break;
      default: break;
    }
  }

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
constexpr std::size_t tree_base_bytes = std::size_t{16} << 20;
constexpr std::size_t tree_bytes_per_input_byte = 16;
// A slice's tree lives beside the model of the slices before it, which a
// whole text's tree never does.
constexpr std::size_t slice_tree_base_bytes = std::size_t{8} << 20;
constexpr std::size_t min_slice_bytes = std::size_t{4} << 10;

std::size_t tree_budget_bytes(std::size_t input_bytes, std::size_t base_bytes = tree_base_bytes) {
  return base_bytes + tree_bytes_per_input_byte * input_bytes;
}

// cmark stops a text node at each run of these and keeps a node, often
// more, for every run: a README has about one run in ten bytes and a tree of
// some 20 bytes per input byte; texts built to hurt have one in three and
// 150-230. When even a generous guess from their count is twice the budget,
// the whole parse is not tried: it would only be abandoned.
bool clearly_over_budget(std::string_view text) {
  static constexpr auto markup = [] {
    std::array<bool, 256> is{};
    for (const unsigned char c : std::string_view("*_[]!<`\\&~|\n")) is[c] = true;
    return is;
  }();
  constexpr std::size_t tree_bytes_per_markup_run = 300;
  constexpr std::size_t tree_bytes_per_byte = 4;
  std::size_t runs = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (markup[static_cast<unsigned char>(text[i])] && (i == 0 || text[i - 1] != text[i])) ++runs;
  return runs * tree_bytes_per_markup_run + text.size() * tree_bytes_per_byte > 2 * tree_budget_bytes(text.size());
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

Outline outline_of(const Extensions& ext, std::string_view text) {
  Outline outline;
  TreeBudget budget(tree_budget_bytes(ParseLimits{}.slice_bytes));
  OutlineJob job{&ext, text, &outline};
  budget.run(outline_blocks, &job);
  return outline;
}

// A byte that may start a slice cut out of a line: it starts no block and
// means nothing to the inline parser, so the slice reads it as the line
// did (a letter, or the lead byte of a character past ASCII).
bool starts_a_slice_safely(unsigned char c) { return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c >= 0xC0; }
bool is_ascii_punctuation(unsigned char c) {
  return c > 0x20 && c < 0x7F && !((c | 0x20) >= 'a' && (c | 0x20) <= 'z') && !(c >= '0' && c <= '9');
}

// Where to end a slice of at most `max` bytes, in its second half: after
// the last blank line; else after the last line break, then the last
// space, before a byte that starts a slice safely; else before the last
// such byte; else before the last ASCII punctuation not at a line's start,
// which the slice escapes (see escapes_first_byte); else at a character
// boundary. Cut anywhere else, a piece of a long paragraph could start a
// list, a heading or an HTML block, which hides it. The searches go
// backwards with memrchr: rfind over the whole, which compares at every
// byte, took milliseconds a slice of a text built to hurt.
std::size_t cut_point(std::string_view text, std::size_t max) {
  if (text.size() <= max) return text.size();
  const std::size_t half = max / 2;
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  // The last `mark` in [half, max) after which `fits`, and the cut after it.
  const auto after_last = [&](char mark, const auto& fits) -> std::size_t {
    for (std::size_t to = max; to > half;) {
      const void* found = ::memrchr(text.data() + half, mark, to - half);
      if (found == nullptr) break;
      const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
      if (fits(at)) return at + 1;
      to = at;
    }
    return 0;
  };
  const auto blank_line = [&](std::size_t at) { return at > half && text[at - 1] == '\n'; };
  const auto safe_after = [&](std::size_t at) { return starts_a_slice_safely(byte(at + 1)); };
  if (const std::size_t cut = after_last('\n', blank_line)) return cut;
  if (const std::size_t cut = after_last('\n', safe_after)) return cut;
  if (const std::size_t cut = after_last(' ', safe_after)) return cut;
  std::size_t punctuation = 0;
  for (std::size_t at = max; at > half; --at) {
    if (starts_a_slice_safely(byte(at))) return at;
    if (punctuation == 0 && is_ascii_punctuation(byte(at)) && text[at - 1] != '\n') punctuation = at;
  }
  if (punctuation != 0) return punctuation;
  std::size_t end = max;
  while (end > 0 && (byte(end) & 0xC0) == 0x80) --end;
  return end > 0 ? end : max;
}

// Whether a slice that starts at `begin` in the middle of a line of text,
// which the slice before ended in, has its first byte escaped: ASCII
// punctuation there could start a block (<!-- an HTML one, which hides
// it) where the line only went on with its text.
bool escapes_first_byte(std::string_view text, std::size_t begin) {
  return begin > 0 && begin < text.size() && text[begin - 1] != '\n' && text[begin - 1] != '\r' &&
         is_ascii_punctuation(static_cast<unsigned char>(text[begin]));
}

// Whether the blocks a slice's block pass made end, followed down their
// containers, in a paragraph or heading: a slice cut out of a line ended
// in its text, and the next one goes on with it.
bool ends_in_text(const cmark_node* root) {
  const cmark_node* node = root->last_child;
  while (node != nullptr && node->last_child != nullptr && node->type != CMARK_NODE_PARAGRAPH &&
         node->type != CMARK_NODE_HEADING)
    node = node->last_child;
  return node != nullptr && (node->type == CMARK_NODE_PARAGRAPH || node->type == CMARK_NODE_HEADING);
}

// The best place to cut in (from, to]: the last top-level block start,
// else the last row or item; none when there is no cut there.
const Cut* cut_between(const std::vector<Cut>& cuts, std::size_t from, std::size_t to) {
  const auto after = std::upper_bound(cuts.begin(), cuts.end(), to,
                                      [](std::size_t offset, const Cut& cut) { return offset < cut.offset; });
  const Cut* continuing = nullptr;
  for (auto it = after; it != cuts.begin() && std::prev(it)->offset > from; --it) {
    const Cut& cut = *std::prev(it);
    if (!cut.continues) return &cut;
    if (continuing == nullptr) continuing = &cut;
  }
  return continuing;
}

const Cut* cut_at(const std::vector<Cut>& cuts, std::size_t offset) {
  const auto it = std::lower_bound(cuts.begin(), cuts.end(), offset,
                                   [](const Cut& cut, std::size_t o) { return cut.offset < o; });
  return it != cuts.end() && it->offset == offset ? &*it : nullptr;
}

// Where to halve the slice [begin, end): at the cut nearest its middle,
// else at a cut_point.
std::size_t split_point(std::string_view text, std::size_t begin, std::size_t end, const std::vector<Cut>& cuts) {
  const auto before = [](const Cut& cut, std::size_t offset) { return cut.offset < offset; };
  const auto first = std::upper_bound(cuts.begin(), cuts.end(), begin,
                                      [](std::size_t offset, const Cut& cut) { return offset < cut.offset; });
  const auto past = std::lower_bound(first, cuts.end(), end, before);
  if (first == past) return begin + cut_point(text.substr(begin, end - begin), (end - begin) / 2 + 1);
  const std::size_t middle = begin + (end - begin) / 2;
  const auto at = std::lower_bound(first, past, middle, before);
  if (at == past) return std::prev(at)->offset;
  if (at == first) return at->offset;
  return at->offset - middle < middle - std::prev(at)->offset ? at->offset : std::prev(at)->offset;
}

// A paragraph is laid out whole, in one frame: a top-level one longer than
// this (built to hurt) is cut into pieces this long at most, each of which
// a frame lays out even in a script that has no spaces.
constexpr std::size_t prose_piece_bytes = std::size_t{64} << 10;

// Where the first top-level paragraph or heading longer than a piece
// starts in [from, to): `from` when it holds `from`; `to` when there is none.
std::size_t long_prose_start(const std::vector<Cut>& cuts, std::size_t text_size, std::size_t from, std::size_t to) {
  auto next = std::upper_bound(cuts.begin(), cuts.end(), from,
                               [](std::size_t offset, const Cut& cut) { return offset < cut.offset; });
  bool prose = next != cuts.begin() && std::prev(next)->prose;
  for (std::size_t begin = from; begin < to; ++next) {
    const std::size_t end = next != cuts.end() ? next->offset : text_size;
    if (prose && end - begin > prose_piece_bytes) return begin;
    if (next == cuts.end()) break;
    begin = end;
    prose = next->prose;
  }
  return to;
}

// Where a slice of at most `max` bytes from `from` ends: at a cut, else
// (one block longer than that) at the next cut when the block is code or
// HTML, which no cut may break, else at a cut_point, a line break or a space
// in what was built to hurt. Without `cut_anywhere`, always at the next cut.
// With it, a paragraph or heading longer than a piece starts a slice of its
// own, which ends a piece (or `max`, when smaller) into it.
std::size_t slice_end(std::string_view text, std::size_t from, std::size_t max, const std::vector<Cut>& cuts,
                      bool cut_anywhere) {
  std::size_t end = text.size();
  if (from + max < text.size()) {
    const auto next = std::upper_bound(cuts.begin(), cuts.end(), from + max,
                                       [](std::size_t offset, const Cut& cut) { return offset < cut.offset; });
    const bool unbroken = next != cuts.begin() && std::prev(next)->unbroken;
    if (const Cut* cut = cut_between(cuts, from, from + max)) end = cut->offset;
    else if (!cut_anywhere || unbroken) end = next != cuts.end() ? next->offset : text.size();
    else end = from + cut_point(text.substr(from), max);
  }
  if (!cut_anywhere) return end;
  const std::size_t long_prose = long_prose_start(cuts, text.size(), from, end);
  if (long_prose == end) return end;
  if (long_prose > from) return long_prose;
  return from + cut_point(text.substr(from), std::min(max, prose_piece_bytes));
}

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

FedText feed_within_budget(const Extensions& ext, std::string_view text, const std::vector<Reference>* references) {
  FedText fed{nullptr, ParseJob{&ext, text, references},
              tree_budget_bytes(text.size(), references != nullptr ? slice_tree_base_bytes : tree_base_bytes)};
  fed.budget = std::make_unique<TreeBudget>(fed.limit);
  if (fed.budget->run(feed_tree, &fed.job) == nullptr) fed.job.parser = nullptr;
  return fed;
}

// The inline pass edits cmark's global tables of special characters (each
// extension's are added at its start and taken out at its end): it runs
// only on the thread that holds parse's lock, never beside another.
std::optional<Tree> finish_within_budget(const Extensions& ext, FedText fed) {
  if (fed.job.parser == nullptr) return std::nullopt;
  cmark_node* root = fed.budget->run(finish_tree, &fed.job);
  if (root == nullptr) {
    // Left in the middle of its inline pass, the parse did not take its
    // extensions' characters back out of cmark's global tables: the next
    // parse would split text where it must not.
    cmark_parser* parser = new_parser(cmark_get_default_mem_allocator(), ext);
    cmark_manage_extensions_special_characters(parser, false);
    cmark_parser_free(parser);
    return std::nullopt;
  }
  const double taken = static_cast<double>(fed.budget->peak_bytes()) / static_cast<double>(fed.limit);
  return Tree{std::move(fed.budget), root, taken};
}

// The tree of `text`, or nothing when it did not fit its budget.
std::optional<Tree> parse_within_budget(const Extensions& ext, std::string_view text,
                                        const std::vector<Reference>* references) {
  return finish_within_budget(ext, feed_within_budget(ext, text, references));
}

// What a slice adds to the document: its tree, or, when no budget could
// parse it, its text as written.
struct SliceTree {
  Tree tree;
  const Cut* continuing = nullptr;
  std::string_view plain;
  double added = 0.0;  // the part of the text added with it
  std::optional<std::string_view> code;  // see Builder::add
};

// Adds the slices to the document in the order they were parsed. A long
// text's slices are added on a thread of their own while the next ones are
// parsed. A shorter text may be sliced because its trees are huge for its
// size: it keeps to one tree at a time.
class SliceAdder {
 public:
  SliceAdder(Builder& builder, bool beside) : builder_(builder) {
    if (beside)
      thread_ = std::jthread([this] {
        while (std::optional<SliceTree> slice = slices_.take()) {
          if (slice->tree.root != nullptr) slice->tree.budget->adopt();
          add_now(*slice);
        }
      });
  }
  ~SliceAdder() { finish(); }
  SliceAdder(const SliceAdder&) = delete;
  SliceAdder& operator=(const SliceAdder&) = delete;

  void add(SliceTree slice) {
    if (thread_.joinable()) slices_.put(std::move(slice));
    else add_now(slice);
  }

  void finish() {
    slices_.close();
    if (thread_.joinable()) thread_.join();
  }

 private:
  // The tree goes with the slice: its budget frees its chunks at once.
  void add_now(const SliceTree& slice) {
    const Cut* continuing = slice.continuing;
    if (slice.tree.root != nullptr)
      builder_.add(slice.tree.root, continuing != nullptr, continuing != nullptr && continuing->loose_join,
                   slice.code);
    else
      builder_.add_plain(slice.plain);
    builder_.expect_share(slice.added);
  }

  Builder& builder_;
  Handoff<SliceTree> slices_;
  std::jthread thread_;
};

// A slice that is one fenced code block at the margin, closed or running
// to the text's end, followed by blank lines only: cmark reads its opening
// line alone (the fence and its info string), and its lines are taken as
// written, which is what cmark would gather one by one into a buffer grown
// by doubling and copy again. Carriage returns and NUL bytes, which cmark
// reads otherwise, leave the slice to cmark.
struct FencedCode {
  Tree tree;
  std::string_view code;
};

std::optional<FencedCode> fenced_code(const Extensions& ext, std::string_view slice, bool ends_text,
                                      const std::vector<Reference>& references) {
  if (!(slice.starts_with("```") || slice.starts_with("~~~")) || slice.find('\r') != std::string_view::npos ||
      slice.find('\0') != std::string_view::npos)
    return std::nullopt;
  const std::size_t opening_end = slice.find('\n');
  if (opening_end == std::string_view::npos) return std::nullopt;
  std::optional<Tree> tree = parse_within_budget(ext, slice.substr(0, opening_end + 1), &references);
  if (!tree) return std::nullopt;
  cmark_node* block = cmark_node_first_child(tree->root);
  int length = 0, offset = 0;
  char fence = 0;
  if (block == nullptr || cmark_node_next(block) != nullptr || cmark_node_get_type(block) != CMARK_NODE_CODE_BLOCK ||
      cmark_node_get_fenced(block, &length, &offset, &fence) == 0 || offset != 0)
    return std::nullopt;
  const auto closes = [&](std::string_view line) {
    const std::size_t lead = line.find_first_not_of(' ');
    if (lead > 3 || line[lead] != fence) return false;
    const std::size_t run_end = std::min(line.find_first_not_of(fence, lead), line.size());
    return run_end - lead >= static_cast<std::size_t>(length) &&
           line.find_first_not_of(" \t\n", run_end) == std::string_view::npos;
  };
  const std::size_t code_begin = opening_end + 1;
  for (std::size_t at = code_begin; at < slice.size();) {
    const std::size_t line_end = slice.find('\n', at);
    const std::size_t end = line_end == std::string_view::npos ? slice.size() : line_end + 1;
    if (closes(slice.substr(at, end - at))) {
      if (slice.find_first_not_of(" \t\n", end) != std::string_view::npos) return std::nullopt;
      return FencedCode{std::move(*tree), slice.substr(code_begin, at - code_begin)};
    }
    at = end;
  }
  // Unclosed, it takes the rest of the text; cmark ends a last line
  // without a line feed with one, which a view of the text cannot.
  if (!ends_text || (slice.size() > code_begin && slice.back() != '\n')) return std::nullopt;
  return FencedCode{std::move(*tree), slice.substr(code_begin)};
}

// Puts a slice through cmark's block pass on a thread of its own, while
// the slice before it goes through its inline pass, which is one at a
// time: on two cores a long text's slices take about two thirds of the
// time. One slice at a time.
class Feeder {
 public:
  Feeder(const Extensions& ext, const std::vector<Reference>& references)
      : thread_([this, &ext, &references] {
          while (std::optional<std::string_view> text = texts_.take())
            fed_.put(feed_within_budget(ext, *text, &references));
        }) {}
  ~Feeder() {
    texts_.close();
    if (busy_) (void)fed_.take();
  }
  Feeder(const Feeder&) = delete;
  Feeder& operator=(const Feeder&) = delete;

  // `text` must stay as it is until take() gives its result.
  void start(std::string_view text) {
    texts_.put(text);
    busy_ = true;
  }
  FedText take() {
    busy_ = false;
    return std::move(*fed_.take());
  }

 private:
  Handoff<std::string_view> texts_;
  Handoff<FedText> fed_;
  bool busy_ = false;
  std::jthread thread_;  // last: it starts once everything it uses exists
};

void add_in_slices(Builder& builder, const Extensions& ext, std::string_view text, const ParseLimits& limits) {
  const Outline outline = outline_of(ext, text);
  const bool long_text = text.size() > limits.whole_text_bytes;
  SliceAdder adder(builder, long_text);
  struct Slice {
    std::size_t begin, end;
    bool operator==(const Slice&) const = default;
  };
  // Slices that did not fit are halved; the halves wait here, the next one
  // last. Text of one kind tends to go on alike: a size that had to be
  // halved is where later slices start, grown again after a slice whose
  // tree took well under half its budget.
  std::vector<Slice> pending;
  std::size_t slice_bytes = limits.slice_bytes;
  std::size_t at = 0;
  const auto share = [&](std::size_t end) { return static_cast<double>(end) / static_cast<double>(text.size()); };
  // Where the slice added last ended in the text of a paragraph or heading.
  std::size_t in_text_at = std::string_view::npos;
  // What cmark is given for a slice: a table's part after its header rows,
  // a piece of a line of text with its first byte escaped, else the slice
  // itself; `buffer` holds the first two.
  const auto source_of = [&](const Slice& slice, std::string& buffer, std::size_t text_goes_on_at) {
    const Cut* cut = cut_at(outline.cuts, slice.begin);
    const std::string_view own = text.substr(slice.begin, slice.end - slice.begin);
    if (cut != nullptr && cut->continues && cut->header_end > cut->header_begin) {
      buffer.assign(text.substr(cut->header_begin, cut->header_end - cut->header_begin));
      buffer.append(own);
      return std::string_view(buffer);
    }
    if (cut == nullptr && slice.begin == text_goes_on_at && escapes_first_byte(text, slice.begin)) {
      buffer.assign("\\");
      buffer.append(own);
      return std::string_view(buffer);
    }
    return own;
  };
  // A slice that is one code or HTML block may be a fenced block whose lines
  // are taken as written.
  const auto one_unbroken_block = [&](const Slice& slice) {
    const Cut* cut = cut_at(outline.cuts, slice.begin);
    return cut != nullptr && cut->unbroken && cut_between(outline.cuts, slice.begin, slice.end - 1) == nullptr;
  };
  // The slice whose block pass the feeder is doing, and its text.
  std::optional<Feeder> feeder;
  if (long_text) feeder.emplace(ext, outline.references);
  std::optional<Slice> fed_ahead;
  std::string continued, continued_ahead;
  while (!pending.empty() || at < text.size()) {
    if (pending.empty()) {
      const std::size_t end = slice_end(text, at, slice_bytes, outline.cuts, limits.cut_anywhere);
      pending.push_back(Slice{at, end});
      at = end;
    }
    const Slice slice = pending.back();
    pending.pop_back();
    const Cut* cut = cut_at(outline.cuts, slice.begin);
    const std::size_t size = slice.end - slice.begin;
    std::optional<FedText> fed;
    if (fed_ahead) {
      FedText ahead = feeder->take();
      if (*std::exchange(fed_ahead, std::nullopt) == slice) fed = std::move(ahead);
    }
    if (!fed) {
      const std::string_view source = source_of(slice, continued, in_text_at);
      if (one_unbroken_block(slice)) {
        if (std::optional<FencedCode> code = fenced_code(ext, source, slice.end == text.size(), outline.references)) {
          in_text_at = std::string_view::npos;
          adder.add(SliceTree{std::move(code->tree), nullptr, {}, share(slice.end), code->code});
          continue;
        }
      }
      if (!clearly_over_budget(source)) fed = feed_within_budget(ext, source, &outline.references);
    }
    const bool ends_text = fed && fed->job.parser != nullptr && ends_in_text(fed->job.parser->root);
    // The slice after this one, as it is cut when this one fits, goes
    // through its block pass meanwhile.
    if (feeder) {
      std::optional<Slice> next;
      if (!pending.empty()) next = pending.back();
      else if (at < text.size()) next = Slice{at, slice_end(text, at, slice_bytes, outline.cuts, limits.cut_anywhere)};
      if (next && !one_unbroken_block(*next)) {
        const std::string_view source =
            source_of(*next, continued_ahead, ends_text ? slice.end : std::string_view::npos);
        if (!clearly_over_budget(source)) {
          feeder->start(source);
          fed_ahead = next;
        }
      }
    }
    std::optional<Tree> tree = fed ? finish_within_budget(ext, std::move(*fed)) : std::nullopt;
    if (tree) {
      in_text_at = ends_text ? slice.end : std::string_view::npos;
      if (tree->taken < 0.4) slice_bytes = std::min(slice_bytes * 2, limits.slice_bytes);
      adder.add(SliceTree{std::move(*tree), cut != nullptr && cut->continues ? cut : nullptr, {}, share(slice.end), std::nullopt});
      continue;
    }
    slice_bytes = std::max(std::min(slice_bytes, size / 2), min_slice_bytes);
    const Cut* inside = cut_between(outline.cuts, slice.begin, slice.end - 1);
    if (size <= min_slice_bytes && inside == nullptr) {
      in_text_at = slice.end;
      adder.add(SliceTree{{}, nullptr, text.substr(slice.begin, size), share(slice.end), std::nullopt});
      continue;
    }
    const std::size_t half = split_point(text, slice.begin, slice.end, outline.cuts);
    // The last slice cut so far: what follows its first half is cut again
    // at the smaller size.
    if (pending.empty())
      at = half;
    else
      pending.push_back(Slice{half, slice.end});
    pending.push_back(Slice{slice.begin, half});
  }
  adder.finish();
}

}  // namespace

Document parse(std::string_view markdown, const ParseLimits& limits) {
  // cmark-gfm's inline parser edits global tables: one parse at a time.
  static std::mutex one_at_a_time;
  const std::lock_guard lock(one_at_a_time);
  const Extensions& ext = extensions();  // before any budgeted parse: see TreeBudget::run
  markdown = cut_to_limit(markdown);
  Document doc;
  bool sliced = markdown.size() > limits.whole_text_bytes || clearly_over_budget(markdown);
  if (!sliced) {
    Builder builder(doc);
    bool whole = false;
    if (std::optional<Tree> tree = parse_within_budget(ext, markdown, nullptr)) {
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
    Builder builder(doc);
    add_in_slices(builder, ext, markdown, limits);
    builder.finish();
  }
  // The freed tree was several times the model's size, in small blocks
  // spread over the heap: give their pages back before layout fills it.
  ::malloc_trim(0);
  return doc;
}

}  // namespace markdown
