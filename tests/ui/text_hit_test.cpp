#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "markdown/model/shown_text.h"
#include "markdown/view/text_hit.h"
#include "support/app_fixture.h"
#include "text/bidi.h"
#include "text/word_breaks.h"

namespace {

using markdown::Index;
using markdown::Span;

// A text op of the laid-out document, with the top of its block.
struct PlacedOp {
  const markdown::Op* op = nullptr;
  float block_y = 0.0f;
};

class TextHit : public AppFixture {
 protected:
  void show(const std::string& readme) {
    open(readme);
    // Faces for the scripts the text holds arrive with it; the next frames
    // lay it out with them.
    frame();
    frame();
  }
  markdown::LaidDocument laid() const { return app->vista_markdown.laid_document(); }
  const markdown::Document& doc() const { return app->vista_markdown.document(); }

  std::vector<PlacedOp> text_ops() const {
    std::vector<PlacedOp> found;
    const markdown::LaidDocument d = laid();
    for (std::size_t k = 0; k < d.layout->size(); ++k)
      for (const markdown::Op& op : d.layout->laid_unit(k).ops)
        if (markdown::shown_span(op)) found.push_back({&op, d.layout->offsets()[k]});
    return found;
  }

  Span span_of(const std::string& word) const {
    const std::size_t at = doc().text.find(word);
    EXPECT_NE(at, std::string::npos) << word;
    return Span{static_cast<Index>(at), static_cast<Index>(at + word.size())};
  }

