/*
 * Answers questions about one block's shown text by converting between character offsets, which
 * callers use, and document positions, which the view's layout, caret and selection use; text_
 * does that conversion. Boxes and points also cross between document coordinates and the caller's:
 * drawn.origin is added on the way out and subtracted on the way in. Layout, caret and selection
 * are asked of the view on each call, so answers follow its current state.
 */
#include "markdown/access/text_on_screen.h"

#include <algorithm>
#include <cfloat>

namespace markdown {

accessibility::Look TextOnScreen::look_at(int offset) const {
  const BlockText::Stretch& s = text_.stretch_at(static_cast<Index>(offset));
  accessibility::Look look;
  look.begin = static_cast<int>(s.begin);
  look.end = static_cast<int>(s.end);
  look.bold = (s.style & style_strong) != 0;
  look.italic = (s.style & style_emphasis) != 0;
  look.strikethrough = (s.style & style_strikethrough) != 0;
  look.code = (s.style & style_code) != 0;
  // A footnote reference counts as a link here too, in step with links().
  look.link = s.link != no_index || s.note != no_index;
  return look;
}

std::optional<float> TextOnScreen::line_y(int offset) const {
  return y_of(view_.laid_document(), text_.position_of(static_cast<Index>(offset)));
}

// The union of the range's rectangles, so a range over several lines gives one box around them
// all. Offsets out of range are clamped; an empty range, or one with nothing in view, gives no
// box.
std::optional<accessibility::Box> TextOnScreen::range_box(int begin, int end) const {
  begin = std::max(begin, 0);
  end = std::min(end, characters());
  if (begin >= end) return std::nullopt;
  // Only the lines the range is on, and of them only what is in view.
  const View::Drawn& drawn = view_.drawn();
  const float band_top = drawn.top - drawn.origin.y, band_bottom = drawn.bottom - drawn.origin.y;
  const float top = std::max(line_y(begin).value_or(band_top), band_top);
  // line_y is the top of a line, so one more unit reaches into the last line. With line tops at
  // 100 and 140 and a band of 120 to 500, the search runs from 120 to 141.
  const float bottom = std::min(line_y(end - 1).value_or(band_bottom) + 1.0f, band_bottom);
  const Index from = text_.position_of(static_cast<Index>(begin));
  // Keeps the span at least one position long, even if both offsets map to the same position.
  const Index to = std::max(text_.position_of(static_cast<Index>(end)), from + 1);
  ImVec2 min(FLT_MAX, FLT_MAX), max(-FLT_MAX, -FLT_MAX);
  if (top <= bottom)
    range_rects(view_.laid_document(), Span{from, to}, top, bottom, [&](ImVec2 a, ImVec2 b) {
      min = ImVec2(std::min(min.x, a.x), std::min(min.y, a.y));
      max = ImVec2(std::max(max.x, b.x), std::max(max.y, b.y));
    });
  // Still inverted from its starting values: no rectangle was reported.
  if (min.x > max.x) return std::nullopt;
  return accessibility::Box{drawn.origin.x + min.x, drawn.origin.y + min.y, max.x - min.x, max.y - min.y};
}

int TextOnScreen::offset_at(float x, float y) const {
  const View::Drawn& drawn = view_.drawn();
  const ImVec2 point(x - drawn.origin.x, y - drawn.origin.y);
  const Hit hit = position_at(view_.laid_document(), point);
  if (!hit.on_text || !hit.op || characters() == 0) return -1;
  // The character under the point, not the boundary nearest to it.
  const Index position = op_character_at(*hit.op, point.x - hit.op->min.x);
  const Index first = text_.position_of(0), last = text_.position_of(static_cast<Index>(characters()));
  // The hit may be on another block's text; the end is exclusive.
  if (position < first || position >= last) return -1;
  return static_cast<int>(text_.character_at(position));
}

std::vector<accessibility::Text::Link> TextOnScreen::links() const {
  std::vector<Link> links;
  int children = 0;
  Index last = no_index;
  const Document& doc = view_.document();
  for (const BlockText::Stretch& s : text_.stretches()) {
    // Adjoining stretches of one link are merged: 0 to 4 plain and 4 to 7 bold become a single
    // link, 0 to 7.
    if (s.link != no_index && s.link == last && links.back().end == static_cast<int>(s.begin)) {
      links.back().end = static_cast<int>(s.end);
    } else if (s.link != no_index) {
      links.push_back({static_cast<int>(s.begin), static_cast<int>(s.end),
                       std::string(doc.slice(doc.links[s.link].destination)), children++});
    } else if (s.note != no_index) {
      // A footnote reference leads to its note, as a link to it would.
      const Index note = doc.footnotes[doc.runs[s.note].footnote_number - 1];
      links.push_back({static_cast<int>(s.begin), static_cast<int>(s.end),
                       "#" + std::string(doc.slice(doc.blocks[note].footnote_label)), children++});
    }
    last = s.link;
    // Pictures take a child number too, so a link after one skips it.
    if (s.image != no_index) ++children;
  }
  return links;
}

std::pair<int, int> TextOnScreen::line_at(int offset) const {
  const auto [begin, end] =
      line_around(view_.laid_document(), text_, static_cast<Index>(std::max(offset, 0)));
  return {static_cast<int>(begin), static_cast<int>(end)};
}

int TextOnScreen::caret() const {
  if (view_.caret_block() != block_) return -1;
  return static_cast<int>(text_.character_at(view_.caret()));
}

void TextOnScreen::place_caret(int offset) const {
  // The clamp lets the caret stand after the last character.
  view_.place_caret(block_, text_.position_of(static_cast<Index>(std::clamp(offset, 0, characters()))));
}

std::pair<int, int> TextOnScreen::selected() const {
  const Span s = view_.selection();
  const Index count = text_.characters();
  const Index first = text_.position_of(0), last = text_.position_of(count);
  if (s.begin >= s.end || s.end <= first || s.begin >= last) return {0, 0};
  // A selection reaching past this block is cut to it: if the text spans positions 100 to 150, a
  // selection of 80 to 120 starts at offset 0.
  const Index begin = s.begin <= first ? 0 : text_.character_at(s.begin);
  const Index end = s.end >= last ? count : text_.character_at(s.end);
  return {static_cast<int>(begin), static_cast<int>(end)};
}

}  // namespace markdown
