// HTML printed from the document model, in the form cmark-gfm's own
// renderer gives with raw HTML let through, plus <dl>/<dt>/<dd> for
// definition lists. It exists to check the model against cmark-gfm's test
// suite and to state expectations in tests; the viewer never links it.
//
// Runs keep styles, not the tree of tags they came from. Tags are reopened
// from the styles, the one that lasts longest outermost, so markup written
// twice (emphasis inside emphasis) prints once, and styles that start and end
// together nest in a fixed order: link, strikethrough, emphasis, strong.
#pragma once

#include <string>

#include "markdown/model/model.h"

namespace markdown {

std::string to_html(const Document& doc);

}  // namespace markdown
