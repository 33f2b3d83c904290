#include "markdown/view/text_hit.h"

#include <algorithm>
#include <cfloat>
#include <functional>

#include "markdown/model/caret_steps.h"
#include "text/bidi.h"
#include "text/utf8.h"
#include "text/word_breaks.h"
#include "ui/exact_text.h"

namespace markdown {
namespace {

// A character of an op's text (a grapheme cluster, bytes [begin, end) of
// the op's text) and where it is drawn, in points from the op's left edge.
struct Box {
  std::size_t begin = 0, end = 0;
  float left = 0.0f, right = 0.0f;
};

bool ascii(std::string_view text) {
  return !text::utf8::any_from_lead(text, 0x80, [](char32_t) { return true; });
}

// Text drawn by code point, left to right: its characters in order, until
// `visit` returns false. Plain ASCII needs no break iterator: each byte is
// a character (a "\r\n" never reaches an op).
void walk_drawn(const Op& op, const std::function<bool(const Box&)>& visit) {
  const std::string_view text = op.text;
  Box box;
  if (ascii(text)) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      box = {i, i + 1, box.right, box.right + ui::text_size(op.font, op.size, text.substr(i, 1)).x};
      if (!visit(box)) return;
    }
    return;
  }
  text::ClusterEnds ends(text);
  while (box.end < text.size()) {
    const std::size_t next = ends.next();
    box = {box.end, next, box.right, box.right + ui::text_size(op.font, op.size, text.substr(box.end, next - box.end)).x};
    if (!visit(box)) return;
  }
}

// Shaped (or reversed) text: each character in logical order with the span
// of the glyphs made from it. A glyph reaches from its x to the next
// glyph's; a character a ligature swallowed shares its neighbour's box.
std::vector<Box> shaped_boxes(const Op& op) {
  const std::string_view text = op.text;
  std::vector<std::size_t> bounds = text::cluster_breaks(text);
  bounds.insert(bounds.begin(), 0);
  bounds.push_back(text.size());
  std::vector<Box> boxes(bounds.size() - 1);
  for (std::size_t k = 0; k < boxes.size(); ++k) boxes[k] = {bounds[k], bounds[k + 1], FLT_MAX, -FLT_MAX};
  const std::vector<ui::ShapedGlyph>& glyphs = op.glyphs->glyphs;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    float left = glyphs[i].x;
    float right = i + 1 < glyphs.size() ? glyphs[i + 1].x : op.glyphs->width;
    if (left > right) std::swap(left, right);
    const auto at = std::upper_bound(bounds.begin(), bounds.end(), glyphs[i].cluster);
    const auto k = static_cast<std::size_t>(std::max<std::ptrdiff_t>(at - bounds.begin() - 1, 0));
    if (k >= boxes.size()) continue;
    boxes[k].left = std::min(boxes[k].left, left);
    boxes[k].right = std::max(boxes[k].right, right);
  }
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    if (boxes[k].left <= boxes[k].right) continue;
    const Box* neighbour = k > 0 ? &boxes[k - 1] : nullptr;
    for (std::size_t j = k + 1; !neighbour && j < boxes.size(); ++j)
      if (boxes[j].left <= boxes[j].right) neighbour = &boxes[j];
    boxes[k].left = neighbour ? neighbour->left : 0.0f;
    boxes[k].right = neighbour ? neighbour->right : 0.0f;
  }
  return boxes;
}

// Glyphs in visual order whose clusters fall from left to right are right
// to left; a single cluster tells nothing, so its letters decide.
bool shaped_rtl(const Op& op) {
  const std::vector<ui::ShapedGlyph>& g = op.glyphs->glyphs;
  if (!g.empty() && g.front().cluster != g.back().cluster) return g.front().cluster > g.back().cluster;
  return text::holds_rtl(op.text);
}

float distance(float v, float lo, float hi) { return v < lo ? lo - v : (v > hi ? v - hi : 0.0f); }

bool is_text(const Op& op) { return op.kind == OpKind::text && shown_span(op).has_value(); }

// Between a line's text and the next line's lies a little space; a point
// in the half of it next to some text is on that text.
float line_slack(const Op& op) { return op.size * (text_line_height_ratio - 1.0f) / 2; }

