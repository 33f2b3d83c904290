// Inputs built to hurt: nesting deep enough to overflow any recursive walk,
// and tables that ask for far more cells than the model keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "markdown/model_checks.h"
#include "markdown/parse/parse.h"
#include "md2html/html.h"

namespace markdown {
namespace {

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

constexpr std::size_t deep = 100000;

Index deepest(const Document& doc) {
  Index d = 0;
  for (const Block& b : doc.blocks) d = std::max(d, b.depth);
  return d;
}

// The last block holding text, and the only one in these inputs.
Index last_text_block(const Document& doc) {
  for (Index i = static_cast<Index>(doc.blocks.size()); i-- > 0;)
    if (doc.blocks[i].runs_end > doc.blocks[i].runs_begin) return i;
  return no_index;
}

// cmark keeps some 250 bytes a level: sixty thousand levels are as deep as
// a text this short may grow a tree whole, and far deeper than any
// recursive walk could go.
TEST(Limits, NestedBlockQuotesSixtyThousandDeep) {
  constexpr std::size_t quotes = 60000;
  const Document doc = parse(repeat("> ", quotes) + "x");
  ASSERT_TRUE(testing::well_formed(doc));
  EXPECT_EQ(std::count_if(doc.blocks.begin(), doc.blocks.end(),
                          [](const Block& b) { return b.kind == BlockKind::block_quote; }),
            static_cast<std::ptrdiff_t>(quotes));
  const Index p = last_text_block(doc);
  ASSERT_NE(p, no_index);
  EXPECT_EQ(doc.blocks[p].kind, BlockKind::paragraph);
  EXPECT_EQ(doc.blocks[p].depth, quotes);
  EXPECT_EQ(testing::plain_text(doc, p), "x");
}

TEST(Limits, EmphasisMarkersAHundredThousandDeep) {
  const Document doc = parse(repeat("*", deep) + "x" + repeat("*", deep));
  ASSERT_TRUE(testing::well_formed(doc));
  const Index p = last_text_block(doc);
  ASSERT_NE(p, no_index);
  ASSERT_EQ(doc.blocks[p].runs_end - doc.blocks[p].runs_begin, 1u);
  const markdown::Run& run = doc.runs[doc.blocks[p].runs_begin];
  EXPECT_EQ(doc.slice(run.text), "x");
  // Paired two by two: fifty thousand strong emphases, which are one style.
  EXPECT_EQ(run.style, style_strong);
}

TEST(Limits, NestedListsAHundredThousandDeep) {
  for (const char* marker : {"- ", "1. "}) {
    SCOPED_TRACE(marker);
    const Document doc = parse(repeat(marker, deep) + "x");
    ASSERT_TRUE(testing::well_formed(doc));
    // cmark stops nesting after a while; what is left is the item's text.
    EXPECT_GT(deepest(doc), 10u);
    const Index p = last_text_block(doc);
    ASSERT_NE(p, no_index);
    EXPECT_EQ(doc.blocks[doc.blocks[p].parent].kind, BlockKind::list_item);
    EXPECT_TRUE(testing::plain_text(doc, p).ends_with(" x"));
  }
}

TEST(Limits, NestingOfEveryKindAtOnce) {
  const Document doc = parse(repeat("> - ", deep / 2) + repeat("[a", deep / 2) + repeat("**", deep / 2) + "x" +
                             repeat("**", deep / 2) + repeat("](/u)", deep / 2));
  EXPECT_TRUE(testing::well_formed(doc));
}

std::size_t table_cells(const Document& doc) {
  return static_cast<std::size_t>(std::count_if(doc.blocks.begin(), doc.blocks.end(),
                                                [](const Block& b) { return b.kind == BlockKind::table_cell; }));
}

// Text so dense with markup that cmark's tree would take some 150 bytes per
// byte is parsed in slices within the budget: all of its text is still
// there, in order, and a README of ordinary density is parsed whole (its
// reference link, defined at the end, still resolves at the start).
TEST(Limits, MarkupDenseTextIsParsedInSlicesAndKeepsAllItsText) {
  constexpr std::size_t pieces = 325000;
  const Document dense = parse(repeat("a_ ", pieces));
  ASSERT_TRUE(testing::well_formed(dense));
  std::string text;
  for (Index b = 0; b < dense.blocks.size(); ++b)
    if (dense.blocks[b].kind == BlockKind::paragraph) text += testing::plain_text(dense, b);
  EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), 'a')), pieces);
  EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '_')), pieces);
  EXPECT_GT(testing::find(dense, BlockKind::paragraph, testing::find(dense, BlockKind::paragraph) + 1), 0u)
      << "one paragraph: it was not sliced";

  const std::string ordinary = "[ligação][ref]\n\n" + repeat("Um *parágrafo* com `código` e **força**.\n\n", 20000) +
                               "[ref]: https://example.org/fim\n";
  const Document whole = parse(ordinary);
  ASSERT_FALSE(whole.links.empty());
  EXPECT_EQ(whole.slice(whole.links[0].destination), "https://example.org/fim");
}

