/*
 * Maps code points to scripts and scripts to their shaping facts. script_of searches a sorted
 * table of blocks, and script_samples runs it over a text to collect what each script uses. Both
 * text scans skip by lead byte, so plain ASCII is passed over without decoding. The tables are
 * constant and the functions keep no state.
 */
#include "text/scripts.h"

#include <algorithm>

#include "text/utf8.h"

namespace text {
namespace {

// Indexed by the enum's value, so rows must stand in the order of Script. A new script needs its
// row at the same place; a missing last row would still compile and leave null tags.
const std::array<ScriptInfo, script_count> infos{{
    {Script::common, "Zyyy", "en", false, false, false},
    {Script::arabic, "Arab", "ar", true, true, false},
    {Script::hebrew, "Hebr", "he", true, true, false},
    {Script::devanagari, "Deva", "hi", true, false, false},
    {Script::bengali, "Beng", "bn", true, false, false},
    {Script::gurmukhi, "Guru", "pa", true, false, false},
    {Script::gujarati, "Gujr", "gu", true, false, false},
    {Script::oriya, "Orya", "or", true, false, false},
    {Script::tamil, "Taml", "ta", true, false, false},
    {Script::telugu, "Telu", "te", true, false, false},
    {Script::kannada, "Knda", "kn", true, false, false},
    {Script::malayalam, "Mlym", "ml", true, false, false},
    {Script::sinhala, "Sinh", "si", true, false, false},
    {Script::thai, "Thai", "th", true, false, true},
    {Script::lao, "Laoo", "lo", true, false, true},
    {Script::khmer, "Khmr", "km", true, false, true},
    {Script::myanmar, "Mymr", "my", true, false, true},
    {Script::ethiopic, "Ethi", "am", false, false, false},
    {Script::georgian, "Geor", "ka", false, false, false},
    {Script::armenian, "Armn", "hy", false, false, false},
}};

// Both ends are inclusive. Blocks must not overlap, since the search looks at one candidate only.
struct Block {
  char32_t first, last;
  Script script;
};

// Sorted by first code point. The blocks' punctuation (the Arabic comma,
// the danda) stays with its script, so a sentence's full stop is shaped
// and ordered with its words.
constexpr Block blocks[] = {
    {0x0530, 0x058F, Script::armenian},  {0x0590, 0x05FF, Script::hebrew},
    {0x0600, 0x06FF, Script::arabic},    {0x0750, 0x077F, Script::arabic},
    {0x08A0, 0x08FF, Script::arabic},    {0x0900, 0x097F, Script::devanagari},
    {0x0980, 0x09FF, Script::bengali},   {0x0A00, 0x0A7F, Script::gurmukhi},
    {0x0A80, 0x0AFF, Script::gujarati},  {0x0B00, 0x0B7F, Script::oriya},
    {0x0B80, 0x0BFF, Script::tamil},     {0x0C00, 0x0C7F, Script::telugu},
    {0x0C80, 0x0CFF, Script::kannada},   {0x0D00, 0x0D7F, Script::malayalam},
    {0x0D80, 0x0DFF, Script::sinhala},   {0x0E00, 0x0E7F, Script::thai},
    {0x0E80, 0x0EFF, Script::lao},       {0x1000, 0x109F, Script::myanmar},
    {0x10A0, 0x10FF, Script::georgian},  {0x1200, 0x139F, Script::ethiopic},
    {0x1780, 0x17FF, Script::khmer},     {0x19E0, 0x19FF, Script::khmer},
    {0x1C90, 0x1CBF, Script::georgian},  {0x1CD0, 0x1CFF, Script::devanagari},
    {0x2D00, 0x2D2F, Script::georgian},  {0x2D80, 0x2DDF, Script::ethiopic},
    {0xA8E0, 0xA8FF, Script::devanagari}, {0xA9E0, 0xA9FF, Script::myanmar},
    {0xAA60, 0xAA7F, Script::myanmar},   {0xAB00, 0xAB2F, Script::ethiopic},
    {0xFB1D, 0xFB4F, Script::hebrew},    {0xFB50, 0xFDFF, Script::arabic},
    {0xFE70, 0xFEFF, Script::arabic},
};

// Bounds each script's list, which also keeps the linear search for duplicates short.
constexpr std::size_t max_samples = 48;

}  // namespace

const ScriptInfo& script_info(Script script) { return infos[static_cast<std::size_t>(script)]; }

Script script_of(char32_t c) {
  // These limits are the first block's start and the last block's end. A block added outside them
  // is not found until they are widened, and one below U+0530 also needs a lower lead byte in
  // script_samples.
  if (c < 0x0530 || c > 0xFEFF) return Script::common;
  const auto after = std::upper_bound(std::begin(blocks), std::end(blocks), c,
                                      [](char32_t v, const Block& b) { return v < b.first; });
  if (after == std::begin(blocks)) return Script::common;
  const Block& b = *(after - 1);
  // Gaps between blocks fall out here: for U+0700 the candidate is 0x0600 to 0x06FF, which ends
  // too early, so the answer is common.
  return c <= b.last ? b.script : Script::common;
}

bool holds_emoji_sequence(std::string_view utf8) {
  // Every code point of interest is three or four bytes long.
  return utf8::any_from_lead(utf8, 0xE2, [](char32_t c) {
    // In order: the joiner, the enclosing keycap, the skin tones, and the regional indicators
    // whose pairs make flags. One such code point is enough; its neighbours are not examined.
    return c == 0x200D || c == 0x20E3 || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0x1F1E6 && c <= 0x1F1FF);
  });
}

ScriptSamples script_samples(std::string_view utf8) {
  ScriptSamples samples;
  // Every script here lies above U+0530: two bytes or more, led by 0xD4
  // or higher.
  for (std::size_t pos = utf8::next_from_lead(utf8, 0, 0xD4); pos < utf8.size();
       pos = utf8::next_from_lead(utf8, pos, 0xD4)) {
    const char32_t c = utf8::decode(utf8, pos);
    const Script s = script_of(c);
    // Drops what shares the lead bytes but has no script here, such as CJK, and the U+FFFD that
    // decode gives for bad bytes. The common slot therefore stays empty.
    if (s == Script::common) continue;
    auto& seen = samples[static_cast<std::size_t>(s)];
    if (seen.size() < max_samples && std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
  }
  return samples;
}

}  // namespace text