// The unit a document y falls in, the nearer one when it falls
// in the gap between two.
std::size_t unit_at(const LaidDocument& laid, float y) {
  const std::vector<float>& offsets = laid.layout->offsets();
  std::size_t k = laid.layout->unit_at(y);
  if (k + 1 < offsets.size()) {
    const float bottom = offsets[k] + laid.layout->laid_unit(k).height;
    if (y > bottom && y - bottom > offsets[k + 1] - y) ++k;
  }
  return k;
}

// The text op of a unit nearest to local point p: on its line first, then
// nearest across. Ops are sorted by top and no text op is taller than
// text_height, so the ops of p's line lie in a narrow window; beyond it the
// nearest text above and below are found by walking out of the window.
const Op* nearest_text_op(const LaidUnit& unit, ImVec2 p) {
  const std::vector<Op>& ops = unit.ops;
  const auto top_below = [&](float y) {
    return static_cast<std::size_t>(
        std::partition_point(ops.begin(), ops.end(), [&](const Op& op) { return op.min.y < y; }) - ops.begin());
  };
  const std::size_t lo = top_below(p.y - unit.text_height);
  const std::size_t hi = top_below(p.y + unit.text_height);
  const Op* best = nullptr;
  float best_dy = FLT_MAX, best_dx = FLT_MAX;
  const auto consider = [&](const Op& op) {
    const float dy = distance(p.y, op.min.y - line_slack(op), op.max.y + line_slack(op));
    const float dx = distance(p.x, op.min.x, op.max.x);
    if (dy < best_dy || (dy == best_dy && dx < best_dx)) {
      best = &op;
      best_dy = dy;
      best_dx = dx;
    }
  };
  for (std::size_t i = lo; i < hi; ++i)
    if (is_text(ops[i])) consider(ops[i]);
  if (best) return best;
  for (std::size_t i = lo; i > 0; --i) {
    if (!is_text(ops[i - 1])) continue;
    // The whole line above: every op of it with this top.
    const float line_top = ops[i - 1].min.y;
    for (std::size_t j = i; j > 0 && ops[j - 1].min.y == line_top; --j)
      if (is_text(ops[j - 1])) consider(ops[j - 1]);
    break;
  }
  for (std::size_t i = hi; i < ops.size(); ++i) {
    if (!is_text(ops[i])) continue;
    if (best && ops[i].min.y - p.y > best_dy) break;
    consider(ops[i]);
  }
  return best;
}

// Where a block's own text lies in Document::text.
Span text_bounds(const Document& doc, Index b) {
  const Block& block = doc.blocks[b];
  if (block.kind == BlockKind::code_block) return block.literal;
  if (block.runs_begin == block.runs_end) return {no_index, no_index};
  return {doc.runs[block.runs_begin].text.begin, doc.runs[block.runs_end - 1].text.end};
}

}  // namespace

std::optional<Span> shown_span(const Op& op) {
  if (op.kind != OpKind::text || op.text.empty() || op.text_begin == no_index) return std::nullopt;
  return Span{op.text_begin, op.text_begin + static_cast<Index>(op.text.size())};
}

std::optional<Extent> range_extent(const Op& op, Span range) {
  const std::optional<Span> span = shown_span(op);
  if (!span || range.begin >= range.end || range.end <= span->begin || range.begin >= span->end) return std::nullopt;
  const std::size_t b = std::max(range.begin, span->begin) - span->begin;
  const std::size_t e = std::min(range.end, span->end) - span->begin;
  if (b == 0 && e == op.text.size()) return Extent{0.0f, op.max.x - op.min.x};
  Extent extent{FLT_MAX, -FLT_MAX};
  const auto take = [&](const Box& box) {
    if (box.end > b && box.begin < e) {
      extent.left = std::min(extent.left, box.left);
      extent.right = std::max(extent.right, box.right);
    }
  };
  if (op.glyphs) {
    for (const Box& box : shaped_boxes(op)) take(box);
  } else {
    walk_drawn(op, [&](const Box& box) {
      take(box);
      return box.end < e;
    });
  }
  if (extent.left > extent.right) return std::nullopt;
  return extent;
}

