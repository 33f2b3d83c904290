// Structural promises of the document model that layout code relies on
// without checking: they hold for every document parse() returns.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "markdown/model/model.h"

namespace markdown::testing {

// Pre-order with consistent parent links, subtree ends and depths; runs only
// in blocks that hold text, in order and without gaps; every span inside the
// text; every link index valid.
::testing::AssertionResult well_formed(const Document& doc);

// The text of a block's runs as drawn: soft breaks as spaces, hard breaks as
// new lines, images as their alt text.
std::string plain_text(const Document& doc, Index block);

// Index of the first block of the kind at or after `from`, or no_index.
Index find(const Document& doc, BlockKind kind, Index from = 0);

}  // namespace markdown::testing
