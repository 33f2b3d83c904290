// What parse() keeps of a Markdown text: the model's shape, the runs the view
// draws, and what tables, task lists, footnotes and links carry.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "markdown/model_checks.h"
#include "markdown/parse/parse.h"
#include "md2html/html.h"

namespace markdown {
namespace {

using namespace std::literals;
using testing::find;
using testing::plain_text;
using testing::well_formed;

std::string text_of(const Document& doc, const markdown::Run& run) { return std::string(doc.slice(run.text)); }

// The pointers lead into doc.runs, so the document must outlive the result.
std::vector<const markdown::Run*> runs_of(const Document& doc, Index block) {
  std::vector<const markdown::Run*> out;
  for (Index r = doc.blocks[block].runs_begin; r < doc.blocks[block].runs_end; ++r) out.push_back(&doc.runs[r]);
  return out;
}

TEST(Parse, KeepsTheModelWellFormedForVariedInput) {
  // The last entry needs its sv suffix: the literal's length of 4 keeps the NUL byte and what
  // follows it, where a conversion from a plain literal would stop after "a".
  const std::string_view inputs[] = {
      "",
      "\n\n\n",
      "plain",
      "# Title\n\nText with *em*, **strong**, ~~gone~~, `code` and [a link](/x \"t\").\n",
      "> quote\n> > nested\n>\n> - item\n>   1. deep\n",
      "- a\n\n  b\n- c\n\n---\n\n```rust\nfn main() {}\n```\n\n    indented\n",
      "| a | b |\n|---|:-:|\n| 1 | 2 |\n| 3 |\n\nafter\n",
      "Term\n: Definition\n\n  More.\n: Second\n\nNext\n: x\n",
      "Note[^n] and [![img](i.png)](/to)\n\n[^n]: Body\n\n    code in note\n",
      "A[^a]\n\n> quote\n\n[^b]: back to[^a]\n[^a]: on to[^b]\n",
      "<div>\nraw\n</div>\n\ninline <b>html</b> &amp; &#x41; \\*\r\nwindows line\r\n",
      "- [ ] a\n- [x] b\n  - [ ] c\n",
      "a\0b\n"sv,
  };
  for (const std::string_view input : inputs) {
    SCOPED_TRACE(input);
    EXPECT_TRUE(well_formed(parse(input)));
  }
}

// cmark gives square brackets text nodes of their own, so copying its nodes one to one would cut
// "[!NOTE]" into pieces. After merging, two source lines make exactly three runs: text, soft
// break, text.
TEST(Parse, MergesTextThatCmarkSplitsSoAlertMarkersStayWhole) {
  const Document doc = parse("> [!NOTE]\n> Useful [information] here!\n");
  ASSERT_TRUE(well_formed(doc));
  const Index p = find(doc, BlockKind::paragraph);
  ASSERT_NE(p, no_index);
  EXPECT_EQ(doc.blocks[doc.blocks[p].parent].kind, BlockKind::block_quote);
  const auto runs = runs_of(doc, p);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0]->kind, RunKind::text);
  EXPECT_EQ(text_of(doc, *runs[0]), "[!NOTE]");
  EXPECT_EQ(runs[1]->kind, RunKind::soft_break);
  EXPECT_EQ(text_of(doc, *runs[2]), "Useful [information] here!");
}

TEST(Parse, SplitsRunsWhereStyleOrLinkChangesAndNowhereElse) {
  struct Case {
    const char* markdown;
    std::vector<std::string> texts;
  };
  // In "**a *b* c**" the middle run carries strong and emphasis and its neighbours only strong, so
  // the style changes twice and three runs result. In "`a` `b`" the unstyled space between the
  // code spans is a run of its own.
  const Case cases[] = {
      {"a *b* c", {"a ", "b", " c"}},
      {"**a *b* c**", {"a ", "b", " c"}},
      {"[a](/1)[b](/1)", {"a", "b"}},  // two links, even to the same place
      {"`a` `b`", {"a", " ", "b"}},
      {"x ~~y~~ z", {"x ", "y", " z"}},
      // Markup written inside the same markup adds no style: one run.
      {"*a *b* c*", {"a b c"}},
      {"__a **b** c__ d", {"a b c", " d"}},
  };
  for (const Case& c : cases) {
    // Names the failing Markdown, since every case shares the one expectation below.
    SCOPED_TRACE(c.markdown);
    const Document doc = parse(c.markdown);
    std::vector<std::string> texts;
    for (const markdown::Run* r : runs_of(doc, find(doc, BlockKind::paragraph))) texts.push_back(text_of(doc, *r));
    EXPECT_EQ(texts, c.texts);
  }
}

TEST(Parse, GivesEachRunItsStyles) {
  const Document doc = parse("***both*** ~~`code`~~ [*in link*](/u)");
  const auto runs = runs_of(doc, find(doc, BlockKind::paragraph));
  // Three styled stretches and the two plain spaces between them. The styles are compared for
  // equality, so a stray extra bit fails as well as a missing one.
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0]->style, style_emphasis | style_strong);
  EXPECT_EQ(runs[1]->style, style_none);
  EXPECT_EQ(runs[2]->style, style_strikethrough | style_code);
  EXPECT_EQ(runs[3]->style, style_none);
  EXPECT_EQ(runs[4]->style, style_emphasis | style_link);
  // A run with style_link uses link as an index into doc.links. The at() call throws on a bad
  // index, which fails the test instead of reading out of bounds.
  EXPECT_EQ(doc.slice(doc.links.at(runs[4]->link).destination), "/u");
}

