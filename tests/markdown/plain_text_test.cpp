// What a copy of a stretch of the document gives as plain text.
#include <gtest/gtest.h>

#include <string>

#include "markdown/model/plain_text.h"
#include "markdown/parse/parse.h"

namespace markdown {
namespace {

// Every element a README holds, and its text as a copy of it all gives it.
const char* const every_element =
    "# T\u00EDtulo\n\n"
    "Par\u00E1grafo com *\u00EAnfase*, **forte**, `c\u00F3digo` e [liga\u00E7\u00E3o](https://x.pt)\n"
    "na linha seguinte.\\\n"
    "Depois da quebra. ![alt da imagem](img.png) <span>vis\u00EDvel</span>\n\n"
    "- um\n- dois\n  1. dois.um\n  2. dois.dois\n- [x] feito\n- [ ] por fazer\n\n"
    "> cita\u00E7\u00E3o\n\n"
    "> [!tip]\n> Um conselho.\n\n"
    "| A | B |\n|---|---|\n| 1 | 2 |\n|  | s\u00F3 B |\n\n"
    "```c\nint main() {\n  return 0;\n}\n```\n\n"
    "<div>html escondido</div>\n\n"
    "Termo\n: defini\u00E7\u00E3o\n\n"
    "7. sete\n8. oito\n\n"
    "Nota[^n].\n\n"
    "[^n]: O texto da nota.\n";

// Shows what a full copy keeps and drops. List items keep their markers and nesting, but a task
// item shows its box in place of the dash. Quotes lose their marker, and an alert's "[!tip]" turns
// into the title "Tip". Cells are joined by tabs, so the row with an empty first cell starts with
// one. Link destinations, code fences and the HTML block vanish, while text between inline tags
// stays. A footnote reference leaves its bare label, hence "Notan.", and the definition starts
// with "n. ". No newline ends the copy.
const char* const every_element_copied =
    "T\u00EDtulo\n\n"
    "Par\u00E1grafo com \u00EAnfase, forte, c\u00F3digo e liga\u00E7\u00E3o na linha seguinte.\n"
    "Depois da quebra. alt da imagem vis\u00EDvel\n\n"
    "- um\n- dois\n  1. dois.um\n  2. dois.dois\n[x] feito\n[ ] por fazer\n\n"
    "cita\u00E7\u00E3o\n\n"
    "Tip\nUm conselho.\n\n"
    "A\tB\n1\t2\n\ts\u00F3 B\n\n"
    "int main() {\n  return 0;\n}\n\n"
    "Termo\ndefini\u00E7\u00E3o\n\n"
    "7. sete\n8. oito\n\n"
    "Notan.\n\n"
    "n. O texto da nota.";

// PrintTo makes gtest show a case by its name instead of dumping the strings it holds.
struct CopyCase {
  const char* name;
  std::string markdown;
  std::string from;  // the range starts where this first occurs ("": the text's start)
  std::string to;    // and ends where this first occurs after it ends ("": the text's end)
  std::string copied;
  friend void PrintTo(const CopyCase& c, std::ostream* out) { *out << c.name; }
};

class CopyText : public testing::TestWithParam<CopyCase> {};

TEST_P(CopyText, GivesThePlainTextOfTheRange) {
  const CopyCase& c = GetParam();
  const Document doc = parse(c.markdown);
  // With both words empty the range is the whole parsed text. Offsets are bytes into doc.text, not
  // into the Markdown source, so both words must occur in the text as parsed.
  Span range{0, static_cast<Index>(doc.text.size())};
  if (!c.from.empty()) range.begin = static_cast<Index>(doc.text.find(c.from));
  // The search starts at range.begin, so `to` may be the same word as `from`: "Portable" twice
  // selects just that word.
  if (!c.to.empty()) range.end = static_cast<Index>(doc.text.find(c.to, range.begin) + c.to.size());
  EXPECT_EQ(copy_text(doc, range), c.copied);
}

// The list cases fix when a marker is copied: an item whose start is in the range has one once the
// range runs on into other text, but words from a single item stand bare, and so does an item
// entered midway. The table cases do the same for tabs. A range starting at "d" after an empty
// cell gives "\td" when it leaves the row, but plain "d" when it covers that cell alone. The name
// becomes part of the test's name, so it must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Ranges, CopyText,
    testing::Values(
        CopyCase{"everything", every_element, "", "", every_element_copied},
        CopyCase{"from_a_paragraph_into_a_list", "Um par\u00E1grafo com palavras.\n\n- primeiro\n- segundo\n- terceiro\n",
                 "palavras", "ter", "palavras.\n\n- primeiro\n- segundo\n- ter"},
        CopyCase{"a_first_word_of_an_item_alone_has_no_marker", "- Portable and fast\n- Small\n", "Portable",
                 "Portable", "Portable"},
        CopyCase{"a_nested_task_items_words_alone_have_no_marker", "- um\n  - [x] feito agora\n", "feito", "agora",
                 "feito agora"},
        CopyCase{"a_list_item_begun_midway_has_no_marker", "1. primeiro\n2. segundo\n", "meiro", "seg",
                 "meiro\n2. seg"},
        CopyCase{"soft_break_and_styles", "antes **negrito**\n[liga\u00E7\u00E3o](https://x.pt) `c\u00F3digo` fim\n",
                 "grito", "c\u00F3d", "grito liga\u00E7\u00E3o c\u00F3d"},
        CopyCase{"part_of_a_table", "| a | b |\n|---|---|\n| c | d |\n", "b", "c", "b\nc"},
        CopyCase{"part_of_code", "```\nlinha um\nlinha dois\n```\n", "um", "linha", "um\nlinha"},
        CopyCase{"paragraphs_in_a_quote", "> um\n>\n> dois\n", "", "", "um\n\ndois"},
        // Empty cells keep their columns wherever they stand in a row.
        CopyCase{"empty_cells_at_a_rows_end", "| a | b | c |\n|---|---|---|\n| x |  |  |\n| y | z | w |\n", "", "",
                 "a\tb\tc\nx\t\t\ny\tz\tw"},
        CopyCase{"empty_cells_at_the_documents_end", "| a | b |\n|---|---|\n| x |  |\n", "", "", "a\tb\nx\t"},
        CopyCase{"an_empty_cell_where_the_range_begins", "| a | b |\n|---|---|\n|  | d |\n\nfim\n", "d", "",
                 "\td\n\nfim"},
        CopyCase{"empty_cells_past_the_range_are_left_out", "| a |  |\n|---|---|\n| x |  |\n\nfim\n", "", "x",
                 "a\t\nx"},
        CopyCase{"one_cells_text_alone_has_no_columns", "| a | b |\n|---|---|\n|  | d |\n|  |  |\n", "d", "d", "d"},
        CopyCase{"nothing_hidden", "<!-- coment\u00E1rio -->\n\nvis\u00EDvel <b>sim</b>\n", "", "", "vis\u00EDvel sim"}),
    [](const testing::TestParamInfo<CopyCase>& c) { return std::string(c.param.name); });

// `at` is looked up in the parsed text and its first occurrence counts, so it may start in the
// middle of a word.
struct BlockCase {
  const char* name;
  std::string markdown;
  std::string at;     // a word in the block
  std::string block;  // the text of what a triple click there selects
  friend void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.name; }
};

