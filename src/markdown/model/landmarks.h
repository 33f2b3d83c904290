// The blocks a reader jumps between with a key, as screen readers do in a
// web page: headings, lists and tables.
#pragma once

#include "markdown/model/model.h"

namespace markdown {

// The first block of `kind` after block `from` (before it when
// `backward`); no_index for none. A list or table nested in one of its
// own kind counts too; from no_index, the search starts at the document's
// start (end).
Index next_block_of(const Document& doc, Index from, BlockKind kind, bool backward);

}  // namespace markdown