TEST(Parse, DecodesEntitiesAndEscapesAsCmarkDoes) {
  // The escaped asterisks must come out as characters and open no emphasis, and both numeric forms
  // decode: 65 is "A" and hexadecimal 42 is "B". All of that is one plain run, trailing space
  // included, and the link text is the second.
  const Document doc = parse("\\*not em\\* &copy; &#65;&#x42; [l](/a&amp;b%20c \"say &quot;hi&quot;\")\n");
  const auto runs = runs_of(doc, find(doc, BlockKind::paragraph));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(text_of(doc, *runs[0]), "*not em* \u00a9 AB ");
  const Link& link = doc.links.at(runs[1]->link);
  // Only the entity is decoded: "&amp;" becomes "&" while the percent escape stays as written.
  EXPECT_EQ(doc.slice(link.destination), "/a&b%20c");
  EXPECT_EQ(doc.slice(link.title), "say \"hi\"");
}

TEST(Parse, KeepsBothTheImageAndTheLinkAroundIt) {
  const Document doc = parse("[![CI *status*](badge.png \"Build\")](https://ci.example/run)\n");
  const auto runs = runs_of(doc, find(doc, BlockKind::paragraph));
  ASSERT_EQ(runs.size(), 1u);
  // Spelled markdown::Run because inside a TEST body a plain Run finds the member function of
  // testing::Test first.
  const markdown::Run& image = *runs[0];
  EXPECT_EQ(image.kind, RunKind::image);
  // The alt text loses its inner markup and stays one run, although part of it was emphasised.
  EXPECT_EQ(text_of(doc, image), "CI status");
  EXPECT_EQ(doc.slice(doc.links.at(image.link).destination), "badge.png");
  EXPECT_EQ(doc.slice(doc.links.at(image.link).title), "Build");
  // For an image, link is the picture's own destination, and this bit says that outer_link is set
  // as well. Without the bit outer_link has no meaning to check.
  EXPECT_TRUE(image.style & style_link);
  EXPECT_EQ(doc.slice(doc.links.at(image.outer_link).destination), "https://ci.example/run");
}

TEST(Parse, KeepsRawHtmlAsText) {
  const Document doc = parse("<details>\n<summary>More</summary>\n\nx <kbd>Ctrl</kbd>\n\n</details>\n");
  ASSERT_TRUE(well_formed(doc));
  const Index block = find(doc, BlockKind::html_block);
  ASSERT_NE(block, no_index);
  // An HTML block of this kind ends at the blank line, so the closing tag further down belongs to
  // another block, and the literal keeps its last newline.
  EXPECT_EQ(doc.slice(doc.blocks[block].literal), "<details>\n<summary>More</summary>\n");
  const auto runs = runs_of(doc, find(doc, BlockKind::paragraph));
  // "x ", the opening tag, "Ctrl" and the closing tag: each tag is a run apart from the text
  // around it.
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[1]->kind, RunKind::html_inline);
  EXPECT_EQ(text_of(doc, *runs[1]), "<kbd>");
  EXPECT_EQ(text_of(doc, *runs[2]), "Ctrl");
}

TEST(Parse, LeavesBareUrlsAsText) {
  const Document doc = parse("see https://example.com and www.example.com\n");
  const auto runs = runs_of(doc, find(doc, BlockKind::paragraph));
  // A recognised address would have changed the style and split the line, so one unstyled run and
  // an empty link table together show that nothing was linked.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0]->style, style_none);
  EXPECT_TRUE(doc.links.empty());
}

TEST(Parse, ReadsListsCodeAndHeadings) {
  const Document doc = parse("## Two\n\n3. a\n4. b\n\n- x\n\n- y\n\n~~~ c++ extra\nint x;\n~~~\n");
  ASSERT_TRUE(well_formed(doc));
  const Index heading = find(doc, BlockKind::heading);
  EXPECT_EQ(doc.blocks[heading].level, 2);
  EXPECT_EQ(plain_text(doc, heading), "Two");
  const Index ordered = find(doc, BlockKind::list);
  EXPECT_TRUE(doc.blocks[ordered].ordered);
  EXPECT_EQ(doc.blocks[ordered].start, 3u);
  EXPECT_TRUE(doc.blocks[ordered].tight);
  // Starting at the first list's end steps over all its items, so the next list found is the
  // bulleted one.
  const Index bullets = find(doc, BlockKind::list, doc.blocks[ordered].end);
  EXPECT_FALSE(doc.blocks[bullets].ordered);
  // The blank line between x and y makes this list loose, unlike the numbered one above.
  EXPECT_FALSE(doc.blocks[bullets].tight);
  const Block& code = doc.blocks[find(doc, BlockKind::code_block)];
  EXPECT_TRUE(code.fenced);
  // The info string keeps both words but not the space after the fence, while the literal keeps
  // the newline that ends its last line.
  EXPECT_EQ(doc.slice(code.info), "c++ extra");
  EXPECT_EQ(doc.slice(code.literal), "int x;\n");
}

