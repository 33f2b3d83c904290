// Where the document's characters are on screen, and back: a position is a
// byte offset into Document::text (document order), a range of them is a
// Span. A text op shows a span of that text, unless it shows words of the
// view's own (list numbers, alert titles, ways back), which no position
// reaches. Lookups search the laid-out blocks by y and the ops of one block
// by their top, so their cost does not grow with the document.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "markdown/layout/layout.h"
#include "markdown/layout/lazy_layout.h"
#include "markdown/model/block_text.h"
#include "markdown/model/model.h"

namespace markdown {

// The laid-out document as the view holds it: the lookups lay out, on
// demand, the top-level blocks they reach that were still estimated.
struct LaidDocument {
  const Document* doc = nullptr;
  LazyLayout* layout = nullptr;
};

// The span of Document::text a text op shows; nothing for any other op and
// for text the view made up.
std::optional<Span> shown_span(const Op& op);

// Left and right edges, in points from the op's left edge, of the part of
// `range` a text op shows, cut at cluster boundaries; nothing when the op
// shows none of it. One op is one direction, so the part is one stretch.
struct Extent {
  float left = 0.0f, right = 0.0f;
};
std::optional<Extent> range_extent(const Op& op, Span range);

// The position in a text op nearest to x (points from the op's left edge):
// the boundary of a character (a grapheme cluster: a letter with its marks,
// an emoji with its modifiers) on the side x is nearer to; right-to-left
// text counts from the right.
Index op_position_at(const Op& op, float x);
// The first position of the character drawn nearest to x in a text op.
Index op_character_at(const Op& op, float x);

// What lies under a point given in document coordinates (from the top-left
// of the document area): the nearest position on the nearest line of text
// of the block there; on_text when the point is on that text itself (its
// line's height, between its left and right edges). No position when the
// block shows no text.
struct Hit {
  Index position = no_index;
  bool on_text = false;
  const Op* op = nullptr;  // the text op the position is in
};
Hit position_at(const LaidDocument& laid, ImVec2 point);

// The unit that shows a position: the last one whose text starts at or
// before it.
std::size_t unit_showing(const LaidDocument& laid, Index position);

// Document y of the top of the line that shows `position` (of its block's
// top when no op shows it); its block is laid out first when it was not.
std::optional<float> y_of(const LaidDocument& laid, Index position);

// Where a caret before `position` stands, in document coordinates: its x,
// and the top and bottom of the text op it stands in (a caret at the end
// of a line stands after its last character). One text may end where the
// next starts (two cells of a row): `at_text_end` puts it after the first.
// Nothing while no op shows the position; its unit is laid out first.
struct CaretPlace {
  float x = 0.0f, top = 0.0f, bottom = 0.0f;
};
std::optional<CaretPlace> caret_place(const LaidDocument& laid, Index position, bool at_text_end = false);

// The block with a text of its own (see has_block_text) that shows
// `position`, or ends at it, else the first such block after it in its
// unit; no_index for none.
Index text_block_at(const LaidDocument& laid, Index position);

// Characters [begin, end) of `text` on the line, as laid out now, that
// holds character c: lines go down as characters go on, so its ends are
// found by halving.
std::pair<Index, Index> line_around(const LaidDocument& laid, const BlockText& text, Index c);

// The rectangles, in document coordinates, that cover `range` on the ops
// between document y top and bottom: one per text op it meets.
void range_rects(const LaidDocument& laid, Span range, float top, float bottom,
                 const std::function<void(ImVec2 min, ImVec2 max)>& rect);

}  // namespace markdown
