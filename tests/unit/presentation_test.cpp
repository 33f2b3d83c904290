/*
 * Checks how text is cut into stretches that share one presentation: standard, emoji or text. The
 * split helper calls next_presentation until the text is used up, and the parameterised cases
 * compare the resulting list with the expected one, covering selectors, joiners, keycaps and
 * invalid bytes. Separate checks sample the emoji table and verify the order of its ranges.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/presentation.h"

namespace {

using text::Presentation;

// A stretch as the tests write it: its text and a letter for its
// presentation (s standard, e emoji, t text).
struct Trecho {
  std::string text;
  char presentation;
  bool operator==(const Trecho&) const = default;
};

void PrintTo(const Trecho& t, std::ostream* os) { *os << t.presentation << ":\"" << t.text << "\""; }

// Each call takes the next stretch and moves pos past it; the loop ends only because every call
// advances. The pieces are copied into strings, so the result does not depend on the input staying
// alive.
std::vector<Trecho> split(const std::string& text) {
  std::vector<Trecho> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const text::PresentedText part = text::next_presentation(text, pos);
    // The enum value indexes "set", so this relies on standard, emoji and text having the values
    // 0, 1 and 2.
    out.push_back({std::string(part.text), "set"[static_cast<int>(part.presentation)]});
  }
  return out;
}

struct Caso {
  const char* nome;
  std::string text;
  std::vector<Trecho> esperado;
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class Apresentacao : public testing::TestWithParam<Caso> {};

TEST_P(Apresentacao, CutsTextWhereThePresentationChanges) { EXPECT_EQ(split(GetParam().text), GetParam().esperado); }

INSTANTIATE_TEST_SUITE_P(
    Textos, Apresentacao,
    testing::Values(
        Caso{"plain_text_is_one_standard_stretch", "olá, mundo", {{"olá, mundo", 's'}}},
        Caso{"emoji_presentation_by_default", "a \U0001F600 b", {{"a ", 's'}, {"\U0001F600", 'e'}, {" b", 's'}}},
        Caso{"text_default_symbol_stays_standard", "\u263A \u2708", {{"\u263A \u2708", 's'}}},
        Caso{"emoji_selector_takes_the_character_before",
             "\u2764\uFE0F\u2708\uFE0F!",
             {{"\u2764\uFE0F\u2708\uFE0F", 'e'}, {"!", 's'}}},
        Caso{"text_selector_asks_for_the_text_face",
             "\U0001F600\uFE0E \u263A\uFE0E",
             {{"\U0001F600\uFE0E", 't'}, {" ", 's'}, {"\u263A\uFE0E", 't'}}},
        Caso{"joiner_keeps_a_sequence_together",
             "\U0001F468\u200D\U0001F469\u200D\u2640\uFE0F.",
             {{"\U0001F468\u200D\U0001F469\u200D\u2640\uFE0F", 'e'}, {".", 's'}}},
        Caso{"joiner_in_plain_text_stays_plain", "a\u200Db", {{"a\u200Db", 's'}}},
        Caso{"keycap_keeps_its_digit_and_selector",
             "n.\u00BA 1\uFE0F\u20E3#\uFE0F\u20E3 e",
             {{"n.\u00BA ", 's'}, {"1\uFE0F\u20E3#\uFE0F\u20E3", 'e'}, {" e", 's'}}},
        Caso{"keycap_without_selector_is_emoji_too", "x*\u20E39", {{"x", 's'}, {"*\u20E3", 'e'}, {"9", 's'}}},
        Caso{"digits_without_keycap_stay_plain", "12\uFE0E3 #", {{"1", 's'}, {"2\uFE0E", 't'}, {"3 #", 's'}}},
        Caso{"keycap_after_a_letter_is_no_sequence", "a\u20E3", {{"a\u20E3", 's'}}},
        Caso{"selector_alone_at_the_start_is_plain", "\uFE0Fa", {{"\uFE0Fa", 's'}}},
        Caso{"invalid_bytes_are_standard", "\xFF\U0001F600", {{"\xFF", 's'}, {"\U0001F600", 'e'}}}));

TEST(PresentationTable, NamesUnicodesEmojiPresentationCharacters) {
  for (char32_t c : {U'\u231A', U'\u2614', U'\u2755', U'\U0001F4A1', U'\U0001F4AC', U'\U0001F534', U'\U0001F319',
                     U'\U0001F600', U'\U0001FAF8'})
    EXPECT_TRUE(text::has_emoji_presentation(c)) << std::hex << static_cast<unsigned>(c);
  // Being usable as an emoji is not enough: U+2764 becomes one only when U+FE0F follows, as the
  // cases above show.
  for (char32_t c : {U'a', U'\u00A9', U'\u2600', U'\u263A', U'\u26A0', U'\u2708', U'\u2764', U'\u21BB',
                     U'\U0001F5D0'})
    EXPECT_FALSE(text::has_emoji_presentation(c)) << std::hex << static_cast<unsigned>(c);
  // Each range must start at least two past the end of the one before. A range ending at 7
  // followed by one starting at 8 fails, since the two should be a single range.
  for (std::size_t i = 1; i < text::emoji_presentation_ranges.size(); ++i)
    EXPECT_GT(text::emoji_presentation_ranges[i].first, text::emoji_presentation_ranges[i - 1].last + 1)
        << "ranges out of order or not merged at " << i;
}

}  // namespace
