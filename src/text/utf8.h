// UTF-8 decoding shared by the layers: strict validation, scalar-value
// iteration and the lossy display form (U+FFFD for each bad sequence).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace text::utf8 {

// The code point given back for a byte sequence that is not valid UTF-8.
inline constexpr char32_t replacement = U'\uFFFD';

// Decodes one scalar value at `pos` and advances `pos` past it. An invalid
// sequence yields `replacement` and advances past its maximal subpart (the
// longest prefix that could still have begun a valid sequence, at least one
// byte), so every bad sequence counts once, as decoders in the wild do.
char32_t decode(std::string_view text, std::size_t& pos);

// True when the whole text is well-formed UTF-8: no overlong forms, no
// encoded surrogates, nothing above U+10FFFF, no truncated last sequence.
bool valid(std::string_view text);

// The text with every invalid sequence replaced by U+FFFD.
std::string lossy(std::string_view bytes);

void append(std::string& out, char32_t code_point);

// The first place from `pos` on whose byte is at least `min_lead` (0x80 or
// more), or the end. A README is mostly ASCII: it is skipped eight bytes at
// a time, other bytes below `min_lead` one by one.
inline std::size_t next_from_lead(std::string_view text, std::size_t pos, unsigned char min_lead) {
  while (pos < text.size()) {
    std::uint64_t word = 0;
    for (; pos + sizeof word <= text.size(); pos += sizeof word) {
      std::memcpy(&word, text.data() + pos, sizeof word);
      if (word & 0x8080808080808080u) break;
    }
    if (pos < text.size() && static_cast<unsigned char>(text[pos]) >= min_lead) return pos;
    ++pos;
  }
  return text.size();
}

// Whether any code point whose first byte is at least `min_lead` satisfies
// `pred`. Bytes below it (ASCII, and the blocks a caller knows hold nothing
// of interest) are skipped without decoding.
template <class Pred>
bool any_from_lead(std::string_view text, unsigned char min_lead, Pred pred) {
  for (std::size_t pos = next_from_lead(text, 0, min_lead); pos < text.size();
       pos = next_from_lead(text, pos, min_lead))
    if (pred(decode(text, pos))) return true;
  return false;
}

}  // namespace text::utf8