class BlockSpan : public testing::TestWithParam<BlockCase> {};

TEST_P(BlockSpan, IsTheTextBlockAroundThePosition) {
  const BlockCase& c = GetParam();
  const Document doc = parse(c.markdown);
  // The span is judged through copy_text, so the expected string follows the copying rules: a soft
  // break inside the paragraph reads as a space.
  const Span s = block_span_at(doc, static_cast<Index>(doc.text.find(c.at)));
  EXPECT_EQ(copy_text(doc, s), c.block);
}

// The size of the selection depends on the block. In a list it is the whole item, marker and
// second paragraph included; in a table a single cell; in code only the line, without its newline.
INSTANTIATE_TEST_SUITE_P(
    Blocks, BlockSpan,
    testing::Values(BlockCase{"paragraph", "um dois\ntr\u00EAs\n\nquatro\n", "dois", "um dois tr\u00EAs"},
                    BlockCase{"list_item", "- um\n- dois\n\n  mais dois\n- tr\u00EAs\n", "dois", "- dois\nmais dois"},
                    BlockCase{"table_cell", "| a | b |\n|---|---|\n| c\u00E9lula | outra |\n", "lula", "c\u00E9lula"},
                    BlockCase{"code_line", "```\nprimeira\nsegunda linha\nterceira\n```\n", "linha", "segunda linha"}),
    [](const testing::TestParamInfo<BlockCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace markdown
