// Finding text as the reader sees it: what matches, ignoring case or not,
// and that a search done in small slices finds what one pass finds.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "markdown/model/find.h"
#include "markdown/parse/parse.h"

namespace markdown {
namespace {

// A match is a range of the model's text. Where it spans markup, that range
// also holds what is not drawn between the pieces (a link's destination,
// inline HTML): the expected slices below are written that way.
std::vector<std::string> found(const Document& doc, std::string_view query, bool exact = false,
                               std::size_t budget_bytes = 1 << 20) {
  // Each call gets a finder of its own, so no state carries over between queries or budgets.
  Finder finder;
  finder.start(query, exact);
  int steps = 0;
  // `advance` returns true once the search is finished. The cap turns a search that never finishes
  // into a failed comparison instead of a hang. It leaves ample room for a budget of one byte,
  // since the longest text searched here is about 10,000 bytes.
  while (!finder.advance(doc, budget_bytes) && ++steps < 100000) {
  }
  std::vector<std::string> slices;
  for (const Span& m : finder.matches()) slices.emplace_back(doc.slice(m));
  return slices;
}

// One row of the table: `markdown` is parsed, `query` is looked for, and the slices must equal
// `expected` in document order. `name` becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores.
struct Case {
  const char* name;
  std::string_view markdown;
  std::string_view query;
  bool exact;
  std::vector<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The slices show how far each range reaches. In "say **bo**[ld li](#)`nk` now" the match for
// "bold link" is "bo#ld link", because the link's destination lies between the pieces. The Kelvin
// sign takes three bytes but folds to the one-byte "k", so a match has to be mapped back to the
// original bytes. In "aaaa" the query "aa" matches at 0 and 2, not at 1, which would overlap the
// first.
const Case cases[] = {
    {"accents_fold_with_their_letter_but_still_count", "Café com CAFÉ e cafe.", "café", false, {"Café", "CAFÉ"}},
    {"capital_sharp_s_folds_to_sharp_s_not_to_ss", "Straße, STRAẞE, strasse.", "straße", false,
     {"Straße", "STRAẞE"}},
    {"final_sigma_and_capital_sigma_fold_to_sigma", "ΟΔΟΣ, οδος, οδοσ.", "οδοσ", false, {"ΟΔΟΣ", "οδος", "οδοσ"}},
    {"a_letter_that_folds_to_a_shorter_one_maps_back_whole", "Kelvin: 5 \u212A and 6 k.", "5 k", false,
     {"5 \u212A"}},
    {"across_bold_then_link_then_code", "say **bo**[ld li](#)`nk` now", "bold link", false, {"bo#ld link"}},
    {"across_a_soft_line_break", "one two\nthree four", "two three", false, {"two three"}},
    {"never_across_two_paragraphs", "one two\n\nthree four", "two three", false, {}},
    {"never_across_two_table_cells", "| ab | cd |\n|---|---|\n| x | y |\n", "ab cd", false, {}},
    {"inside_one_table_cell", "| ab | cd |\n|---|---|\n| x | cd |\n", "CD", false, {"cd", "cd"}},
    {"in_a_code_block", "```\nlet x = Find(1);\n```\n", "find(", false, {"Find("}},
    {"a_code_block_keeps_its_lines", "```\nab\ncd\n```\n", "b\nc", false, {"b\nc"}},
    {"chinese_and_japanese", "日本語のテキスト、日本語。", "日本語", false, {"日本語", "日本語"}},
    {"nothing_found", "hello world", "xyz", false, {}},
    {"exact_case_when_asked", "Word word WORD", "word", true, {"word"}},
    {"exact_case_still_spans_markup", "a *Big* Deal", "Big Deal", true, {"Big Deal"}},
    {"inline_code_and_link_text", "run `make all` or see [the Guide](u)", "guide", false, {"Guide"}},
    {"inline_html_is_left_out", "x<i>y</i>z", "xyz", false, {"x<i>y</i>z"}},
    {"an_html_block_is_not_shown", "<!-- secret -->\n\nopen", "secret", false, {}},
    {"alt_text_of_an_image_is_not_shown", "see ![diagram](a.png) here", "diagram", false, {}},
    {"the_marker_line_of_an_alert_is_not_shown", "> [!NOTE]\n> a note", "note", false, {"note"}},
    {"matches_do_not_overlap", "aaaa", "aa", false, {"aa", "aa"}},
    {"a_footnote_label_is_shown", "See[^src].\n\n[^src]: The source.", "src", false, {"src"}},
};

class FindCases : public testing::TestWithParam<Case> {};

TEST_P(FindCases, MatchesWhatIsShown) {
  const Case& c = GetParam();
  const Document doc = parse(c.markdown);
  EXPECT_EQ(found(doc, c.query, c.exact), c.expected);
}

INSTANTIATE_TEST_SUITE_P(, FindCases, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

// The five matches are one in the heading, two in the paragraph, one in the list item and one in
// the code block. The budget exceeds the whole text, so a single step has to finish.
TEST(Find, MatchesComeInDocumentOrderAsRangesOfTheModelsText) {
  const Document doc = parse("# Alpha\n\nalpha *ALPHA*\n\n- alpha\n\n```\nalpha\n```\n");
  Finder finder;
  finder.start("alpha", false);
  ASSERT_TRUE(finder.advance(doc, 1 << 20));
  ASSERT_EQ(finder.matches().size(), 5u);
  for (std::size_t i = 0; i < finder.matches().size(); ++i) {
    const Span m = finder.matches()[i];
    EXPECT_EQ(fold_case(doc.slice(m)), "alpha");
    if (i > 0) {
      // Strictly greater, so a match reported twice fails as well as one out of order.
      EXPECT_GT(m.begin, finder.matches()[i - 1].begin);
    }
  }
}

// Slices stop inside a long block too: a match across a slice's end, or
// a letter cut in two, would be lost.
TEST(Find, SmallSlicesFindWhatOnePassFinds) {
  // Three shapes of text: many short blocks, one long paragraph and one long code block. Each
  // round adds three matches of "ipsum" to the first and two to each of the others, hence 600, 400
  // and 400. "IPSÜM" is not among them, as Ü does not fold to u.
  std::string blocks, paragraph, code = "```\n";
  for (int i = 0; i < 200; ++i) {
    blocks += "Lorem **ipsum** dolor sit\namet, Ipsum `ipsum`.\n\n";
    paragraph += "Lorem **ipsum** dolor s\u00EDt amet, IPS\u00DCM \u00E7a ipsum ";
    code += "int ipsum = ma\u00DFe; // ipsUm\n";
  }
  code += "```\n";
  // Every tuple must deduce to the same type for the list to compile, so all the counts carry the
  // `u` suffix.
  for (const auto& [text, query, count] : {std::tuple{blocks, "ipsum", 600u}, std::tuple{paragraph, "ipsum", 400u},
                                           std::tuple{paragraph, "s\u00CDt", 200u}, std::tuple{code, "ipsum", 400u},
                                           std::tuple{code, "MA\u00DFE", 200u}}) {
    const Document doc = parse(text);
    const std::vector<std::string> whole = found(doc, query);
    // Pinning the count first keeps two equally incomplete searches from passing as equal.
    ASSERT_EQ(whole.size(), count) << query;
    // One byte is less than any of these queries and less than the two-byte letters, so matches
    // and letters alike have to survive a slice's end.
    for (const std::size_t budget : {1u, 7u, 64u}) {
      SCOPED_TRACE(testing::Message() << query << " in slices of " << budget);
      EXPECT_EQ(found(doc, query, false, budget), whole);
    }
  }
}

// Each paragraph is 15 bytes with its blank line, 1,500 in all, so one step of 64 bytes finds some
// of the 200 matches of "word" but cannot finish.
TEST(Find, CountGrowsAsTheSearchGoesAndANewQueryStartsOver) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "word and word\n\n";
  const Document doc = parse(text);
  Finder finder;
  finder.start("word", false);
  EXPECT_FALSE(finder.advance(doc, 64));
  const std::size_t early = finder.matches().size();
  EXPECT_GT(early, 0u);
  EXPECT_LT(early, 200u);
  finder.start("and", false);
  // Checked before any `advance`: `start` itself must drop the old query's matches.
  EXPECT_TRUE(finder.matches().empty());
  while (!finder.advance(doc, 64)) {
  }
  EXPECT_EQ(finder.matches().size(), 100u);
  // The shown text built for the first query serves the second: one more
  // step of the same size finds everything again.
  finder.start("word", false);
  EXPECT_TRUE(finder.advance(doc, 1 << 20));
  EXPECT_EQ(finder.matches().size(), 200u);
}

TEST(Find, ANewDocumentKeepsTheQueryAndFindsInTheNewText) {
  Finder finder;
  finder.start("Two", true);
  const Document first = parse("one Two");
  ASSERT_TRUE(finder.advance(first, 1 << 20));
  EXPECT_EQ(finder.matches().size(), 1u);
  const Document second = parse("Two two Two");
  // Called before `advance` sees the second document: the matches so far are ranges of the first
  // one's text. The query and its exact flag stay, so "two" is passed over and the count is 2,
  // with nothing left from the first document.
  finder.new_document();
  EXPECT_EQ(finder.query(), "Two");
  EXPECT_TRUE(finder.exact());
  ASSERT_TRUE(finder.advance(second, 1 << 20));
  EXPECT_EQ(finder.matches().size(), 2u);
}

TEST(Find, AnEmptyQueryFindsNothing) {
  const Document doc = parse("text");
  Finder finder;
  finder.start("", false);
  // An empty query is finished as soon as it is set, without a document, and a later `advance`
  // still reports completion.
  EXPECT_TRUE(finder.done());
  EXPECT_TRUE(finder.advance(doc, 1 << 20));
  EXPECT_TRUE(finder.matches().empty());
}

}  // namespace
}  // namespace markdown
