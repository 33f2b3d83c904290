// The Unicode Bidirectional Algorithm (FriBidi) for laid-out lines: the
// direction a paragraph takes from its first strong character, and the
// order in which a line's stretches of text are shown.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace text {

// Whether the first letter with a strong direction is right-to-left; false
// when there is none. `found` tells whether there was one.
bool first_strong_is_rtl(std::string_view utf8, bool& found);

// Whether any character of the text is right-to-left.
bool holds_rtl(std::string_view utf8);

// The character shown for `c` in right-to-left text: its mirror image
// where it has one ("(" for ")"), else itself.
char32_t mirrored(char32_t c);

// One stretch of a piece of the line, at one embedding level.
struct VisualRun {
  std::size_t piece = 0;
  std::size_t begin = 0, end = 0;  // byte offsets in the piece's text
  int level = 0;                   // odd: right to left
};

// A line given as its pieces' texts in logical order (an empty text stands
// for an object such as an image) becomes runs in display order, left to
// right. Trailing white space takes the paragraph's level.
std::vector<VisualRun> visual_runs(const std::vector<std::string_view>& pieces, bool rtl_paragraph);

}  // namespace text
