#include "markdown/model/find.h"

#include <algorithm>

namespace markdown {

void Finder::new_document() {
  folded_text_ = ShownText(true);
  exact_text_ = ShownText(false);
  start(query_, exact_);
}

void Finder::start(std::string_view query, bool exact) {
  query_ = query;
  exact_ = exact;
  needle_ = exact ? query_ : fold_case(query_);
  searched_ = 0;
  matches_.clear();
  done_ = needle_.empty();
}

bool Finder::advance(const Document& doc, std::size_t budget_bytes) {
  if (done_) return true;
  ShownText& text = shown();
  // Building and searching share the budget: what a step adds to the text
  // is searched in the same step.
  if (!text.whole()) text.extend(doc, budget_bytes);
  const std::string_view hay = text.bytes();
  // Matches never span a block's end: all the text can be searched, but
  // for the last bytes of a block cut short, where a match may go on.
  const std::size_t cut_short = text.ends_inside_block() ? std::min(hay.size(), needle_.size() - 1) : 0;
  const std::size_t limit =
      text.whole() ? std::min(hay.size(), searched_ + budget_bytes) : hay.size() - cut_short;
  while (searched_ < limit) {
    const std::size_t window_end = std::min(hay.size(), limit + needle_.size() - 1);
    const std::size_t at = hay.substr(0, window_end).find(needle_, searched_);
    if (at == std::string_view::npos || at >= limit) {
      searched_ = limit;
      break;
    }
    const Span range = text.source(at, at + needle_.size());
    // A query of line breaks alone finds hard breaks, which cover no
    // character.
    if (!range.empty()) matches_.push_back(range);
    searched_ = at + needle_.size();
  }
  done_ = text.whole() && searched_ >= hay.size();
  return done_;
}

}  // namespace markdown
