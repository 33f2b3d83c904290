// The document as plain text, the way a copy gives it: soft breaks as
// spaces, hard breaks and block ends as new lines, a blank line between
// blocks, list items one per line with their marker ("- ", "1. ", "[x] "),
// table rows one per line with their cells between tabs, code as written,
// images as their alt text, an alert's title in place of its marker, raw
// HTML left out. Works on the model alone.
#pragma once

#include <string>

#include "markdown/model/model.h"

namespace markdown {

// The text of the positions in `range` (byte offsets into Document::text).
// A list item's marker (or a footnote's label) comes with it when the range
// holds the start of the item's text.
std::string copy_text(const Document& doc, Span range);

// What a triple-click selects around `position`: its paragraph, heading or
// term, its whole list item, its table cell, or its line of code; an empty
// span where no text block shows the position.
Span block_span_at(const Document& doc, Index position);

// What a double-click selects around `position`: the word (by Unicode word
// boundaries, with dictionaries for scripts written without spaces) in its
// block's shown text, across style runs ("**ne**grito" is one word); an
// empty span where no text block shows the position.
Span word_span_at(const Document& doc, Index position);

}  // namespace markdown
