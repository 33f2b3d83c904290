// Syntax colouring for fenced code blocks: a small hand-written tokenizer per
// language family and the colours to draw its tokens with. It aims at a
// readable page, not at a compiler's verdict: whatever the bytes, it gives
// back tokens that tile the code exactly, in one linear pass, so the view can
// draw them run after run without ever losing or repeating a byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace markdown {

enum class TokenKind : std::uint8_t {
  plain,        // identifiers and anything without a colour of its own
  keyword,      // keywords, common type names, C preprocessor directives, TOML table headers
  literal,      // strings, characters, numbers, TOML booleans and dates
  comment,
  punctuation,
  whitespace,
};

// Byte offsets [begin, end) into the highlighted code; never empty.
struct Token {
  TokenKind kind = TokenKind::plain;
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  bool operator==(const Token&) const = default;
};

enum class Language : std::uint8_t {
  none,      // the fence has no info string
  other,     // a language this module does not colour
  c_family,  // c, h, cpp, hpp, c++, cc, cxx
  python,    // py, python, python3
  rust,      // rs, rust
  toml,
};

// The language named by the first word of a fence's info string, compared
// without regard to case; the word ends at whitespace or a comma, so the
// common "rust,ignore" reads as Rust too.
Language language_of(std::string_view info_string);

// Tokens that tile `code` in order. For none and other the whole code is a
// single plain token; empty code gives no tokens. Code longer than 4 GiB
// cannot be addressed by the offsets and is not supported.
std::vector<Token> highlight(std::string_view code, Language lang);
// Line starts, about every `every_lines` lines, where colouring the code
// from there on gives the tokens colouring it whole gives: between tokens
// or inside white space, and outside a TOML array; never the code's end.
// Only lines that may open a string or a block comment are lexed, and
// their tokens are looked at as they are made: a huge block's are never
// all held at once.
std::vector<std::size_t> restart_lines(std::string_view code, Language lang, std::size_t every_lines);

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

struct CodeTheme {
  Rgba keyword, literal, comment, punctuation, plain;
  // Whitespace has nothing visible to colour; it takes the plain colour.
  Rgba color_of(TokenKind kind) const;
};

CodeTheme dark_code_theme();
CodeTheme light_code_theme();

// The text colour of a block whose language is tagged but not coloured.
Rgba unknown_language_color(bool dark);

}  // namespace markdown
