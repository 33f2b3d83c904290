/*
 * Cuts a line into runs of one direction and puts them in display order, and answers smaller
 * questions about direction. visual_runs joins the pieces into one array of code points, so text
 * in one piece can affect levels in the next, and notes the bytes each came from. FriBidi's levels
 * then bound the runs, which are reordered whole.
 */
#include "text/bidi.h"

#include <fribidi.h>

#include <algorithm>

#include "text/utf8.h"

namespace text {

// Digits, spaces and punctuation are not strong and are passed over. `found` is written only when
// a strong character turns up, so the caller must start it at false.
bool first_strong_is_rtl(std::string_view utf8, bool& found) {
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const FriBidiCharType type = fribidi_get_bidi_type(text::utf8::decode(utf8, pos));
    if (type == FRIBIDI_TYPE_LTR) {
      found = true;
      return false;
    }
    if (type == FRIBIDI_TYPE_RTL || type == FRIBIDI_TYPE_AL) {
      found = true;
      return true;
    }
  }
  return false;
}

bool holds_rtl(std::string_view utf8) {
  // Right-to-left letters and marks all lie at U+0590 or above.
  return text::utf8::any_from_lead(utf8, 0xD6,
                                 [](char32_t c) { return FRIBIDI_IS_RTL(fribidi_get_bidi_type(c)); });
}

char32_t mirrored(char32_t c) {
  FriBidiChar mirror = c;
  return fribidi_get_mirror_char(c, &mirror) ? static_cast<char32_t>(mirror) : c;
}

std::vector<VisualRun> visual_runs(const std::vector<std::string_view>& pieces, bool rtl_paragraph) {
  std::vector<FriBidiChar> chars;
  struct Origin {
    std::size_t piece, begin, end;
  };
  // Runs parallel to `chars`: origins[i] holds the bytes that chars[i] was decoded from.
  std::vector<Origin> origins;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    if (pieces[p].empty()) {
      chars.push_back(0xFFFC);  // the object replacement character
      origins.push_back({p, 0, 0});
      continue;
    }
    std::size_t pos = 0;
    while (pos < pieces[p].size()) {
      const std::size_t begin = pos;
      chars.push_back(text::utf8::decode(pieces[p], pos));
      origins.push_back({p, begin, pos});
    }
  }
  const auto n = static_cast<FriBidiStrIndex>(chars.size());
  std::vector<FriBidiCharType> types(chars.size());
  std::vector<FriBidiBracketType> brackets(chars.size());
  std::vector<FriBidiLevel> levels(chars.size());
  fribidi_get_bidi_types(chars.data(), n, types.data());
  fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
  FriBidiParType base = rtl_paragraph ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  // A result of 0 is FriBidi's sign of failure.
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data()) == 0)
    std::fill(levels.begin(), levels.end(), FriBidiLevel{0});
  const auto paragraph_level = static_cast<FriBidiLevel>(rtl_paragraph ? 1 : 0);
  for (std::size_t i = chars.size(); i > 0 && FRIBIDI_IS_EXPLICIT_OR_BN_OR_WS(types[i - 1]); --i)
    levels[i - 1] = paragraph_level;

  std::vector<VisualRun> runs;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const Origin& o = origins[i];
    if (!runs.empty() && runs.back().piece == o.piece && runs.back().level == levels[i] && runs.back().end == o.begin &&
        o.end > o.begin) {
      runs.back().end = o.end;
      continue;
    }
    runs.push_back({o.piece, o.begin, o.end, levels[i]});
  }
  // From the highest level down to the lowest odd one, every stretch at
  // that level or above is reversed.
  int highest = 0, lowest_odd = 255;
  for (const VisualRun& r : runs) {
    highest = std::max(highest, r.level);
    if (r.level % 2 == 1) lowest_odd = std::min(lowest_odd, r.level);
  }
  // Runs A, B, C, D at levels 0, 1, 2, 1: level 2 turns C alone, level 1 turns B to D, giving A,
  // D, C, B. Bytes inside a run keep their logical order, so an odd run must still be drawn right
  // to left. With no odd level, lowest_odd stays 255 and nothing moves.
  for (int level = highest; level >= lowest_odd && level > 0; --level) {
    for (std::size_t i = 0; i < runs.size();) {
      if (runs[i].level < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < runs.size() && runs[j].level >= level) ++j;
      std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i), runs.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
  return runs;
}

}  // namespace text
