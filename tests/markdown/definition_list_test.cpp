// Definition lists: which lines make one, what belongs to each definition,
// and when the list is loose. Expectations are written as the HTML of the
// model, which shows structure and looseness at a glance.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "markdown/model_checks.h"
#include "markdown/parse/parse.h"
#include "md2html/html.h"

namespace markdown {
namespace {

// `name` ends up in the test's name, where GoogleTest takes only letters, digits and underscores,
// and no two rows may share one.
struct Case {
  const char* name;
  const char* markdown;
  const char* html;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DefinitionList : public ::testing::TestWithParam<Case> {};

TEST_P(DefinitionList, Parses) {
  const Document doc = parse(GetParam().markdown);
  // Asserted before rendering, so that to_html never walks a tree whose links between blocks are
  // broken.
  ASSERT_TRUE(testing::well_formed(doc));
  EXPECT_EQ(to_html(doc), GetParam().html);
}

// Looseness shows as <p> inside <dd>. A blank line before, between or inside definitions makes the
// whole list loose, even entries without one; a blank line between entries, or after the list,
// does not. Content must reach the column where the first text began: after ":   First" that is 4,
// so "    Second" belongs to the definition and "  Outside" ends the list. With five spaces after
// the colon, one goes with the marker and the other four make indented code. A colon that fails to
// open a definition stays ordinary text.
const Case cases[] = {
    {"TermAndDefinition", "Term\n: Definition\n",
     "<dl>\n<dt>Term</dt>\n<dd>Definition</dd>\n</dl>\n"},
    {"TwoDefinitions", "Term\n: One\n: Two\n",
     "<dl>\n<dt>Term</dt>\n<dd>One</dd>\n<dd>Two</dd>\n</dl>\n"},
    {"LinesAboveAreOneTermWithTheirBreaks", "a\nb\\\nc\n: foo\n",
     "<dl>\n<dt>a\nb<br />\nc</dt>\n<dd>foo</dd>\n</dl>\n"},
    {"ATermOverTwoLinesKeepsItsInlines", "Apple\n*Pear*\n:   Fruit\n",
     "<dl>\n<dt>Apple\n<em>Pear</em></dt>\n<dd>Fruit</dd>\n</dl>\n"},
    {"SecondParagraphIndentedByTheMarkerWidth", "Term\n:   First\n\n    Second\n",
     "<dl>\n<dt>Term</dt>\n<dd>\n<p>First</p>\n<p>Second</p>\n</dd>\n</dl>\n"},
    {"LessIndentedParagraphEndsTheList", "Term\n:   First\n\n  Outside\n",
     "<dl>\n<dt>Term</dt>\n<dd>First</dd>\n</dl>\n<p>Outside</p>\n"},
    {"LazyContinuationLine", "Term\n: first line\ncontinued\n",
     "<dl>\n<dt>Term</dt>\n<dd>first line\ncontinued</dd>\n</dl>\n"},
    {"BlocksInsideADefinition", "Term\n: - a\n  - b\n\n  > quote\n",
     "<dl>\n<dt>Term</dt>\n<dd>\n<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n<blockquote>\n<p>quote</p>\n"
     "</blockquote>\n</dd>\n</dl>\n"},
    {"FiveSpacesAfterTheMarkerStartCode", "Term\n:     code\n",
     "<dl>\n<dt>Term</dt>\n<dd>\n<pre><code>code\n</code></pre>\n</dd>\n</dl>\n"},
    {"BlankLineBeforeTheDefinitionMakesItLoose", "Term\n\n: Definition\n",
     "<dl>\n<dt>Term</dt>\n<dd>\n<p>Definition</p>\n</dd>\n</dl>\n"},
    {"BlankLineBetweenDefinitionsMakesItLoose", "Term\n: One\n\n: Two\n",
     "<dl>\n<dt>Term</dt>\n<dd>\n<p>One</p>\n</dd>\n<dd>\n<p>Two</p>\n</dd>\n</dl>\n"},
    {"BlankLineBetweenEntriesKeepsThemOneTightList", "apple\n:   red fruit\n\norange\n:   orange fruit\n",
     "<dl>\n<dt>apple</dt>\n<dd>red fruit</dd>\n<dt>orange</dt>\n<dd>orange fruit</dd>\n</dl>\n"},
    {"BlankLineInsideADefinitionMakesItLoose", "A\n: one\n\n  more\n\nB\n: two\n",
     "<dl>\n<dt>A</dt>\n<dd>\n<p>one</p>\n<p>more</p>\n</dd>\n<dt>B</dt>\n<dd>\n<p>two</p>\n</dd>\n</dl>\n"},
    {"TrailingBlankLineKeepsItTight", "Term\n: Definition\n\nAfter.\n",
     "<dl>\n<dt>Term</dt>\n<dd>Definition</dd>\n</dl>\n<p>After.</p>\n"},
    {"ColonWithoutATermStaysAParagraph", ": text\n", "<p>: text</p>\n"},
    {"ColonAfterAHeadingStaysAParagraph", "# Title\n: text\n", "<h1>Title</h1>\n<p>: text</p>\n"},
    {"ColonAfterAListIsALazyLine", "- item\n: text\n", "<ul>\n<li>item\n: text</li>\n</ul>\n"},
    {"ColonWithoutSpaceIsText", "Term\n:text\n", "<p>Term\n:text</p>\n"},
    {"EmptyDefinitionIsText", "Term\n:\n", "<p>Term\n:</p>\n"},
    {"IndentedColonIsCode", "Term\n\n    : code\n", "<p>Term</p>\n<pre><code>: code\n</code></pre>\n"},
    {"ReferenceDefinitionAboveTheTermIsNoTerm", "[r]: /u\nSee [r]\n: def\n",
     "<dl>\n<dt>See <a href=\"/u\">r</a></dt>\n<dd>def</dd>\n</dl>\n"},
    {"OnlyAReferenceDefinitionAboveIsNoTerm", "[r]: /u\n: def [r]\n", "<p>: def <a href=\"/u\">r</a></p>\n"},
    {"InsideABlockQuote", "> Term\n> : Def\n",
     "<blockquote>\n<dl>\n<dt>Term</dt>\n<dd>Def</dd>\n</dl>\n</blockquote>\n"},
    {"InsideAListItem", "- Term\n  : Def\n", "<ul>\n<li>\n<dl>\n<dt>Term</dt>\n<dd>Def</dd>\n</dl>\n</li>\n</ul>\n"},
    {"TablesStillWorkAround", "Term\n: Def\n\n| a |\n|---|\n| b |\n",
     "<dl>\n<dt>Term</dt>\n<dd>Def</dd>\n</dl>\n<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n"
     "<tbody>\n<tr>\n<td>b</td>\n</tr>\n</tbody>\n</table>\n"},
    {"AParagraphBetweenListsKeepsThemApart", "A\n: one\n\nText.\n\nB\n: two\n",
     "<dl>\n<dt>A</dt>\n<dd>one</dd>\n</dl>\n<p>Text.</p>\n<dl>\n<dt>B</dt>\n<dd>two</dd>\n</dl>\n"},
};

// The generator names each test after its row, so a failure or a filter shows the row's name
// instead of its index.
INSTANTIATE_TEST_SUITE_P(Cases, DefinitionList, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& p) { return p.param.name; });

TEST(DefinitionListModel, HasTermsAndDefinitionsAsChildrenOfTheList) {
  const Document doc = parse("Term\n: One\n: Two\n");
  ASSERT_TRUE(testing::well_formed(doc));
  // Blocks are laid out parent first, each followed by all it contains, so two flat lists describe
  // the whole tree.
  std::vector<BlockKind> kinds;
  std::vector<Index> parents;
  for (const Block& b : doc.blocks) {
    kinds.push_back(b.kind);
    parents.push_back(b.parent);
  }
  EXPECT_EQ(kinds, (std::vector<BlockKind>{BlockKind::document, BlockKind::definition_list,
                                           BlockKind::definition_term, BlockKind::definition_description,
                                           BlockKind::paragraph, BlockKind::definition_description,
                                           BlockKind::paragraph}));
  // Read by index: 0 is the document, 1 the list, 2 the term, 3 and 5 the definitions, 4 and 6
  // their paragraphs. Only the document has no parent.
  EXPECT_EQ(parents, (std::vector<Index>{no_index, 0, 1, 1, 3, 1, 5}));
  // Tightness is a flag on the list alone. The paragraphs are in the model either way, as the
  // kinds above show; leaving out their <p> is up to the HTML writer.
  EXPECT_TRUE(doc.blocks[1].tight);
  // A term holds its text directly, with no paragraph between, unlike a definition.
  EXPECT_EQ(testing::plain_text(doc, 2), "Term");
  // The blank line after the term is the only difference from a tight list with one definition.
  EXPECT_FALSE(parse("Term\n\n: One\n").blocks[1].tight);
}

}  // namespace
}  // namespace markdown
