// A text block's shown text by character, as a screen reader asks for it.
#include <gtest/gtest.h>

#include <string>

#include "markdown/model/block_text.h"
#include "markdown/parse/parse.h"

namespace markdown {
namespace {

// The first block of that kind.
Index first_of(const Document& doc, BlockKind kind) {
  // Scans in index order. A miss is a non-fatal failure, so the test goes on with block 0 and the
  // message above is the one to look at.
  for (Index b = 0; b < doc.blocks.size(); ++b)
    if (doc.blocks[b].kind == kind) return b;
  ADD_FAILURE() << "no such block";
  return 0;
}

// Takes character indices, not bytes, and turns both ends into byte offsets. `end` may equal
// characters(), which byte_of maps to the size of the text.
std::string characters(const BlockText& t, Index begin, Index end) {
  return std::string(t.text().substr(t.byte_of(begin), t.byte_of(end) - t.byte_of(begin)));
}

TEST(BlockText, ReadsWhatIsShownWithItsLooksAndLinks) {
  const Document doc = parse("\u00C9 **forte** e [liga\u00E7\u00E3o](https://x.pt) ![fig](f.png) "
                             "[![badge](b.png)](https://b.pt) <b>cru</b>\\\nfim");
  const BlockText t(doc, first_of(doc, BlockKind::paragraph));
  // Each image is read as one U+FFFC, the tags of raw HTML are dropped while the text between them
  // stays, and the hard break is a newline.
  EXPECT_EQ(t.text(), "\u00C9 forte e liga\u00E7\u00E3o \uFFFC \uFFFC cru\nfim");
  // Characters are code points, not bytes: the text takes 36 bytes, as É, ç and ã are two bytes
  // each and the two U+FFFC three each.
  EXPECT_EQ(t.characters(), 29u);

  struct Expected {
    std::string text;
    std::uint16_t style;
    std::string link, image;
  };
  // Neighbours that look alike are one stretch: the last one runs on through the closing tag and
  // the line break. An image inside a link carries both destinations and the link's style.
  const Expected expected[] = {
      {"\u00C9 ", style_none, "", ""},     {"forte", style_strong, "", ""},
      {" e ", style_none, "", ""},          {"liga\u00E7\u00E3o", style_link, "https://x.pt", ""},
      {" ", style_none, "", ""},            {"\uFFFC", style_none, "", "f.png"},
      {" ", style_none, "", ""},            {"\uFFFC", style_link, "https://b.pt", "b.png"},
      {" cru\nfim", style_none, "", ""},
  };
  // Lets the table above write "" where a stretch has no link or image.
  const auto destination = [&](Index link) {
    return link == no_index ? std::string() : std::string(doc.slice(doc.links[link].destination));
  };
  ASSERT_EQ(t.stretches().size(), std::size(expected));
  Index at = 0;
  for (std::size_t k = 0; k < std::size(expected); ++k) {
    const BlockText::Stretch& s = t.stretches()[k];
    SCOPED_TRACE(expected[k].text);
    // `at` is the end of the stretch before, so this line and the check after the loop prove that
    // the stretches cover the text without gap or overlap.
    EXPECT_EQ(s.begin, at);
    EXPECT_EQ(characters(t, s.begin, s.end), expected[k].text);
    EXPECT_EQ(s.style, expected[k].style);
    EXPECT_EQ(destination(s.link), expected[k].link);
    EXPECT_EQ(destination(s.image), expected[k].image);
    // Compares addresses: stretch_at must return the very element of stretches(). `end` is
    // exclusive, so the last character inside is end - 1.
    EXPECT_EQ(&t.stretch_at(s.end - 1), &s);
    at = s.end;
  }
  EXPECT_EQ(at, t.characters());
}

// Each character leads to where it is written and back, past the
// checkpoints kept for long texts, in letters of one to four bytes.
TEST(BlockText, CharactersAndDocumentPositionsLeadToEachOther) {
  std::string line;
  // Four letters of one, two, three and four bytes, 60 times, with 59 spaces between: 299
  // characters, and 315 with the text around them. The first group has no leading space because an
  // asterisk followed by a space would not open the emphasis.
  for (int i = 0; i < 60; ++i) line += i ? " a\u00E7\u4E2D\U0001F600" : "a\u00E7\u4E2D\U0001F600";
  const Document doc = parse("Antes <i>*" + line + "*</i> e `c\u00F3digo`.\n");
  const BlockText t(doc, first_of(doc, BlockKind::paragraph));
  ASSERT_GT(t.characters(), 300u);
  for (Index c = 0; c < t.characters(); ++c) {
    const std::size_t b = t.byte_of(c);
    const Index position = t.position_of(c);
    ASSERT_EQ(t.character_of(b), c);
    ASSERT_EQ(t.character_at(position), c) << c;
    // For the last character, c + 1 is characters(), so byte_of has to accept the position one
    // past the end.
    const std::size_t length = t.byte_of(c + 1) - b;
    ASSERT_EQ(doc.text.substr(position, length), t.text().substr(b, length)) << c;
  }
  EXPECT_EQ(t.byte_of(t.characters()), t.text().size());
  EXPECT_EQ(t.character_of(t.text().size()), t.characters());
  // Raw HTML, which nothing shows, falls to the character shown after it.
  const auto at = [&](char c) { return static_cast<Index>(doc.text.find(c)); };
  // The first 'a' is the letter straight after the opening tag and asterisk, as "Antes" has only a
  // capital one. This guards the comparison below against a changed sample text.
  ASSERT_LT(at('<'), at('a'));
  EXPECT_EQ(t.character_at(at('<')), t.character_at(at('a')));
  EXPECT_EQ(t.text().find('<'), std::string_view::npos);
}

TEST(BlockText, AnAlertsMarkerIsNotReadAndCodeIsReadAsWritten) {
  const Document doc = parse("> [!WARNING]\n> Cuidado.\n\n```\nlinha 1\nlinha 2\n```\n");
  const BlockText alert(doc, first_of(doc, BlockKind::paragraph));
  EXPECT_EQ(alert.text(), "Cuidado.");
  // Character 0 lies past the marker's line in the document, so positions are not simply counted
  // from where the block starts.
  EXPECT_EQ(alert.position_of(0), doc.text.find("Cuidado"));

  const BlockText code(doc, first_of(doc, BlockKind::code_block));
  // The newline before the closing fence is not part of the text.
  EXPECT_EQ(code.text(), "linha 1\nlinha 2");
  ASSERT_EQ(code.stretches().size(), 1u);
  EXPECT_EQ(code.stretches()[0].style, style_code);
  // "linha 1" and its newline are characters 0 to 7, so character 8 opens the second line.
  EXPECT_EQ(code.position_of(8), doc.text.find("linha 2"));
}

TEST(BlockText, AnEmptyCellHasNoCharacters) {
  const Document doc = parse("| a | b |\n|---|---|\n|  | x |\n");
  // An empty cell is known by its empty range of runs. The table has just one, so it does not
  // matter that the loop keeps the last match.
  Index empty = no_index;
  for (Index b = 0; b < doc.blocks.size(); ++b)
    if (doc.blocks[b].kind == BlockKind::table_cell && doc.blocks[b].runs_begin == doc.blocks[b].runs_end) empty = b;
  ASSERT_NE(empty, no_index);
  const BlockText t(doc, empty);
  EXPECT_EQ(t.characters(), 0u);
  EXPECT_TRUE(t.stretches().empty());
  EXPECT_EQ(t.character_at(0), 0u);
  // With no stretches to choose from, stretch_at still has to return one, and it must be empty.
  EXPECT_EQ(t.stretch_at(0).end, 0u);
}

}  // namespace
}  // namespace markdown
