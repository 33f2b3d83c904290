// cmark-gfm as it comes, with the extensions the viewer turns on: what the
// benchmarks time the viewer against.
#pragma once

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <string_view>

class CmarkReference {
 public:
  // Parses the text.
  explicit CmarkReference(std::string_view text) {
    cmark_gfm_core_extensions_ensure_registered();
    parser_ = cmark_parser_new(CMARK_OPT_FOOTNOTES);
    for (const char* name : {"table", "strikethrough", "tasklist"})
      cmark_parser_attach_syntax_extension(parser_, cmark_find_syntax_extension(name));
    cmark_parser_feed(parser_, text.data(), text.size());
    root_ = cmark_parser_finish(parser_);
  }
  ~CmarkReference() {
    cmark_node_free(root_);
    cmark_parser_free(parser_);
  }
  CmarkReference(const CmarkReference&) = delete;
  CmarkReference& operator=(const CmarkReference&) = delete;

  bool parsed() const { return root_ != nullptr; }
  void render_html() const {
    std::free(cmark_render_html(root_, CMARK_OPT_FOOTNOTES, cmark_parser_get_syntax_extensions(parser_)));
  }

 private:
  cmark_parser* parser_ = nullptr;
  cmark_node* root_ = nullptr;
};
