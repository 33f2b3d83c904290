// Names a link can point at inside the document: headings by the anchor
// GitHub gives them, and ids and names written in raw HTML. Pure text work;
// the parser fills Document::anchors with it.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "markdown/model/model.h"

namespace markdown {

// GitHub's anchor for a heading's rendered text: lower-cased, everything
// but letters, marks, digits, spaces, '-' and '_' removed, each space made
// a '-'. Nothing is trimmed or collapsed: "a  b" gives "a--b".
std::string heading_slug(std::string_view text);

// Hands out heading anchors in document order: a slug seen before gets
// "-1", "-2"... appended, skipping any name already given.
class SlugCounter {
 public:
  std::string unique(std::string slug);

 private:
  std::unordered_map<std::string, unsigned> seen_;
};

// The anchors a piece of raw HTML declares: `id` on any tag and `name` on
// <a>, with double, single or no quotes, lower-cased like heading slugs so
// that links match them the same way. In the order they appear.
std::vector<std::string> html_anchors(std::string_view html);

// What a link's fragment (the part after '#') is looked up as: percent
// escapes decoded, then lower-cased.
std::string fragment_key(std::string_view fragment);

// The block a link to "#fragment" leads to, or no_index when the document
// has no such anchor.
Index find_anchor(const Document& doc, std::string_view fragment);

}  // namespace markdown