// A wide header over one-cell rows: each row keeps its one cell, so the
// rows cost what they write, and none is left out. cmark-gfm still ends
// the table where the cells it would have padded pass its limit, and the
// rows after it read as a paragraph, as they do in its own HTML.
TEST(Limits, ShortRowsUnderAWideHeaderKeepOnlyTheirOwnCells) {
  constexpr std::size_t columns = 5000;
  const std::string md = repeat("| c ", columns) + "|\n" + repeat("|---", columns) + "|\n" + repeat("| x |\n", 5000);
  const Document doc = parse(md);
  ASSERT_TRUE(testing::well_formed(doc));
  const Index table = testing::find(doc, BlockKind::table);
  ASSERT_NE(table, no_index);
  EXPECT_EQ(doc.blocks[table].dropped_rows, 0u);
  std::size_t rows = 0;
  for (Index i = table + 1; i < doc.blocks[table].end; i = doc.blocks[i].end) ++rows;
  EXPECT_GT(rows, 100u);
  EXPECT_EQ(table_cells(doc), columns + rows - 1) << "a body row holds more than its one cell";
  const Index after = testing::find(doc, BlockKind::paragraph, doc.blocks[table].end);
  ASSERT_NE(after, no_index) << "the rows past cmark's limit are gone";
  EXPECT_EQ(testing::plain_text(doc, after).rfind("| x |", 0), 0u);
}

TEST(Limits, TableCellsStopAtTheBudget) {
  constexpr std::size_t columns = 1000;
  constexpr std::size_t body_rows = 300;
  static_assert((body_rows + 1) * columns > max_table_cells);
  std::string md = repeat("|h", columns) + "|\n" + repeat("|-", columns) + "|\n" +
                   repeat(repeat("|x", columns) + "|\n", body_rows);
  md += "\nSmall table after it:\n\n| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |\n";
  // cmark's tree for 300,000 cells needs some 70 MB, more than any budget:
  // the table is parsed a few rows at a time.

  const Document doc = parse(md);
  ASSERT_TRUE(testing::well_formed(doc));
  const std::size_t kept_rows = max_table_cells / columns;
  EXPECT_EQ(table_cells(doc), kept_rows * columns);
  EXPECT_LE(table_cells(doc), max_table_cells);

  const Index table = testing::find(doc, BlockKind::table);
  ASSERT_NE(table, no_index);
  EXPECT_TRUE(doc.blocks[table + 1].header);
  EXPECT_EQ(doc.blocks[table].dropped_rows, body_rows + 1 - kept_rows);
  // The second table does not fit at all: it stays, empty, to say so.
  const Index second = testing::find(doc, BlockKind::table, table + 1);
  ASSERT_NE(second, no_index);
  EXPECT_EQ(doc.blocks[second].end, second + 1) << "no rows";
  EXPECT_EQ(doc.blocks[second].dropped_rows, 3u);
  // The rest of the first table, and all three rows of the second.
  EXPECT_EQ(doc.dropped_table_rows, body_rows + 1 - kept_rows + 3);
  // What follows the tables is still there.
  const Index after = testing::find(doc, BlockKind::paragraph, doc.blocks[table].end);
  ASSERT_NE(after, no_index);
  EXPECT_EQ(testing::plain_text(doc, after), "Small table after it:");
}

