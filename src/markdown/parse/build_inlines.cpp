// The runs of a text block, from the inline nodes cmark's tree holds under
// a paragraph, heading, table cell or term: text in its styles, code spans,
// breaks, links, images with their alt text, and footnote references.
#include <cstdint>
#include <string_view>

#include "markdown/parse/cmark_passes.h"

namespace markdown::detail {
namespace {

Index number(std::string_view digits) {
  Index n = 0;
  for (const char c : digits) n = n * 10 + static_cast<Index>(c - '0');
  return n;
}

}  // namespace

Index Builder::add_link(cmark_node* node) {
  Link link;
  link.destination = append(view(cmark_node_get_url(node)));
  link.title = append(view(cmark_node_get_title(node)));
  doc_.links.push_back(link);
  return index(doc_.links.size() - 1);
}

// Neighbouring text in one style becomes one run: the view wants it whole
// (it recognises "[!NOTE]" at the start of a quote, for one). cmark joins
// text nodes only among siblings, so markup repeated inside itself
// (*a *b* c*) still leaves pieces in separate nodes. Code spans stay apart:
// each is drawn as its own box.
void Builder::add_text(std::string_view s, std::uint16_t style, Index link) {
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

void Builder::enter_inline(cmark_node* node, cmark_node_type type) {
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
      // the link around it.
      Run run;
      run.kind = RunKind::footnote_ref;
      run.style = static_cast<std::uint16_t>((top.style & ~style_link) | style_superscript);
      run.text = append(view(cmark_node_get_literal(cmark_node_parent_footnote_def(node))));
      run.footnote_number = footnote_base_ + number(view(cmark_node_get_literal(node)));
      run.ordinal = static_cast<Index>(node->footnote.ref_ix);
      add_run(run);
      doc_.footnote_refs.push_back({run.footnote_number, run.ordinal, open_.back()});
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

// What cmark's HTML renderer puts in an image's alt attribute: the text of
// everything inside, markup dropped, line breaks as spaces.
void Builder::collect_alt_text(cmark_node* node, cmark_event_type event) {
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

}  // namespace markdown::detail
