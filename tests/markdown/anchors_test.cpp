// Where in-document links lead: GitHub's heading anchors, the ids and names
// of raw HTML, and how a link's fragment is matched against them.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "markdown/model/anchors.h"
#include "markdown/parse/parse.h"

namespace markdown {
namespace {

struct SlugCase {
  const char* markdown;  // one document; its headings' anchors in order
  std::vector<std::string> anchors;
};

// Gives the headings' anchors in document order. doc.anchors is keyed by anchor text, so its own
// order says nothing of where a heading stands; sorting the pairs by block index first puts them
// back in reading order. Anchors that lead to other kinds of block are left out, and a heading
// without an anchor leaves no gap to show it was there.
std::vector<std::string> heading_anchors(const Document& doc) {
  std::vector<std::pair<Index, std::string>> by_block;
  for (const auto& [anchor, block] : doc.anchors)
    if (doc.blocks[block].kind == BlockKind::heading) by_block.emplace_back(block, anchor);
  std::sort(by_block.begin(), by_block.end());
  std::vector<std::string> out;
  for (auto& [block, anchor] : by_block) out.push_back(anchor);
  return out;
}

// The less obvious rows: each space becomes its own hyphen, so two spaces give "a--b". A dropped
// emoji leaves the space after it, hence "-launch", and an image adds nothing of its alt text,
// hence "-project". A line break inside a setext heading vanishes without a hyphen. Repeats take
// the first free suffix: with "a", "a", "a-1" the second heading takes "a-1", so the third, which
// spells that out, becomes "a-1-1".
TEST(HeadingAnchors, FollowGitHubsSlugs) {
  const SlugCase cases[] = {
      {"# Installation\n", {"installation"}},
      {"## Getting Started!\n", {"getting-started"}},
      {"# What's new? (v2.0)\n", {"whats-new-v20"}},
      {"# foo_bar-baz\n", {"foo_bar-baz"}},
      {"# A  b\n", {"a--b"}},
      {"# Trailing spaces   \n", {"trailing-spaces"}},
      {"# 🚀 Launch\n", {"-launch"}},
      {"# ⚠️ Warning\n", {"\uFE0F-warning"}},  // the variation selector is a mark
      {"# Café Crème\n", {"café-crème"}},
      {"# ÉCOLE\n", {"école"}},
      {"# 中文标题\n", {"中文标题"}},
      {"# 日本語の見出し。\n", {"日本語の見出し"}},
      {"# The `parse()` function\n", {"the-parse-function"}},
      {"# See [the docs](https://example.com) *now*\n", {"see-the-docs-now"}},
      {"# ![logo](logo.png) Project\n", {"-project"}},
      {"# <b>Bold</b> html\n", {"bold-html"}},
      {"# Notes[^1]\n\n[^1]: x\n", {"notes1"}},
      {"Setext\nheading\n=====\n", {"setextheading"}},
      {"# Dup\n## Dup\n### Dup\n", {"dup", "dup-1", "dup-2"}},
      {"# a\n# a\n# a-1\n", {"a", "a-1", "a-1-1"}},
      {"# 1.2.3\n", {"123"}},
  };
  for (const SlugCase& c : cases) {
    // Puts the row's source in the failure message, since all rows share one EXPECT.
    SCOPED_TRACE(c.markdown);
    EXPECT_EQ(heading_anchors(parse(c.markdown)), c.anchors);
  }
}

TEST(HeadingAnchors, AHeadingOfNothingButSymbolsGetsNoAnchorButCountsForRepeats) {
  // Both headings reduce to an empty slug. The first therefore gets no entry, but it is still
  // counted, so the second is the empty slug plus the suffix "-1".
  const Document doc = parse("# 🎉\n\n# 🎉\n");
  EXPECT_EQ(heading_anchors(doc), std::vector<std::string>{"-1"});
}

struct HtmlCase {
  const char* html;
  std::vector<std::string> anchors;
};

// Expected anchors are compared as a list, so their order in the fragment counts too. They come
// back in lower case: "Upper" is found as "upper".
TEST(HtmlAnchors, NamesAndIdsInEitherQuotes) {
  const HtmlCase cases[] = {
      {R"(<a name="install"></a>)", {"install"}},
      {R"(<a id="install"></a>)", {"install"}},
      {R"(<h2 id="usage">Usage</h2>)", {"usage"}},
      {R"(<a name='single'>)", {"single"}},
      {R"(<div id=bare class="x">)", {"bare"}},
      {R"(<A NAME="Upper">)", {"upper"}},
      {R"(<p class="a" id = "spaced" >)", {"spaced"}},
      {R"(<a href="#x" name="one"></a><span id="two"></span>)", {"one", "two"}},
      {R"(<meta name="author">)", {}},  // name means an anchor on <a> only
      {R"(<a data-id="no">)", {}},
      {R"(<!-- id="comment" --> </a>)", {}},
      {R"(<img src="a.png" id="pic"/>)", {"pic"}},
  };
  for (const HtmlCase& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(html_anchors(c.html), c.anchors);
  }
}

TEST(HtmlAnchors, LeadToTheBlockThatHoldsTheTag) {
  const Document doc = parse("<a name=\"top\"></a>\n\nText <span id=\"mid\">here</span>.\n\n# Top\n");
  // The counts are asserted first because at() throws on a missing key, which would hide which
  // anchor was absent.
  ASSERT_EQ(doc.anchors.count("top"), 1u);
  ASSERT_EQ(doc.anchors.count("mid"), 1u);
  // The heading's anchor wins over the HTML one of the same name.
  EXPECT_EQ(doc.blocks[doc.anchors.at("top")].kind, BlockKind::heading);
  EXPECT_EQ(doc.blocks[doc.anchors.at("mid")].kind, BlockKind::paragraph);
  const Document html_only = parse("<div id=\"box\">\nx\n</div>\n");
  ASSERT_EQ(html_only.anchors.count("box"), 1u);
  EXPECT_EQ(html_only.blocks[html_only.anchors.at("box")].kind, BlockKind::html_block);
}

TEST(FindAnchor, DecodesPercentEscapesAndIgnoresCase) {
  const Document doc = parse("# Café\n\n# Install Guide\n");
  const Index cafe = find_anchor(doc, "café");
  // Checked before the comparisons below, which would otherwise hold for a lookup that finds
  // nothing at all: no_index equals no_index.
  ASSERT_NE(cafe, no_index);
  // %C3%A9 is the two UTF-8 bytes of é, so the escapes have to be decoded before case is folded.
  // The hex digits themselves may be in either case.
  EXPECT_EQ(find_anchor(doc, "caf%C3%A9"), cafe);
  EXPECT_EQ(find_anchor(doc, "CAF%c3%a9"), cafe);
  EXPECT_EQ(find_anchor(doc, "CAFÉ"), cafe);
  EXPECT_NE(find_anchor(doc, "Install-Guide"), no_index);
  // Only case and escapes are forgiven. A space is not turned into the hyphen that the heading's
  // slug has.
  EXPECT_EQ(find_anchor(doc, "install guide"), no_index);
  EXPECT_EQ(find_anchor(doc, "missing"), no_index);
  EXPECT_EQ(find_anchor(doc, ""), no_index);
  // An escape cut short is no error, it just matches nothing.
  EXPECT_EQ(find_anchor(doc, "caf%"), no_index);
}

TEST(Footnotes, ReferencesAreLocatedByNoteAndOrdinal) {
  // In reading order the references are x, y, x. footnote_refs holds them grouped by note and then
  // by ordinal instead: x first, x second, y first. Numbers and ordinals both start at 1.
  const Document doc = parse("A[^x] and B[^y].\n\n# C[^x]\n\n[^x]: X\n[^y]: Y\n");
  ASSERT_EQ(doc.footnotes.size(), 2u);
  for (Index block : doc.footnotes) EXPECT_EQ(doc.blocks[block].kind, BlockKind::footnote_definition);
  ASSERT_EQ(doc.footnote_refs.size(), 3u);
  EXPECT_EQ(doc.footnote_refs[0].number, 1u);
  EXPECT_EQ(doc.footnote_refs[0].ordinal, 1u);
  EXPECT_EQ(doc.blocks[doc.footnote_refs[0].block].kind, BlockKind::paragraph);
  EXPECT_EQ(doc.footnote_refs[1].number, 1u);
  EXPECT_EQ(doc.footnote_refs[1].ordinal, 2u);
  // The second reference to x stands in the heading, so each reference must carry its own block
  // and not that of the note's first use.
  EXPECT_EQ(doc.blocks[doc.footnote_refs[1].block].kind, BlockKind::heading);
  EXPECT_EQ(doc.footnote_refs[2].number, 2u);
}

}  // namespace
}  // namespace markdown
