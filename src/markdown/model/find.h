// Finding text as the reader sees it (see shown_text.h), ignoring case by
// Unicode simple case folding or exactly, never across two blocks. Matches
// are ranges of Document::text offsets in document order. The work is done in slices of a
// bounded size, so a large document is searched over several frames and
// the count grows as it goes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/model/model.h"
#include "markdown/model/shown_text.h"

namespace markdown {

// All matches of one query in one document, found a slice at a time.
class Finder {
 public:
  // A new text: what was built for the old one goes.
  void new_document();
  // Finds `query` from the start; an empty query finds nothing.
  void start(std::string_view query, bool exact);
  // Does at most about `budget_bytes` of building and searching; true once
  // every match is found.
  bool advance(const Document& doc, std::size_t budget_bytes);
  bool done() const { return done_; }
  const std::vector<Span>& matches() const { return matches_; }
  const std::string& query() const { return query_; }
  bool exact() const { return exact_; }

 private:
  ShownText& shown() { return exact_ ? exact_text_ : folded_text_; }

  ShownText folded_text_{true};
  ShownText exact_text_{false};
  std::string query_;
  std::string needle_;  // the query as the shown text holds it
  bool exact_ = false;
  std::size_t searched_ = 0;  // shown bytes before this hold no more matches
  bool done_ = true;
  std::vector<Span> matches_;
};

}  // namespace markdown