TEST(Parse, ReadsTaskStates) {
  const Document doc = parse("- [ ] open\n- [x] done\n- [X] also done\n- plain\n- [-] not a task\n");
  std::vector<Task> tasks;
  // Blocks are stored in pre-order, so the states come out in the order the items are written.
  for (Index i = 0; i < doc.blocks.size(); ++i)
    if (doc.blocks[i].kind == BlockKind::list_item) tasks.push_back(doc.blocks[i].task);
  EXPECT_EQ(tasks, (std::vector<Task>{Task::unchecked, Task::checked, Task::checked, Task::none, Task::none}));
  // The marker stays out of the item's text.
  EXPECT_EQ(plain_text(doc, find(doc, BlockKind::paragraph)), "open");
}

TEST(Parse, ReadsTableAlignmentsAndTheHeaderRow) {
  const Document doc = parse("| l | c | r | n |\n|:--|:-:|--:|---|\n| 1 | 2 |\n");
  ASSERT_TRUE(well_formed(doc));
  const Index table = find(doc, BlockKind::table);
  ASSERT_NE(table, no_index);
  const Block& t = doc.blocks[table];
  // A table holds only a begin and an end into doc.alignments, so its columns are copied out by
  // offset.
  const std::vector<Align> aligns(doc.alignments.begin() + t.alignments.begin,
                                  doc.alignments.begin() + t.alignments.end);
  EXPECT_EQ(aligns, (std::vector<Align>{Align::left, Align::center, Align::right, Align::none}));

  std::vector<bool> headers;
  std::vector<std::string> cells;
  // Everything from table + 1 up to t.end is inside the table, rows and cells alike.
  for (Index i = table + 1; i < t.end; ++i) {
    if (doc.blocks[i].kind == BlockKind::table_row) headers.push_back(doc.blocks[i].header);
    if (doc.blocks[i].kind == BlockKind::table_cell) cells.push_back(plain_text(doc, i));
  }
  // Two rows from three source lines: the delimiter line sets alignments and gives no row.
  EXPECT_EQ(headers, (std::vector<bool>{true, false}));
  // A short row keeps the cells it writes: the rest read as empty.
  EXPECT_EQ(cells, (std::vector<std::string>{"l", "c", "r", "n", "1", "2"}));
}

TEST(Parse, KeepsFootnoteLabelsAsTheDefinitionWritesThem) {
  const Document doc = parse(
      "First[^Second-Note], then[^first] and again[^SECOND-note].\n\n"
      "[^first]: One.\n[^second-NOTE]: Two.\n[^unused]: Never shown.\n");
  ASSERT_TRUE(well_formed(doc));
  // Serves both comparisons below. For a reference the last field is its place among the
  // references to the same note; for a definition it is how many references the note has.
  struct Ref {
    std::string label;
    Index number;
    Index ordinal;
    bool operator==(const Ref&) const = default;
  };
  std::vector<Ref> refs;
  for (const markdown::Run* r : runs_of(doc, find(doc, BlockKind::paragraph))) {
    if (r->kind != RunKind::footnote_ref) continue;
    EXPECT_TRUE(r->style & style_superscript);
    // Here link is the footnote's number, counted from 1, and the text is the label in the
    // definition's spelling, not the reference's.
    refs.push_back({text_of(doc, *r), r->link, r->ordinal});
  }
  // Numbered in order of first reference; labels match regardless of case.
  EXPECT_EQ(refs, (std::vector<Ref>{{"second-NOTE", 1, 1}, {"first", 2, 1}, {"second-NOTE", 1, 2}}));

  std::vector<Ref> notes;
  for (Index i = 0; i < doc.blocks.size(); ++i) {
    const Block& b = doc.blocks[i];
    if (b.kind != BlockKind::footnote_definition) continue;
    // Definitions hang directly from the document block.
    EXPECT_EQ(b.parent, 0u);
    notes.push_back({std::string(doc.slice(b.footnote_label)), b.footnote_number, b.references});
  }
  // Moved to the end in number order; the unreferenced one is gone.
  EXPECT_EQ(notes, (std::vector<Ref>{{"second-NOTE", 1, 2}, {"first", 2, 1}}));
  // Block indexes follow document order, so a higher index means the notes come after the
  // paragraph that cites them.
  EXPECT_GT(find(doc, BlockKind::footnote_definition), find(doc, BlockKind::paragraph));
}

TEST(Parse, LeavesAReferenceWithoutDefinitionAsText) {
  const Document doc = parse("Missing[^nope] here.\n");
  const auto runs = runs_of(doc, find(doc, BlockKind::paragraph));
  // The brackets do not split the text even though cmark looks at them as a possible reference.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(text_of(doc, *runs[0]), "Missing[^nope] here.");
}

}  // namespace
}  // namespace markdown
