#include "app/estatisticas.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "text/utf8.h"

namespace {

// Unicode's White_Space property, all 25 code points. U+200B, U+2060,
// U+FEFF and U+180E are deliberately absent: they join words.
bool espaco_branco(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Eight ASCII bytes at once, as the bytes of a 64-bit word read in memory
// order (little-endian): the high bit of each byte flags it.
namespace oito {

constexpr std::uint64_t uns = 0x0101010101010101u;
constexpr std::uint64_t altos = 0x8080808080808080u;

// Bytes equal to `c`; exact for bytes below 0x80, which keep each
// subtraction inside its byte.
constexpr std::uint64_t iguais(std::uint64_t w, unsigned char c) { return (altos - (w ^ (uns * c))) & altos; }
// Bytes at least `c`: the sums stay below 0x100 for bytes below 0x80.
constexpr std::uint64_t desde(std::uint64_t w, unsigned char c) { return (w + uns * (0x80 - c)) & altos; }
// ASCII's White_Space: tab to carriage return, and space.
constexpr std::uint64_t espacos(std::uint64_t w) { return iguais(w, ' ') | (desde(w, 0x09) & ~desde(w, 0x0E)); }
// How many bytes are flagged: their flags summed into the top byte by one
// multiplication (a machine without a popcount instruction calls a
// function for std::popcount).
constexpr std::uint64_t quantos(std::uint64_t flags) { return ((flags >> 7) * uns) >> 56; }

}  // namespace oito

}  // namespace

Estatisticas contar_estatisticas(std::string_view texto) {
  Estatisticas e;
  bool dentro_de_palavra = false;
  std::size_t pos = 0;
  while (pos < texto.size()) {
    std::uint64_t w = 0;
    if constexpr (std::endian::native == std::endian::little) {
      if (pos + sizeof w <= texto.size() && (std::memcpy(&w, texto.data() + pos, sizeof w), (w & oito::altos) == 0)) {
        const std::uint64_t espacos = oito::espacos(w);
        // A word starts at a byte that is not white space after one that is.
        const std::uint64_t antes = espacos << 8 | (dentro_de_palavra ? 0 : 0x80);
        e.palavras += oito::quantos(~espacos & oito::altos & antes);
        e.linhas += oito::quantos(oito::iguais(w, '\n'));
        e.caracteres += sizeof w;
        dentro_de_palavra = (espacos >> 63) == 0;
        pos += sizeof w;
        continue;
      }
    }
    // ASCII, most of a README, without a call to the decoder.
    const auto byte = static_cast<unsigned char>(texto[pos]);
    const char32_t c = byte < 0x80 ? (++pos, char32_t{byte}) : text::utf8::decode(texto, pos);
    ++e.caracteres;
    if (c == U'\n') ++e.linhas;
    const bool espaco = espaco_branco(c);
    if (!espaco && !dentro_de_palavra) ++e.palavras;
    dentro_de_palavra = !espaco;
  }
  // A carriage return is an ordinary character: only line feeds end lines.
  if (!texto.empty() && texto.back() != '\n') ++e.linhas;
  return e;
}
