/*
 * Checks which script a character is assigned to and that opening a document loads the fonts its
 * scripts need, and no script font for a Latin one.
 */
#include <gtest/gtest.h>

#include "support/app_fixture.h"
#include "support/script_samples.h"
#include "text/utf8.h"

namespace {

class Scripts : public AppFixture {};

TEST(ScriptOf, NamesEachSampleSentencesScriptAndLeavesSpacesAndDigitsCommon) {
  for (const ScriptSample& s : script_sample_sentences) {
    std::size_t pos = 0;
    // decode() moves pos past the character it reads; here only the first is needed.
    const char32_t first = text::utf8::decode(s.text, pos);
    EXPECT_EQ(text::script_of(first), s.script) << s.text;
  }
  // "common" also takes in Latin letters, a Chinese character and an emoji.
  for (char32_t c : {U' ', U'7', U'a', U'.', U'\u4E2D', U'\U0001F600', U'\u00E9'})
    EXPECT_EQ(text::script_of(c), text::Script::common) << static_cast<unsigned>(c);
}

TEST_F(Scripts, EveryLetterOfEverySampleHasAGlyphOnceTheDocumentHoldsIt) {
  open(script_samples_readme());
  // Asked for after open(), as glyphs are only expected once the document holds them.
  ImFont* body = h.gui().font({});
  for (const ScriptSample& s : script_sample_sentences) {
    std::size_t pos = 0;
    while (pos < s.text.size()) {
      const char32_t c = text::utf8::decode(s.text, pos);
      if (text::script_of(c) == text::Script::common) continue;
      EXPECT_TRUE(body->IsGlyphInFont(static_cast<ImWchar>(c))) << s.text << " U+" << std::hex << static_cast<unsigned>(c);
    }
  }
}

TEST_F(Scripts, ALatinDocumentLoadsNoScriptFace) {
  open("# Title\n\nPlain text, *some* `code` and 12 digits.\n");
  for (std::size_t s = 1; s < text::script_count; ++s)
    EXPECT_FALSE(h.gui().fonts().script_file(static_cast<text::Script>(s))) << s;
}

}  // namespace
