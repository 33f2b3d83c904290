/*
 * Splits text into stretches by the kind of face they need. next_presentation takes each
 * character's default from a sorted table, lets a following selector or keycap override it, and
 * stops before the first character that differs. Calling it again with the same `pos` continues
 * from there.
 */
#include "text/presentation.h"

#include <algorithm>

#include "text/utf8.h"

namespace text {
namespace {

constexpr char32_t text_selector = 0xFE0E;
constexpr char32_t emoji_selector = 0xFE0F;
constexpr char32_t zero_width_joiner = 0x200D;
constexpr char32_t enclosing_keycap = 0x20E3;

bool is_keycap_base(char32_t c) { return (c >= '0' && c <= '9') || c == '#' || c == '*'; }

// Where a keycap sequence ends when one follows its base, which ends at
// `pos`: the emoji selector is optional, the enclosing keycap is not.
std::size_t keycap_end(std::string_view text, std::size_t pos) {
  std::size_t after = pos;
  char32_t c = after < text.size() ? utf8::decode(text, after) : 0;
  // With `pos` just past the '1' of '1' U+FE0F U+20E3, the end is 1 + 3 + 3 = 7; without the
  // selector it is 4.
  if (c == emoji_selector && after < text.size()) c = utf8::decode(text, after);
  return c == enclosing_keycap ? after : std::string_view::npos;
}

}  // namespace

bool has_emoji_presentation(char32_t c) {
  // Below the first range upper_bound would give begin(), which std::prev must not step back from.
  if (emoji_presentation_ranges.empty() || c < emoji_presentation_ranges.front().first) return false;
  const auto after = std::upper_bound(emoji_presentation_ranges.begin(), emoji_presentation_ranges.end(), c,
                                      [](char32_t value, const CodePointRange& r) { return value < r.first; });
  return c <= std::prev(after)->last;
}

PresentedText next_presentation(std::string_view text, std::size_t& pos) {
  const std::size_t begin = pos;
  Presentation stretch = Presentation::standard;
  bool joined = false;  // the previous character was a joiner inside an emoji
  while (pos < text.size()) {
    std::size_t end = pos;
    const char32_t c = utf8::decode(text, end);
    Presentation p = has_emoji_presentation(c) || joined ? Presentation::emoji : Presentation::standard;
    // A joiner has no emoji default, so without this it would end the stretch it is meant to hold
    // together.
    if (c == zero_width_joiner && pos > begin && stretch == Presentation::emoji) p = Presentation::emoji;
    const std::size_t keycap = is_keycap_base(c) ? keycap_end(text, end) : std::string_view::npos;
    if (keycap != std::string_view::npos) {
      p = Presentation::emoji;
      end = keycap;
    } else if (end < text.size()) {
      std::size_t after = end;
      const char32_t selector = utf8::decode(text, after);
      if (selector == emoji_selector || selector == text_selector) {
        p = selector == emoji_selector ? Presentation::emoji : Presentation::text;
        end = after;
      }
    }
    // The first character is taken whatever its form, so a call that starts inside the text moves
    // `pos`. For "a" U+2764 U+FE0F the first call returns one byte as standard and leaves `pos` at
    // 1.
    if (pos > begin && p != stretch) break;
    stretch = p;
    joined = c == zero_width_joiner && p == Presentation::emoji;
    pos = end;
  }
  return {text.substr(begin, pos - begin), stretch};
}

}  // namespace text