  // The op that shows all of `range`.
  PlacedOp op_showing(Span range) const {
    for (const PlacedOp& p : text_ops()) {
      const Span s = *markdown::shown_span(*p.op);
      if (s.begin <= range.begin && range.end <= s.end) return p;
    }
    ADD_FAILURE() << "no op shows [" << range.begin << ", " << range.end << ")";
    return {};
  }
};

struct HitCase {
  const char* name;
  std::string readme;
  std::string word;  // a word the case is about, once in the text
  bool shaped;       // its op is drawn as shaped glyphs
  friend void PrintTo(const HitCase& c, std::ostream* out) { *out << c.name; }
};

class PositionsOf : public TextHit, public testing::WithParamInterface<HitCase> {};

// Across every op, from left to right: positions stay within the op, fall
// only between characters, and move one way, backwards in right-to-left
// text.
TEST_P(PositionsOf, EveryPointOfATextOpGivesACharacterBoundaryInReadingOrder) {
  show(GetParam().readme);
  const std::vector<PlacedOp> ops = text_ops();
  ASSERT_FALSE(ops.empty());
  for (const PlacedOp& p : ops) {
    const markdown::Op& op = *p.op;
    const Span span = *markdown::shown_span(op);
    const std::vector<std::size_t> breaks = text::cluster_breaks(op.text);
    std::set<Index> boundaries{span.begin, span.end};
    for (std::size_t b : breaks) boundaries.insert(span.begin + static_cast<Index>(b));
    const bool rtl = text::holds_rtl(op.text);
    std::optional<Index> previous;
    for (float x = -4.0f; x <= op.max.x - op.min.x + 4.0f; x += 0.5f) {
      const Index at = markdown::op_position_at(op, x);
      ASSERT_TRUE(boundaries.count(at)) << "\"" << op.text << "\" at x " << x << " gives " << at;
      if (previous) {
        if (rtl) EXPECT_LE(at, *previous) << op.text << " at x " << x;
        else EXPECT_GE(at, *previous) << op.text << " at x " << x;
      }
      previous = at;
    }
  }
}

// The word's own extent, hit near its edges, gives back its ends: the
// start on the left in left-to-right text, on the right in right-to-left.
TEST_P(PositionsOf, AWordsEdgesGiveItsEnds) {
  show(GetParam().readme);
  const Span word = span_of(GetParam().word);
  const PlacedOp p = op_showing(word);
  ASSERT_NE(p.op, nullptr);
  EXPECT_EQ(p.op->glyphs != nullptr, GetParam().shaped);
  const std::optional<markdown::Extent> extent = markdown::range_extent(*p.op, word);
  ASSERT_TRUE(extent);
  ASSERT_GT(extent->right, extent->left);
  const bool rtl = text::holds_rtl(GetParam().word);
  const float y = p.block_y + (p.op->min.y + p.op->max.y) / 2;
  const markdown::Hit left = markdown::position_at(laid(), ImVec2(p.op->min.x + extent->left + 0.3f, y));
  const markdown::Hit right = markdown::position_at(laid(), ImVec2(p.op->min.x + extent->right - 0.3f, y));
  EXPECT_TRUE(left.on_text);
  EXPECT_TRUE(right.on_text);
  EXPECT_EQ(left.position, rtl ? word.end : word.begin);
  EXPECT_EQ(right.position, rtl ? word.begin : word.end);
  EXPECT_EQ(markdown::y_of(laid(), word.begin), p.block_y + p.op->min.y);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PositionsOf,
    testing::Values(
        HitCase{"latin", "Ol\u00E1, mundo de texto simples com acentua\u00E7\u00E3o no fim.\n",
                "acentua\u00E7\u00E3o", false},
        HitCase{"soft_wrap",
                "Um par\u00E1grafo comprido que n\u00E3o cabe numa linha s\u00F3 e por isso passa para a seguinte "
                "onde continua\nat\u00E9 acabar, com mais umas palavras para encher a segunda linha de texto "
                "corrido e ainda mais umas quantas, para que a linha quebre antes da palavra derradeira.\n",
                "derradeira", false},
        HitCase{"bold_link_code", "antes **negrito** [liga\u00E7\u00E3o](https://exemplo.pt) `c\u00F3digo` fim\n",
                "liga\u00E7\u00E3o", false},
        HitCase{"code_line", "```\nlet valor = 1;\n```\n", "valor", false},
        HitCase{"table_cell", "| a | b |\n|---|---|\n| c\u00E9lula | outra |\n", "c\u00E9lula", false},
        HitCase{"arabic", "\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645 \u0641\u064A "
                          "\u0627\u0644\u0639\u0627\u0631\u0636\n",
                "\u0628\u0643\u0645", true},
        HitCase{"hindi", "\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E, "
                         "\u092F\u0939 \u090F\u0915 \u091B\u094B\u091F\u093E \u0926\u0930\u094D\u0936\u0915 "
                         "\u0939\u0948\n",
                "\u0926\u0941\u0928\u093F\u092F\u093E", true},
        HitCase{"emoji_with_skin_tone", "m\u00E3o \U0001F44D\U0001F3FD levantada\n", "\U0001F44D\U0001F3FD",
                true}),
    [](const testing::TestParamInfo<HitCase>& c) { return std::string(c.param.name); });

TEST_F(TextHit, ARangeAcrossASoftWrapIsCoveredOnEachLine) {
  std::string paragraph;
  for (int i = 0; i < 60; ++i) paragraph += "palavra" + std::to_string(i) + " ";
  show(paragraph + "\n");
  const Span range{span_of("palavra0").begin, span_of("palavra59").end};
  std::vector<std::pair<ImVec2, ImVec2>> rects;
  markdown::range_rects(laid(), range, 0.0f, 10000.0f, [&](ImVec2 min, ImVec2 max) { rects.emplace_back(min, max); });
  std::set<float> lines;
  for (const auto& r : rects) lines.insert(r.first.y);
  EXPECT_GE(lines.size(), 2u);
  EXPECT_EQ(rects.size(), text_ops().size());
  // A point past the end of the first line is on no text, yet it gives
  // the end of that line.
  const PlacedOp first = text_ops().front();
  const markdown::Hit past = markdown::position_at(laid(), ImVec2(first.op->max.x + 30.0f, first.op->min.y + 5.0f));
  EXPECT_FALSE(past.on_text);
  EXPECT_EQ(past.position, markdown::shown_span(*first.op)->end);
}

TEST_F(TextHit, ARangeAcrossStylesIsOneUnbrokenBandOnItsLine) {
  show("antes **negrito** [liga\u00E7\u00E3o](https://exemplo.pt) `c\u00F3digo` fim\n");
  const Span range{span_of("grito").begin, span_of("c\u00F3d").end};
  std::vector<std::pair<ImVec2, ImVec2>> rects;
  markdown::range_rects(laid(), range, 0.0f, 10000.0f, [&](ImVec2 min, ImVec2 max) { rects.emplace_back(min, max); });
  ASSERT_GE(rects.size(), 3u);  // bold, link, code at least
  std::sort(rects.begin(), rects.end(), [](const auto& a, const auto& b) { return a.first.x < b.first.x; });
  for (std::size_t i = 1; i < rects.size(); ++i) EXPECT_NEAR(rects[i].first.x, rects[i - 1].second.x, 0.01f);
  // It starts inside "negrito" and ends inside "código".
  const PlacedOp bold = op_showing(span_of("negrito"));
  const PlacedOp code = op_showing(span_of("c\u00F3digo"));
  EXPECT_GT(rects.front().first.x, bold.op->min.x);
  EXPECT_LT(rects.back().second.x, code.op->max.x);
}

TEST_F(TextHit, MarginsAndListNumbersAreNoText) {
  show("1. um\n2. dois\n");
  const PlacedOp dois = op_showing(span_of("dois"));
  const float y = dois.block_y + (dois.op->min.y + dois.op->max.y) / 2;
  for (const float x : {-20.0f, 2.0f}) {  // the margin, then the number "2."
    const markdown::Hit hit = markdown::position_at(laid(), ImVec2(x, y));
    EXPECT_FALSE(hit.on_text) << x;
    EXPECT_EQ(hit.position, span_of("dois").begin) << x;
  }
}


// What the ops draw and what find searches (and a copy and a screen reader
// read) is one text: every character an op shows is in the shown text, and
// every character of the shown text is on some op, in every kind of block.
TEST_F(TextHit, TheOpsShowExactlyTheShownText) {
  show("# T\u00EDtulo *um*\n\n"
       "Texto **negrito**, `c\u00F3digo`, [liga\u00E7\u00E3o](https://a.example) e nota[^n].  \n"
       "Depois da quebra <b>html</b> e ![figura](nada.png) fim.\n\n"
       "> [!NOTE]\n> Aviso com texto.\n\n"
       "- [x] feita\n- item\n  1. dentro\n\n"
       "| A | B\u00E9 |\n|---|---|\n| c\u00E9lula | \u0645\u0631\u062D\u0628\u0627 \u0628\u0643 |\n\n"
       "termo\n:   defini\u00E7\u00E3o \u4E2D\u6587\u5B57 \U0001F600\n\n"
       "```cpp\nint x = 1;\n```\n\n"
       "[^n]: A nota.\n");
  const markdown::Document& d = doc();
  const auto shown_char = [&](Index at) { return !std::isspace(static_cast<unsigned char>(d.text[at])); };

  std::set<Index> on_ops;
  for (const PlacedOp& p : text_ops()) {
    const Span s = *markdown::shown_span(*p.op);
    EXPECT_EQ(d.text.substr(s.begin, s.end - s.begin), p.op->text);
    for (Index at = s.begin; at < s.end; ++at)
      if (shown_char(at)) on_ops.insert(at);
  }

  markdown::ShownText shown(false);
  while (!shown.extend(d, 1 << 20)) {}
  std::set<Index> in_shown_text;
  for (std::size_t i = 0; i < shown.bytes().size(); ++i) {
    const Span s = shown.source(i, i + 1);
    for (Index at = s.begin; at < s.end; ++at)
      if (shown_char(at)) in_shown_text.insert(at);
  }

  const auto text_of = [&](const std::set<Index>& positions) {
    std::string text;
    for (const Index at : positions) text += d.text[at];
    return text;
  };
  EXPECT_EQ(text_of(on_ops), text_of(in_shown_text));
  EXPECT_EQ(on_ops, in_shown_text);
  // Both leave out alike what is not shown: an alert's marker, raw HTML,
  // an image's alt text.
  const std::string all = text_of(on_ops);
  for (const char* drawn : {"negrito", "c\u00E9lula", "\u0645\u0631\u062D\u0628\u0627", "defini\u00E7\u00E3o", "intx=1;", "Anota."})
    EXPECT_NE(all.find(drawn), std::string::npos) << drawn;
  for (const char* hidden : {"[!NOTE]", "<b>", "figura"}) EXPECT_EQ(all.find(hidden), std::string::npos) << hidden;
}

}  // namespace
