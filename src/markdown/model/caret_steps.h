// Where a reading caret goes within one block's shown text, a character or
// a word at a time, as a reader counts them: a letter with its marks is one
// character, and a word is a run of letters or digits by Unicode's word
// boundaries (punctuation and spaces are stepped over). Only a short
// stretch of text round the caret is read, so a step costs the same in a
// paragraph of any length.
#pragma once

#include "markdown/model/block_text.h"

namespace markdown {

// Offsets are BlockText characters, 0 to characters().
Index next_character(const BlockText& text, Index c);
Index previous_character(const BlockText& text, Index c);
// The end of the word at or after c; the text's end when none is.
Index next_word_end(const BlockText& text, Index c);
// The start of the word before c; 0 when none is.
Index previous_word_start(const BlockText& text, Index c);

// Whether a block has a text of its own for BlockText: a paragraph, a
// heading, a table cell, a term, a code block.
bool has_block_text(BlockKind kind);

}  // namespace markdown
