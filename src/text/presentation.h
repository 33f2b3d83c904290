// Colour emoji or monochrome symbol: many characters exist in both forms.
// Unicode gives each its default (the Emoji_Presentation property), which a
// following U+FE0F (emoji) or U+FE0E (text) overrides. Text is cut into
// stretches of one presentation, so each is drawn from a face that has its
// form; a face that merely has the code point would otherwise win.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace text {

enum class Presentation : std::uint8_t {
  standard,  // whichever face has the character first
  emoji,     // the colour emoji face first
  text,      // monochrome faces only
};

struct CodePointRange {
  char32_t first = 0, last = 0;  // inclusive
};

// Sorted, disjoint; generated from Unicode's emoji-data.txt.
extern const std::span<const CodePointRange> emoji_presentation_ranges;

bool has_emoji_presentation(char32_t c);

struct PresentedText {
  std::string_view text;
  Presentation presentation = Presentation::standard;
};

// The longest stretch of one presentation that starts at `pos`, which moves
// past it. A variation selector stays with the character it selects for,
// a zero-width joiner keeps an emoji sequence together, and an enclosing
// keycap makes an emoji of the digit, '#' or '*' before it.
PresentedText next_presentation(std::string_view text, std::size_t& pos);

}  // namespace text