// A text too long to parse whole is cut where top-level blocks start: a
// code block holding blank lines stays one block wherever the cuts fall,
// and a reference link finds its definition in another slice.
TEST(Limits, ALongTextIsSlicedBetweenBlocksAndKeepsItsReferences) {
  const std::string code = repeat("linha de código\n\n  indentada\n", 300);
  std::string md = "Início: [ligação][fim].\n\n";
  constexpr std::size_t sections = 480;
  for (std::size_t i = 0; i < sections; ++i)
    md += "Um parágrafo, o " + std::to_string(i) + ".\n\n```\n" + code + "```\n\n";
  md += "[fim]: https://example.org/fim\n";
  ASSERT_GT(md.size(), std::size_t{4} << 20) << "long enough to be sliced";

  const Document doc = parse(md);
  ASSERT_TRUE(testing::well_formed(doc));
  std::size_t code_blocks = 0;
  for (const Block& b : doc.blocks) {
    if (b.kind != BlockKind::code_block) continue;
    ++code_blocks;
    EXPECT_EQ(doc.slice(b.literal), code) << "code block " << code_blocks << " was cut";
  }
  EXPECT_EQ(code_blocks, sections);
  ASSERT_FALSE(doc.links.empty());
  EXPECT_EQ(doc.slice(doc.links[0].destination), "https://example.org/fim");
}

// A table or list whose tree no budget holds is parsed a run of rows or
// items at a time, and each run goes on with the same block: one table
// with one header row, one list, every row and item in order.
TEST(Limits, ATableOrListTooBigToParseWholeStaysOneBlock) {
  constexpr std::size_t rows = 50000;
  std::string table = "| n | quadrado | texto |\n|--:|---|:-:|\n";
  for (std::size_t r = 0; r < rows; ++r)
    table += "| " + std::to_string(r) + " | " + std::to_string(r * r) + " | *t* |\n";
  constexpr std::size_t items = 200000;
  std::string list;
  for (std::size_t i = 0; i < items; ++i) list += (i % 3 == 0 ? "- [x] item " : "- item ") + std::to_string(i) + "\n";

  for (const bool is_table : {true, false}) {
    SCOPED_TRACE(is_table ? "table" : "list");
    const Document doc = parse(is_table ? table : list);
    ASSERT_TRUE(testing::well_formed(doc));
    const BlockKind kind = is_table ? BlockKind::table : BlockKind::list;
    const Index block = testing::find(doc, kind);
    ASSERT_NE(block, no_index);
    EXPECT_EQ(testing::find(doc, kind, doc.blocks[block].end), no_index) << "cut into more than one block";
    std::size_t n = 0;
    bool in_order = true;
    for (Index b = block + 1; b < doc.blocks[block].end; ++b) {
      const Block& child = doc.blocks[b];
      if (child.parent != block) continue;
      if (is_table) {
        EXPECT_EQ(child.header, b == block + 1) << "row " << n;
        if (!child.header) {
          in_order = in_order && testing::plain_text(doc, b + 1) == std::to_string(n);
          ++n;
        }
      } else {
        in_order = in_order && testing::plain_text(doc, b + 1) == "item " + std::to_string(n) &&
                   child.task == (n % 3 == 0 ? Task::checked : Task::none);
        ++n;
      }
    }
    EXPECT_EQ(n, is_table ? rows : items);
    EXPECT_TRUE(in_order);
    if (is_table) {
      EXPECT_EQ(doc.blocks[block].alignments.end - doc.blocks[block].alignments.begin, 3u);
    }
  }
}

// A table too wide for its header and a row to fit a small slice's budget
// is still cut only between rows: no row is cut in two, or left as a
// paragraph of pipes.
TEST(Limits, RowsOfAVeryWideTableStayRows) {
  constexpr int columns = 10000, rows = 10;
  std::string md = "# Tabela\n\n|";
  for (int c = 0; c < columns; ++c) md += " c" + std::to_string(c) + " |";
  md += "\n|" + repeat("---|", columns) + "\n";
  for (int r = 0; r < rows; ++r) md += "|" + repeat(" v |", columns) + "\n";
  const Document doc = parse(md);
  ASSERT_TRUE(testing::well_formed(doc));
  const Index table = testing::find(doc, BlockKind::table);
  ASSERT_NE(table, no_index);
  EXPECT_EQ(testing::find(doc, BlockKind::paragraph), no_index) << "a row became a paragraph";
  int row_count = 0;
  for (Index b = table + 1; b < doc.blocks[table].end; ++b) {
    if (doc.blocks[b].parent != table) continue;
    ++row_count;
    EXPECT_EQ(doc.blocks[b].end - b - 1, static_cast<Index>(columns)) << "row " << row_count;
  }
  EXPECT_EQ(row_count, rows + 1);
}