Index op_position_at(const Op& op, float x) {
  const std::optional<Span> span = shown_span(op);
  if (!span) return no_index;
  if (!op.glyphs) {
    std::size_t at = op.text.size();
    walk_drawn(op, [&](const Box& box) {
      if (x >= (box.left + box.right) / 2) return true;
      at = box.begin;
      return false;
    });
    return span->begin + static_cast<Index>(at);
  }
  const std::vector<Box> boxes = shaped_boxes(op);
  const Box* nearest = nullptr;
  float nearest_distance = FLT_MAX;
  for (const Box& box : boxes) {
    const float d = distance(x, box.left, box.right);
    if (d < nearest_distance) {
      nearest = &box;
      nearest_distance = d;
    }
  }
  if (!nearest) return span->begin;
  const bool left_half = x < (nearest->left + nearest->right) / 2;
  const bool before = shaped_rtl(op) ? !left_half : left_half;
  return span->begin + static_cast<Index>(before ? nearest->begin : nearest->end);
}

Index op_character_at(const Op& op, float x) {
  const std::optional<Span> span = shown_span(op);
  if (!span) return no_index;
  std::size_t at = 0;
  float nearest = FLT_MAX;
  const auto take = [&](const Box& box) {
    const float d = distance(x, box.left, box.right);
    if (d < nearest) {
      nearest = d;
      at = box.begin;
    }
  };
  if (op.glyphs) {
    for (const Box& box : shaped_boxes(op)) take(box);
  } else {
    walk_drawn(op, [&](const Box& box) {
      take(box);
      return box.right <= x;
    });
  }
  return span->begin + static_cast<Index>(at);
}

Hit position_at(const LaidDocument& laid, ImVec2 point) {
  if (laid.layout->size() == 0) return {};
  const std::size_t k = unit_at(laid, point.y);
  const LaidUnit& unit = laid.layout->laid_unit(k);
  const ImVec2 local(point.x, point.y - laid.layout->offsets()[k]);
  const Op* op = nearest_text_op(unit, local);
  if (!op) return {};
  Hit hit;
  hit.op = op;
  hit.position = op_position_at(*op, local.x - op->min.x);
  // Only the part that is drawn: text cut off at a table's edge is not
  // there beyond it.
  hit.on_text = distance(local.y, op->min.y - line_slack(*op), op->max.y + line_slack(*op)) == 0.0f &&
                distance(local.x, op->min.x, std::min(op->max.x, op->clip_right)) == 0.0f;
  return hit;
}

std::size_t unit_showing(const LaidDocument& laid, Index position) {
  const std::vector<Index>& starts = laid.layout->text_starts();
  const auto after = std::upper_bound(starts.begin(), starts.end(), position);
  return after == starts.begin() ? 0 : static_cast<std::size_t>(after - starts.begin()) - 1;
}

std::optional<float> y_of(const LaidDocument& laid, Index position) {
  if (laid.layout->text_starts().empty()) return std::nullopt;
  const std::size_t k = unit_showing(laid, position);
  const LaidUnit& unit = laid.layout->laid_unit(k);
  const float block_top = laid.layout->offsets()[k];
  for (const Op& op : unit.ops) {
    const std::optional<Span> span = shown_span(op);
    if (span && position >= span->begin && position < span->end) return block_top + op.min.y;
  }
  // Text no op shows (a table's cells beyond the right edge are not laid
  // out): the top of the innermost block that holds it.
  const Document& doc = *laid.doc;
  const Span blocks = blocks_of(doc, laid.layout->unit(k));
  float top = block_top;
  for (Index b = blocks.begin; b < blocks.end; ++b) {
    const Block& held = doc.blocks[b];
    if (held.runs_begin == held.runs_end || position < doc.runs[held.runs_begin].text.begin) continue;
    if (position >= doc.runs[held.runs_end - 1].text.end) continue;
    top = block_top + unit.tops[b - blocks.begin];
    break;
  }
  return top;
}

