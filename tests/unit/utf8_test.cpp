#include <gtest/gtest.h>

#include "text/utf8.h"

namespace {

struct Caso {
  const char* nome;
  std::string bytes;
  bool valido;
  std::string exibicao;  // the lossy display form
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class Utf8 : public testing::TestWithParam<Caso> {};

TEST_P(Utf8, ValidatesAndShowsLossily) {
  EXPECT_EQ(text::utf8::valid(GetParam().bytes), GetParam().valido);
  EXPECT_EQ(text::utf8::lossy(GetParam().bytes), GetParam().exibicao);
}

const std::string fffd = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8,
    testing::Values(
        Caso{"ascii", "abc", true, "abc"},
        Caso{"two_three_four_bytes", "\u00E9\u20AC\U0001F319", true, "\u00E9\u20AC\U0001F319"},
        Caso{"written_replacement_char_is_valid", fffd, true, fffd},
        Caso{"highest_code_point", "\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},
        Caso{"lone_continuation", "a\x80z", false, "a" + fffd + "z"},
        Caso{"invalid_lead_ff", "\xFF", false, fffd},
        Caso{"overlong_slash", "\xC0\xAF", false, fffd + fffd},
        Caso{"overlong_three_bytes", "\xE0\x80\xAF", false, fffd + fffd + fffd},
        Caso{"encoded_surrogate", "\xED\xA0\x80", false, fffd + fffd + fffd},
        Caso{"above_10ffff", "\xF4\x90\x80\x80", false, fffd + fffd + fffd + fffd},
        Caso{"truncated_last_sequence", "ab\xE2\x82", false, "ab" + fffd},
        Caso{"truncated_then_ascii", "\xF0\x9F\x8C!", false, fffd + "!"},
        // Past eight ASCII bytes, read a word at a time: a sequence across
        // a word's edge, and faults after a run of words.
        Caso{"across_a_word_edge", "abcdefg\u20AC0123456789", true, "abcdefg\u20AC0123456789"},
        Caso{"fault_inside_a_word", "0123456789\x80" "abcdefghijk", false, "0123456789" + fffd + "abcdefghijk"},
        Caso{"truncated_after_words", "0123456789abcdef\xE2\x82", false, "0123456789abcdef" + fffd}),
    [](const testing::TestParamInfo<Caso>& p) { return std::string(p.param.nome); });

// Scans skip ASCII a word at a time: a code point of interest is found at
// every offset from a word's edge, and ASCII alone holds none.
TEST(Utf8AnyFromLead, FindsACodePointAtEveryOffsetAfterAscii) {
  const auto ideograph = [](char32_t c) { return c == U'\u4E2D'; };
  for (std::size_t before = 0; before < 20; ++before) {
    const std::string ascii(before, 'a');
    EXPECT_TRUE(text::utf8::any_from_lead(ascii + "\u4E2D" + "bcdefghij", 0xE1, ideograph)) << before;
    EXPECT_TRUE(text::utf8::any_from_lead(ascii + "\u00E9\u4E2D", 0xE1, ideograph)) << before;
    EXPECT_FALSE(text::utf8::any_from_lead(ascii + "\u00E9xyz0123456789", 0xE1, ideograph)) << before;
  }
}

}  // namespace
