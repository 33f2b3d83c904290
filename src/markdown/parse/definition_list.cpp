#include "markdown/parse/definition_list.h"

// The public extension API cannot move the parser's offset back, read a
// block's blank-line flags or resolve link reference definitions; cmark's
// own extensions use these internal headers for the same reasons.
extern "C" {
#include <buffer.h>
#include <inlines.h>
#include <node.h>
#include <parser.h>
}

namespace markdown {
namespace {

struct Types {
  cmark_node_type list;
  cmark_node_type term;
  cmark_node_type description;
};

const Types& types();

bool space_or_tab(unsigned char c) { return c == ' ' || c == '\t'; }

bool has_flag(const cmark_node* node, int flag) { return (node->flags & flag) != 0; }

void set_flag(cmark_node* node, int flag, bool on) {
  if (on)
    node->flags = static_cast<cmark_node_internal_flags>(node->flags | flag);
  else
    node->flags = static_cast<cmark_node_internal_flags>(node->flags & ~flag);
}

const char* type_string(cmark_syntax_extension*, cmark_node* node) {
  if (node->type == types().list) return "definition_list";
  if (node->type == types().term) return "definition_term";
  if (node->type == types().description) return "definition_description";
  return "<unknown>";
}

int can_contain(cmark_syntax_extension*, cmark_node* node, cmark_node_type child) {
  const Types& t = types();
  if (node->type == t.list) return child == t.term || child == t.description;
  if (node->type == t.term) return CMARK_NODE_TYPE_INLINE_P(child);
  if (node->type == t.description)
    return CMARK_NODE_TYPE_BLOCK_P(child) && child != CMARK_NODE_ITEM && child != t.term &&
           child != t.description;
  return 0;
}

int contains_inlines(cmark_syntax_extension*, cmark_node* node) { return node->type == types().term; }

// Called for each open block of ours at the start of every line. A list
// itself never refuses a line (cmark's lists behave the same): its last
// definition decides, and a line neither takes ends up closing the list when
// it opens a block of its own.
int matches(cmark_syntax_extension*, cmark_parser* parser, unsigned char* input, int,
            cmark_node* container) {
  if (container->type == types().list) return 1;
  if (container->type != types().description) return 0;
  const int width = container->as.list.marker_offset + container->as.list.padding;
  if (parser->indent >= width) {
    cmark_parser_advance_offset(parser, reinterpret_cast<char*>(input), width, true);
    return 1;
  }
  // A blank line may sit inside a definition; whether the definition goes on
  // is up to the line after it.
  if (parser->blank && container->first_child != nullptr) {
    cmark_parser_advance_offset(parser, reinterpret_cast<char*>(input),
                                parser->first_nonspace - parser->offset, false);
    return 1;
  }
  return 0;
}

// What finalize() would do to an open paragraph: link reference definitions
// at its start are registered and leave the text. Without this, terms would
// swallow them.
void resolve_reference_definitions(cmark_parser* parser, cmark_node* paragraph) {
  cmark_strbuf* content = &paragraph->content;
  cmark_chunk rest = {content->ptr, content->size, 0};
  bufsize_t used = 0;
  while (rest.len > 0 && rest.data[0] == '[' &&
         (used = cmark_parse_reference_inline(parser->mem, &rest, parser->refmap)) != 0) {
    rest.data += used;
    rest.len -= used;
  }
  cmark_strbuf_drop(content, content->size - rest.len);
}

bool blank(const cmark_strbuf& text) {
  for (bufsize_t i = 0; i < text.size; ++i)
    if (!space_or_tab(text.ptr[i]) && text.ptr[i] != '\n' && text.ptr[i] != '\r') return false;
  return true;
}

// Turns the paragraph above a ":" line into a list holding it as its term:
// a term written over several lines keeps its soft and hard breaks. The
// paragraph node itself becomes the list: when it is still open, the
// parser's current block and the block this line matched are that very
// node, so it must stay in the tree.
cmark_node* make_list(cmark_syntax_extension* self, cmark_parser* parser, cmark_node* paragraph,
                      bool blank_line_after) {
  if (has_flag(paragraph, CMARK_NODE__OPEN)) resolve_reference_definitions(parser, paragraph);
  cmark_strbuf* content = &paragraph->content;
  if (blank(*content) || !cmark_node_set_type(paragraph, types().list)) return nullptr;
  cmark_node* list = paragraph;
  cmark_node_set_syntax_extension(list, self);
  set_flag(list, CMARK_NODE__OPEN, true);
  set_flag(list, CMARK_NODE__LAST_LINE_BLANK, false);

  bufsize_t size = content->size;
  while (size > 0 && (content->ptr[size - 1] == '\n' || content->ptr[size - 1] == '\r')) --size;
  cmark_node* term = cmark_node_new_with_mem_and_ext(types().term, parser->mem, self);
  term->start_line = list->start_line;
  term->start_column = list->start_column;
  cmark_strbuf_put(&term->content, content->ptr, size);
  cmark_node_append_child(list, term);
  // The loose/tight decision is taken once the document is complete; this
  // is where it learns of the blank line, as it does for every other block.
  set_flag(term, CMARK_NODE__LAST_LINE_BLANK, blank_line_after);
  cmark_strbuf_clear(content);
  return list;
}

cmark_node* try_opening(cmark_syntax_extension* self, int indented, cmark_parser* parser,
                        cmark_node* parent, unsigned char* input, int len) {
  if (indented) return nullptr;
  const bufsize_t marker = parser->first_nonspace;
  if (marker + 1 >= len || input[marker] != ':' || !space_or_tab(input[marker + 1])) return nullptr;
  bufsize_t text = marker + 1;
  while (text < len && space_or_tab(input[text])) ++text;
  // An empty definition is more likely a stray colon than a definition.
  if (text >= len || input[text] == '\n' || input[text] == '\r') return nullptr;

  cmark_node* list = nullptr;
  if (parent->type == types().list) {
    list = parent;  // one more definition for the same terms
  } else if (parent->type == CMARK_NODE_PARAGRAPH) {
    list = make_list(self, parser, parent, false);
  } else if (parent->last_child != nullptr && parent->last_child->type == CMARK_NODE_PARAGRAPH &&
             !has_flag(parent->last_child, CMARK_NODE__OPEN)) {
    // Only a blank line closes a paragraph and leaves it the last block of
    // its container: anything else that closes one is itself a block that
    // comes after it.
    list = make_list(self, parser, parent->last_child, true);
  }
  if (list == nullptr) return nullptr;

  // The marker and the gap after it, measured as a list item's are, so that
  // later lines indented by that width continue the definition and five or
  // more columns start indented code inside it.
  const int marker_offset = parser->indent;
  cmark_parser_advance_offset(parser, reinterpret_cast<char*>(input), marker + 1 - parser->offset, false);
  const bufsize_t saved_offset = parser->offset;
  const bufsize_t saved_column = parser->column;
  const bool saved_partial_tab = parser->partially_consumed_tab;
  while (parser->column - saved_column <= 5 && space_or_tab(input[parser->offset]))
    cmark_parser_advance_offset(parser, reinterpret_cast<char*>(input), 1, true);
  int padding = 1 + (parser->column - saved_column);
  if (padding > 5) {
    parser->offset = saved_offset;
    parser->column = saved_column;
    parser->partially_consumed_tab = saved_partial_tab;
    cmark_parser_advance_offset(parser, reinterpret_cast<char*>(input), 1, true);
    padding = 2;
  }

  cmark_node* description =
      cmark_parser_add_child(parser, list, types().description, static_cast<int>(marker) + 1);
  cmark_node_set_syntax_extension(description, self);
  description->as.list.marker_offset = marker_offset;
  description->as.list.padding = padding;
  return description;
}

// cmark's own rule for lists, followed to the last block of nested
// containers, where the parser leaves the flag.
bool ends_with_blank_line(const cmark_node* node) {
  while (node != nullptr) {
    if (has_flag(node, CMARK_NODE__LAST_LINE_BLANK)) return true;
    const bool container = node->type == CMARK_NODE_LIST || node->type == CMARK_NODE_ITEM ||
                           node->type == types().description;
    if (!container) return false;
    node = node->last_child;
  }
  return false;
}

// Loose when a blank line separates a term from its definition, two
// definitions, or two blocks inside a definition. One between a definition
// and the next term only separates entries, as between the items of a tight
// list.
bool loose(const cmark_node* list) {
  for (const cmark_node* child = list->first_child; child != nullptr; child = child->next) {
    const bool next_entry = child->type == types().description && child->next != nullptr &&
                            child->next->type == types().term;
    if (child->next != nullptr && !next_entry && ends_with_blank_line(child)) return true;
    if (child->type != types().description) continue;
    for (const cmark_node* block = child->first_child; block != nullptr && block->next != nullptr;
         block = block->next)
      if (ends_with_blank_line(block)) return true;
  }
  return false;
}

// A paragraph that turns out to be a term right after a list becomes a list
// of its own during parsing (it cannot join the closed one then: it is the
// parser's current block). Adjacent lists can arise no other way, so here
// they are joined. Each node moves once, however long the list grows.
cmark_node* postprocess(cmark_syntax_extension*, cmark_parser*, cmark_node* root) {
  cmark_iter* iter = cmark_iter_new(root);
  cmark_event_type event;
  while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
    cmark_node* node = cmark_iter_get_node(iter);
    if (node->type != types().list) continue;
    if (event == CMARK_EVENT_ENTER) {
      while (node->next != nullptr && node->next->type == types().list) {
        cmark_node* next = node->next;
        while (next->first_child != nullptr) cmark_node_append_child(node, next->first_child);
        cmark_node_free(next);
      }
    } else {
      node->as.list.tight = !loose(node);
    }
  }
  cmark_iter_free(iter);
  return nullptr;
}

struct Extension {
  cmark_syntax_extension* extension;
  Types types;
};

const Extension& instance() {
  static const Extension made = [] {
    Extension e{};
    e.extension = cmark_syntax_extension_new("definition_list");
    e.types.list = cmark_syntax_extension_add_node(0);
    e.types.term = cmark_syntax_extension_add_node(0);
    e.types.description = cmark_syntax_extension_add_node(0);
    cmark_syntax_extension_set_match_block_func(e.extension, matches);
    cmark_syntax_extension_set_open_block_func(e.extension, try_opening);
    cmark_syntax_extension_set_get_type_string_func(e.extension, type_string);
    cmark_syntax_extension_set_can_contain_func(e.extension, can_contain);
    cmark_syntax_extension_set_contains_inlines_func(e.extension, contains_inlines);
    cmark_syntax_extension_set_postprocess_func(e.extension, postprocess);
    return e;
  }();
  return made;
}

const Types& types() { return instance().types; }

}  // namespace

cmark_syntax_extension* definition_list_extension() { return instance().extension; }
cmark_node_type definition_list_type() { return types().list; }
cmark_node_type definition_term_type() { return types().term; }
cmark_node_type definition_description_type() { return types().description; }

bool definition_list_tight(cmark_node* list) {
  return list != nullptr && list->type == types().list && list->as.list.tight;
}

}  // namespace markdown
