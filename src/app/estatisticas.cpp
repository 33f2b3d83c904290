#include "app/estatisticas.h"

#include "ui/utf8.h"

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

}  // namespace

Estatisticas contar_estatisticas(std::string_view texto) {
  Estatisticas e;
  bool dentro_de_palavra = false;
  std::size_t pos = 0;
  while (pos < texto.size()) {
    // ASCII, most of a README, without a call to the decoder.
    const auto byte = static_cast<unsigned char>(texto[pos]);
    const char32_t c = byte < 0x80 ? (++pos, char32_t{byte}) : ui::utf8::decode(texto, pos);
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