// A block longer than a slice with nowhere to cut inside it is one slice,
// parsed whole when its tree fits, as a code block's does.
TEST(Limits, ACodeBlockLongerThanAnySliceStaysWhole) {
  const std::string code = repeat("int linha = 0;  // de código\n\n", 160000);
  for (const std::string_view before : {"Antes.\n\n", ""}) {
    SCOPED_TRACE(before);
    const std::string md = std::string(before) + "```c\n" + code + "```\n\nDepois.\n";
    ASSERT_GT(md.size(), ParseLimits{}.whole_text_bytes);
    const Document doc = parse(md);
    ASSERT_TRUE(testing::well_formed(doc));
    const Index block = testing::find(doc, BlockKind::code_block);
    ASSERT_NE(block, no_index);
    EXPECT_EQ(doc.slice(doc.blocks[block].literal), code);
    EXPECT_EQ(testing::find(doc, BlockKind::code_block, block + 1), no_index);
    const Index after = testing::find(doc, BlockKind::paragraph, block);
    ASSERT_NE(after, no_index);
    EXPECT_EQ(testing::plain_text(doc, after), "Depois.");
  }
}

// A paragraph of hundreds of kilobytes, in a text short enough to parse
// whole, is cut into paragraphs of at most 64 KB that keep its words in
// order; as much text in shorter paragraphs, or in one table cell (laid out
// only as far as it shows), is parsed whole.
TEST(Limits, ALongParagraphIsCutIntoPiecesShorterOnesAndCellsAreNot) {
  constexpr std::size_t piece = 64 << 10;
  std::string words;
  for (int i = 0; words.size() < (300u << 10); ++i) words += "palavra" + std::to_string(i) + (i % 9 == 8 ? "\n" : " ");
  const auto paragraphs = [](const Document& doc) {
    std::vector<std::string> texts;
    for (Index b = testing::find(doc, BlockKind::paragraph); b != no_index;
         b = testing::find(doc, BlockKind::paragraph, b + 1))
      texts.push_back(testing::plain_text(doc, b));
    return texts;
  };
  const auto words_of = [](const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text + " ") {
      if (c != ' ' && c != '\n') word += c;
      else if (!word.empty()) out.push_back(std::exchange(word, {}));
    }
    return out;
  };

  const std::vector<std::string> cut = paragraphs(parse("Antes.\n\n" + words + "\n\nDepois.\n"));
  ASSERT_GT(cut.size(), 6u);
  EXPECT_EQ(cut.front(), "Antes.");
  EXPECT_EQ(cut.back(), "Depois.");
  std::string joined;
  for (std::size_t p = 1; p + 1 < cut.size(); ++p) {
    EXPECT_LE(cut[p].size(), piece);
    joined += cut[p] + " ";
  }
  EXPECT_EQ(words_of(joined), words_of(words));

  std::string md;
  for (int p = 0; p < 8; ++p) md += words.substr(0, 100 << 10) + "\n\n";
  EXPECT_EQ(paragraphs(parse(md)).size(), 8u);
  std::string cell = words.substr(0, 200 << 10);
  std::replace(cell.begin(), cell.end(), '\n', ' ');
  const Document table = parse("| a |\n|---|\n| " + cell + " |\n");
  const Index last_cell = last_text_block(table);
  ASSERT_NE(last_cell, no_index);
  EXPECT_EQ(table.blocks[last_cell].kind, BlockKind::table_cell);
  EXPECT_EQ(words_of(testing::plain_text(table, last_cell)), words_of(cell));
}