void range_rects(const LaidDocument& laid, Span range, float top, float bottom,
                 const std::function<void(ImVec2 min, ImVec2 max)>& rect) {
  const std::vector<float>& offsets = laid.layout->offsets();
  for (std::size_t k = laid.layout->unit_at(top); k < offsets.size() && offsets[k] <= bottom; ++k) {
    const LaidUnit& unit = laid.layout->laid_unit(k);
    const float y0 = offsets[k];
    const auto from = std::partition_point(unit.reach.begin(), unit.reach.end(),
                                           [&](float reach) { return y0 + reach < top; });
    for (auto i = static_cast<std::size_t>(from - unit.reach.begin()); i < unit.ops.size(); ++i) {
      const Op& op = unit.ops[i];
      if (y0 + op.min.y > bottom) break;
      if (y0 + op.max.y < top) continue;
      const std::optional<Extent> part = range_extent(op, range);
      if (!part) continue;
      const float right = std::min(op.min.x + part->right, op.clip_right);
      if (right <= op.min.x + part->left) continue;
      rect(ImVec2(op.min.x + part->left, y0 + op.min.y), ImVec2(right, y0 + op.max.y));
    }
  }
}

std::optional<CaretPlace> caret_place(const LaidDocument& laid, Index position, bool at_text_end) {
  if (laid.layout->text_starts().empty()) return std::nullopt;
  const std::size_t k = unit_showing(laid, position);
  // A caret at the end of a unit's text may fall where the next one's
  // starts: it stands after the last character of the unit before.
  for (const std::size_t u : {k, k - 1}) {
    if (u > k) break;
    const LaidUnit& unit = laid.layout->laid_unit(u);
    const float unit_top = laid.layout->offsets()[u];
    const Op* holding = nullptr;  // the op that shows the character at the position
    const Op* ending = nullptr;   // an op whose text ends at the position
    for (const Op& op : unit.ops) {
      const std::optional<Span> span = shown_span(op);
      if (!span) continue;
      if (position >= span->begin && position < span->end) holding = &op;
      if (span->end == position) ending = &op;
    }
    if (holding && !(at_text_end && ending)) {
      const std::optional<Extent> at = range_extent(*holding, {position, position + 1});
      if (!at) return std::nullopt;
      const float x = holding->glyphs && shaped_rtl(*holding) ? at->right : at->left;
      return CaretPlace{holding->min.x + x, unit_top + holding->min.y, unit_top + holding->max.y};
    }
    if (!ending) continue;
    const bool rtl = ending->glyphs && shaped_rtl(*ending);
    return CaretPlace{rtl ? ending->min.x : ending->max.x, unit_top + ending->min.y, unit_top + ending->max.y};
  }
  return std::nullopt;
}

Index text_block_at(const LaidDocument& laid, Index position) {
  if (laid.layout->text_starts().empty()) return no_index;
  const Document& doc = *laid.doc;
  const Unit& unit = laid.layout->unit(unit_showing(laid, position));
  // A later run of a long code block holds no block's top but its own.
  if (unit.kind == Unit::code_lines) return unit.top;
  const Span blocks = blocks_of(doc, unit);
  Index ending = no_index;
  for (Index b = blocks.begin; b < blocks.end; ++b) {
    if (!has_block_text(doc.blocks[b].kind)) continue;
    const Span bounds = text_bounds(doc, b);
    if (bounds.begin == no_index) continue;
    // Blocks' texts follow one another in the order of the blocks.
    if (position < bounds.begin) return ending != no_index ? ending : b;
    if (position < bounds.end) return b;
    if (position == bounds.end) ending = b;
  }
  return ending;
}

std::pair<Index, Index> line_around(const LaidDocument& laid, const BlockText& text, Index c) {
  const Index count = text.characters();
  if (count == 0) return {0, 0};
  c = std::min(c, count - 1);
  const auto y_at = [&](Index k) { return y_of(laid, text.position_of(k)).value_or(FLT_MAX); };
  const float y = y_at(c);
  if (y == FLT_MAX) return {0, count};
  Index low = 0, high = c;  // the first character on the line
  while (low < high) {
    const Index mid = low + (high - low) / 2;
    if (y_at(mid) < y) low = mid + 1;
    else high = mid;
  }
  const Index begin = low;
  low = c + 1, high = count;  // the first character below it
  while (low < high) {
    const Index mid = low + (high - low) / 2;
    if (y_at(mid) <= y) low = mid + 1;
    else high = mid;
  }
  return {begin, low};
}

}  // namespace markdown
