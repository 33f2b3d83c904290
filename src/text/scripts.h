// The writing systems the viewer finds fonts for beyond the body face, and
// what each needs: a shaper (letters that join, reorder or stack), a
// direction, and a dictionary to find words where no spaces part them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace text {

enum class Script : std::uint8_t {
  common,  // Latin, Greek, Cyrillic, CJK, symbols: the faces' own code-point path
  arabic,
  hebrew,
  devanagari,
  bengali,
  gurmukhi,
  gujarati,
  oriya,
  tamil,
  telugu,
  kannada,
  malayalam,
  sinhala,
  thai,
  lao,
  khmer,
  myanmar,
  ethiopic,
  georgian,
  armenian,
};
inline constexpr std::size_t script_count = static_cast<std::size_t>(Script::armenian) + 1;

struct ScriptInfo {
  Script script;
  const char* tag;   // ISO 15924, as HarfBuzz names scripts
  const char* lang;  // a language written in it, for fontconfig's preference
  bool shaped;       // glyphs depend on their neighbours
  bool rtl;
  bool unspaced;     // words run together; breaks come from a dictionary
};

const ScriptInfo& script_info(Script script);

// The script a code point belongs to; Script::common for everything the
// body face's own path draws, including spaces, digits and punctuation.
Script script_of(char32_t c);

// The distinct code points of each script a text holds (at most a few
// dozen each: enough for fontconfig to judge a face's coverage).
using ScriptSamples = std::array<std::vector<char32_t>, script_count>;
ScriptSamples script_samples(std::string_view utf8);

// Whether the text holds an emoji sequence the colour face draws as one
// glyph: a skin tone, a zero-width joiner, a flag, a keycap.
bool holds_emoji_sequence(std::string_view utf8);

}  // namespace text
