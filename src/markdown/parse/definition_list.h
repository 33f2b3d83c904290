// Definition lists for cmark-gfm, in the style PHP Markdown Extra made
// common:
//
//     Term
//     : What the term means, continued by lines indented
//       past the marker, as in a list item.
//     : A second meaning.
//
// Every line of the paragraph just before the first ":" line is a term. A
// blank line between a term and its definition, or between one entry and the
// next, makes the whole list loose (its definitions then hold paragraphs). A
// ":" line with no paragraph before it stays ordinary text.
//
// Internal to the parser: only its own files see cmark.
#pragma once

#include <cmark-gfm.h>

namespace markdown {

// The extension is made once per process (it registers node types, which
// cmark counts globally) and may be attached to any number of parsers. It must
// be attached before the table extension: for a paragraph, the table's hook
// claims the line whether or not it finds a table, and later extensions never
// see it.
cmark_syntax_extension* definition_list_extension();

// Node types of the extension's blocks: the list, whose children are terms
// and definitions; a term, which holds inlines; a definition, which holds
// blocks.
cmark_node_type definition_list_type();
cmark_node_type definition_term_type();
cmark_node_type definition_description_type();

// Meaningful once the parser has finished.
bool definition_list_tight(cmark_node* list);

}  // namespace markdown
