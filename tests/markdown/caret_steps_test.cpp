// Where the reading caret steps within a block's text, by character and by
// word, and which block a key for headings, lists and tables jumps to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markdown/model/caret_steps.h"
#include "markdown/model/landmarks.h"
#include "markdown/parse/parse.h"

namespace markdown {
namespace {

Index first_paragraph(const Document& doc) {
  for (Index b = 0; b < doc.blocks.size(); ++b)
    if (doc.blocks[b].kind == BlockKind::paragraph) return b;
  ADD_FAILURE() << "no paragraph";
  return 0;
}

// The characters each step lands before, walking the whole text one way.
std::vector<std::string> walk(const BlockText& t, Index (*step)(const BlockText&, Index), bool forward) {
  std::vector<std::string> pieces;
  Index c = forward ? 0 : t.characters();
  for (int guard = 0; guard < 100; ++guard) {
    const Index next = step(t, c);
    if (next == c) break;
    const Index from = std::min(c, next), to = std::max(c, next);
    pieces.emplace_back(t.text().substr(t.byte_of(from), t.byte_of(to) - t.byte_of(from)));
    c = next;
  }
  return pieces;
}

TEST(CaretSteps, CharactersAreWhatAReaderCountsAsOne) {
  // A letter with a combining accent, a family emoji joined by ZWJ, a flag,
  // a Hangul syllable written as jamo, and CJK.
  const std::string text = "e\u0301\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F1F5\U0001F1F9"
                           "\u1100\u1161\u11A8\u6F22a";
  const Document doc = parse(text);
  const BlockText t(doc, first_paragraph(doc));
  const std::vector<std::string> expected = {
      "e\u0301", "\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F1F5\U0001F1F9", "\u1100\u1161\u11A8",
      "\u6F22", "a"};
  EXPECT_EQ(walk(t, next_character, true), expected);
  const std::vector<std::string> backward(expected.rbegin(), expected.rend());
  EXPECT_EQ(walk(t, previous_character, false), backward);
}

TEST(CaretSteps, WordsSkipSpacesAndPunctuation) {
  const struct {
    std::string text;
    std::vector<std::string> forward;   // from the start, to each word's end
    std::vector<std::string> backward;  // from the end, to each word's start
  } cases[] = {
      {"Ol\u00E1, mundo!  Fim.", {"Ol\u00E1", ", mundo", "!  Fim", "."}, {"Fim.", "mundo!  ", "Ol\u00E1, "}},
      {"co-op 3.14 x", {"co", "-op", " 3.14", " x"}, {"x", "3.14 ", "op ", "co-"}},
      // Words of eight ASCII letters and more, read eight bytes at a time
      // elsewhere.
      {"palavras12 dezasseis", {"palavras12", " dezasseis"}, {"dezasseis", "palavras12 "}},
      // Emphasis and links change nothing: the shown text is walked.
      {"**bold** [link](https://x.pt) end", {"bold", " link", " end"}, {"end", "link ", "bold "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Document doc = parse(c.text);
    const BlockText t(doc, first_paragraph(doc));
    EXPECT_EQ(walk(t, next_word_end, true), c.forward);
    EXPECT_EQ(walk(t, previous_word_start, false), c.backward);
  }
}

TEST(CaretSteps, AStepCostsTheSameInAParagraphOfAnyLength) {
  // One word of 50,000 letters then a short one: the step from inside the
  // long word reads only the bytes round the caret, and still lands past
  // the end of what it read rather than nowhere.
  const Document doc = parse(std::string(50000, 'a') + " b");
  const BlockText t(doc, first_paragraph(doc));
  ASSERT_EQ(t.characters(), 50002u);
  EXPECT_EQ(next_character(t, 25000), 25001u);
  EXPECT_EQ(previous_character(t, 25000), 24999u);
  const Index end = next_word_end(t, 25000);
  EXPECT_GT(end, 25000u);
  EXPECT_LE(end, 50000u);
  EXPECT_EQ(next_word_end(t, 50000), t.characters());
}

TEST(Landmarks, KeysJumpToTheNextAndPreviousBlockOfTheirKind) {
  const Document doc = parse("# A\n\n- one\n  - nested\n\nText\n\n| h |\n|---|\n| c |\n\n## B\n");
  std::vector<Index> headings, lists;
  for (Index b = next_block_of(doc, no_index, BlockKind::heading, false); b != no_index;
       b = next_block_of(doc, b, BlockKind::heading, false))
    headings.push_back(b);
  for (Index b = next_block_of(doc, no_index, BlockKind::list, false); b != no_index;
       b = next_block_of(doc, b, BlockKind::list, false))
    lists.push_back(b);
  ASSERT_EQ(headings.size(), 2u);
  EXPECT_EQ(doc.blocks[headings[1]].level, 2);
  EXPECT_EQ(lists.size(), 2u) << "a nested list is a list too";
  const Index table = next_block_of(doc, no_index, BlockKind::table, false);
  ASSERT_NE(table, no_index);
  EXPECT_EQ(next_block_of(doc, table, BlockKind::table, false), no_index);
  EXPECT_EQ(next_block_of(doc, table, BlockKind::heading, true), headings[0]) << "back from inside a section";
  EXPECT_EQ(next_block_of(doc, no_index, BlockKind::heading, true), headings[1]) << "from the end";
  EXPECT_EQ(next_block_of(doc, headings[0], BlockKind::heading, true), no_index);
}

}  // namespace
}  // namespace markdown