// A piece of a long paragraph reads as the line it was cut from did: none
// starts a list, a heading, a quote or an HTML block (which would hide it),
// whether the paragraph has spaces to cut at, only markup (every byte of
// it kept), or is the whole text on one line.
TEST(Limits, PiecesOfALongParagraphStayItsText) {
  const std::string markup = "a" + repeat("<!--", 100'000);
  const std::string starters = repeat("x - y # z > w 2. v <span>u</span> [r]: /s ~~~ t ", 8'000);
  ParseLimits always_sliced;
  always_sliced.whole_text_bytes = 0;
  for (const ParseLimits& limits : {ParseLimits{}, always_sliced}) {
    for (const std::string& text : {markup, starters, "# T\n\n" + markup}) {
      SCOPED_TRACE(text.substr(0, 12));
      const Document doc = parse(text, limits);
      ASSERT_TRUE(testing::well_formed(doc));
      std::string shown;
      std::size_t paragraphs = 0;
      for (Index b = 1; b < static_cast<Index>(doc.blocks.size()); ++b) {
        const BlockKind kind = doc.blocks[b].kind;
        if (kind == BlockKind::heading) continue;
        ASSERT_EQ(kind, BlockKind::paragraph) << "block " << b;
        shown += testing::plain_text(doc, b);
        ++paragraphs;
      }
      EXPECT_GT(paragraphs, 3u);
      if (text == starters) {
        // Spaces at the cuts are the pieces' ends, which a paragraph drops.
        for (const char c : {'#', '~', '>', '-'})
          EXPECT_EQ(std::count(shown.begin(), shown.end(), c), std::count(text.begin(), text.end(), c)) << c;
      } else {
        EXPECT_EQ(shown, markup);
      }
    }
  }
}

// Texts the fuzzer found where cutting at every place a long text may be
// cut changed the document.
TEST(Limits, SlicingAtEveryCutChangesNothing) {
  ParseLimits every_cut;
  every_cut.whole_text_bytes = 0;
  every_cut.slice_bytes = 1;
  every_cut.cut_anywhere = false;
  for (const std::string_view md : {
           // cmark drops a byte order mark only at the start of a text
           std::string_view("-    foo\n\n\xEF\xBB\xBF" "ar\n"),
           // a carriage return alone ends a line: the header is not the
           // whole text fed before the delimiter row
           std::string_view("x\n| d | e |\n#a | b |\r| --- | --- |\n| f | g |\n"),
           // a header line that means something else at the start of a text
           std::string_view("zDFMi\n    Foo\n--- |\n--- |\n a\n"),
           std::string_view("x\n2. a | b\n--- | ---\n| c | d |\n| e | f |\n"),
           // a paragraph of reference definitions vanishes, and the term
           // before it takes the definition after it
           std::string_view("termo\n\n[ref]: /url\n\n: definição\n"),
           // the vanished paragraph's node is reused for the list after it,
           // which is a new list, not an item of the one before
           std::string_view("- a\n\n[foo]: /url\n- b\n"),
           // the lines of code and HTML blocks, which the first pass drops
           // as it goes, hold no definitions; a fenced block keeps its info
           std::string_view("```py title\r\n[a]: /x\r\n```\r\n\n[a]\n"),
           std::string_view("```c\rx\r[a]: /x\r```\r[a]\r"),
           std::string_view("> ```js\n> [a]: /x\n> ```\n\n- ~~~\n  b\n  ~~~\n[a]\n"),
           std::string_view("    [a]: /x\n\n    y\n[a]\n"),
           std::string_view("<div>\n[a]: /x\n</div>\n\n[a]\n"),
           std::string_view("```rust\nfn main() {}\n[a]: /x\n"),
           // lines that look like a fence but close nothing, then one that closes
           std::string_view("````md\n```\n~~~~\n    ````\n\t````\n```` x\n[a]: /x\n   ````  \n# depois\n\n[a]\n"),
           std::string_view("~~~\n``` \n  ~~\n~~~~~\n- a\n"),
           // a fenced block's lines are taken as written, its info string as cmark reads it
           std::string_view("``` c&amp;\\*x {.y}\n\n\tz\n  \xC3\xA9\n\n```\n\n\n# h\n"),
           std::string_view("```\n```\n~~~\n~~~\n````\n`````\n"),
           std::string_view("~~~~ py\na\n~~~ \nb\n ~~~~~ \t\nc\n"),
           std::string_view("```\nsem fim"),
           std::string_view("foo\n```\nbar\n`"),
           std::string_view("```\nx\0y\n```\nz\n", 14),
           std::string_view(" ```\n  a\n ```\n```\n b\n``` depois\n"),
       }) {
    SCOPED_TRACE(md);
    EXPECT_EQ(to_html(parse(md, every_cut)), to_html(parse(md)));
  }
}

TEST(Limits, TablesWithinTheBudgetAreWhole) {
  const Document doc = parse(repeat("| a | b |\n|---|---|\n| 1 | 2 |\n\n", 100));
  EXPECT_EQ(table_cells(doc), 400u);
  EXPECT_EQ(doc.dropped_table_rows, 0u);
}

}  // namespace
}  // namespace markdown
