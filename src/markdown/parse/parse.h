// Markdown text to the document model, through cmark-gfm: CommonMark with
// tables, strikethrough, task lists, footnotes and definition lists. Raw HTML
// is kept as text; bare URLs are not turned into links.
#pragma once

#include <string_view>

#include "markdown/model/limits.h"
#include "markdown/model/model.h"

namespace markdown {

// Safe from any thread; parses from two threads run one after the other
// (cmark-gfm keeps the characters that may start inline markup in global
// tables, which every parse edits).
Document parse(std::string_view markdown, const ParseLimits& limits = {});

}  // namespace markdown
