/*
 * Checks the word, character and line counts of a text. Worked examples fix the rules: characters
 * are code points, words are runs without white space, and a line is ended by a line feed or by
 * the end of a text that does not finish with one. A second test goes through the white space set
 * code point by code point. The last compares the counts of a long mixed text with a simple tally
 * that relies on that set being right.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/estatisticas.h"
#include "text/utf8.h"

namespace {

struct Caso {
  const char* nome;
  std::string texto;
  Estatisticas esperado;
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class ContarEstatisticas : public testing::TestWithParam<Caso> {};

TEST_P(ContarEstatisticas, CountsWordsCharactersAndLines) {
  EXPECT_EQ(contar_estatisticas(GetParam().texto), GetParam().esperado) << GetParam().nome;
}

// In "markup_counts", the words are "#", "Título", "-" and "*item*", because punctuation alone
// makes a word; two line feeds and an unterminated last line give 3 lines. In
// "only_spaces_and_line_feeds", three feeds and the trailing spaces give 4 lines without a single
// word.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, ContarEstatisticas,
    testing::Values(
        Caso{"empty", "", {0, 0, 0}},
        Caso{"one_letter", "a", {1, 1, 1}},
        Caso{"letter_line_feed", "a\n", {1, 2, 1}},
        Caso{"letter_two_line_feeds", "a\n\n", {1, 3, 2}},
        Caso{"line_feed_alone", "\n", {0, 1, 1}},
        Caso{"crlf_between_words", "a\r\nb", {2, 4, 2}},
        Caso{"carriage_return_does_not_end_a_line", "a\rb", {2, 3, 1}},
        Caso{"precomposed_accent_is_one_character", "ol\u00E1 mundo", {2, 9, 1}},
        Caso{"no_break_space_separates", "a\u00A0b", {2, 3, 1}},
        Caso{"zero_width_space_joins", "a\u200Bb", {1, 3, 1}},
        Caso{"combining_accent_counts_apart", "e\u0301", {1, 2, 1}},
        Caso{"warning_sign_with_selector_is_two", "\u26A0\uFE0F", {1, 2, 1}},
        Caso{"astral_emoji_is_one", "\U0001F319", {1, 1, 1}},
        Caso{"byte_order_mark_belongs_to_first_word", "\uFEFFolá", {1, 4, 1}},
        Caso{"only_spaces_and_line_feeds", "  \n \n\n   ", {0, 9, 4}},
        Caso{"leading_and_trailing_whitespace", "\t um  dois \n", {2, 12, 1}},
        Caso{"three_lines_with_final_feed", "a\nb\nc\n", {3, 6, 3}},
        Caso{"three_lines_without_final_feed", "a\nb\nc", {3, 5, 3}},
        Caso{"markup_counts", "# T\u00EDtulo\n\n- *item*", {4, 18, 3}}),
    [](const testing::TestParamInfo<Caso>& p) { return std::string(p.param.nome); });

// Every White_Space code point separates words; the look-alikes that are not
// White_Space join them.
TEST(ContarEstatisticasWhitespace, ExactlyTheWhiteSpacePropertySeparatesWords) {
  const char32_t separam[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680,
                              0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007,
                              0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  const char32_t juntam[] = {0x1C, 0x1D, 0x1E, 0x1F, 0x180E, 0x200B, 0x2060, 0xFEFF};
  // Guards the table itself: an entry dropped by accident would otherwise just go untested.
  EXPECT_EQ(std::size(separam), 25u);
  for (char32_t c : separam) {
    std::string texto = "a";
    text::utf8::append(texto, c);
    texto += "b";
    EXPECT_EQ(contar_estatisticas(texto).palavras, 2u) << "U+" << std::hex << static_cast<unsigned>(c);
    // The separator counts as one character whatever its encoded length; U+3000 takes three bytes.
    EXPECT_EQ(contar_estatisticas(texto).caracteres, 3u);
  }
  for (char32_t c : juntam) {
    std::string texto = "a";
    text::utf8::append(texto, c);
    texto += "b";
    EXPECT_EQ(contar_estatisticas(texto).palavras, 1u) << "U+" << std::hex << static_cast<unsigned>(c);
  }
}

}  // namespace

namespace {

// Counted whole, any text of any mix, from any byte on, agrees with its
// code points taken one at a time: one is white space when alone it makes
// no word. Long ASCII stretches are counted eight bytes at a time, the rest
// one code point at a time, so every seam between the two is crossed.
TEST(ContarEstatisticasLongo, AgreesWithItsCodePointsOneByOne) {
  const std::string pecas[] = {"palavra", " ", "  ", "\t", "\n", "\r\n", "\x0B", "\x1C", "\u00A0", "ol\u00E1",
                               "\u3000", "\U0001F319", "#", "ab", "\u200B", "\f"};
  std::string texto;
  // The fixed seed gives the same text on every run, so a failure can be repeated. Unsigned
  // overflow wraps by definition.
  unsigned semente = 7;
  while (texto.size() < 4000) {
    semente = semente * 1103515245u + 12345u;
    // The index among 16 pieces uses only four bits. The state's lowest four would repeat every 16
    // steps, so higher ones are taken.
    texto += pecas[(semente >> 16) % std::size(pecas)];
  }
  // 24 starts try each offset within an eight-byte block three times. Some may fall inside a
  // multi-byte character, so the text can begin with stray continuation bytes.
  for (std::size_t inicio = 0; inicio < 24; ++inicio) {
    const std::string_view resto = std::string_view(texto).substr(inicio);
    Estatisticas esperado;
    bool dentro = false;
    for (std::size_t pos = 0; pos < resto.size();) {
      const std::size_t de = pos;
      // Decoding moves pos past the code point, leaving its bytes between de and pos.
      const char32_t c = text::utf8::decode(resto, pos);
      const bool espaco = contar_estatisticas(resto.substr(de, pos - de)).palavras == 0;
      ++esperado.caracteres;
      if (c == U'\n') ++esperado.linhas;
      // A word is counted where it begins, on the step from white space to anything else.
      if (!espaco && !dentro) ++esperado.palavras;
      dentro = !espaco;
    }
    if (!resto.empty() && resto.back() != '\n') ++esperado.linhas;
    EXPECT_EQ(contar_estatisticas(resto), esperado) << "from byte " << inicio;
  }
}

}  // namespace
