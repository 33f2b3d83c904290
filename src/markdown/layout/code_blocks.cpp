// Code blocks: lines kept as written, coloured by language, in their box
// with room for the copy button.
#include "markdown/layout/block_layouter.h"

#include <array>

#include "markdown/layout/highlight.h"
#include "markdown/model/shown_text.h"

namespace markdown {
namespace {

constexpr float code_button_gutter_ratio = 1.5f;  // of the body size

}  // namespace

void BlockLayouter::lay_out_code(Index i, Sourced lines, bool first, bool last, Index total_lines) {
  const Block& b = doc_.blocks[i];
  // The drawn lines show the document's own text, so positions reach them.
  const std::string_view code = lines.text;
  const Language lang = language_of(doc_.slice(b.info));
  const float size = style_.monospace_pt;
  const float left = x() + code_padding_pt;
  // The copy button keeps a strip along the right edge to itself.
  const float gutter = style_.body_pt * code_button_gutter_ratio;
  const float right = x() + width() - code_padding_pt - gutter;
  const float top = y_;
  const std::size_t first_op = out_.ops.size();
  float line_top = first ? top + code_padding_pt : top;
  float cursor = left;
  for (const Token& token : highlight(code, lang)) {
    const std::string_view token_text = code.substr(0, token.end);
    for (std::size_t at = token.begin; at < token.end;) {
      const std::size_t nl = token_text.find('\n', at);
      const Sourced piece = lines.sub(at, (nl == std::string_view::npos ? token.end : nl) - at);
      if (!piece.text.empty() && token.kind != TokenKind::whitespace && cursor < right) {
        const float w = measure(style_.monospace, size, piece.text);
        Op op = text_op(ImVec2(cursor, line_top), ImVec2(cursor + w, line_top + size), piece, style_.monospace, size,
                        code_role(token.kind, lang));
        op.clip_right = right;
        out_.ops.push_back(op);
        cursor += w;
      } else if (!piece.text.empty() && cursor < right) {
        cursor += measure(style_.monospace, size, piece.text);
      }
      if (nl == std::string_view::npos) break;
      line_top += size;
      cursor = left;
      at = nl + 1;
    }
  }
  y_ = line_top + size + (last ? code_padding_pt : 0.0f);
  if (!first) return;
  const float box_bottom = first && last ? y_ : top + 2 * code_padding_pt + static_cast<float>(total_lines) * size;
  Op fill = make_op(OpKind::rect_fill, ImVec2(x(), top), ImVec2(x() + width(), box_bottom));
  fill.role = ColorRole::extreme_bg;
  fill.rounding = style_.noninteractive_rounding;
  Op stroke = fill;
  stroke.kind = OpKind::rect_stroke;
  stroke.role = ColorRole::stroke;
  stroke.thickness = style_.stroke_width_pt;
  Op block = fill;
  block.kind = OpKind::code_block;
  block.text = whole_code(b).text;
  block.ref = i;
  block.size = code_padding_pt;
  // The box is drawn before the lines, and comes first among ops of its
  // top.
  const std::array<Op, 3> box{fill, stroke, block};
  out_.ops.insert(out_.ops.begin() + static_cast<std::ptrdiff_t>(first_op), box.begin(), box.end());
}

Sourced BlockLayouter::whole_code(const Block& b) const {
  const Span code = shown_code(doc_, b);
  return {doc_.slice(code), code.begin};
}

}  // namespace markdown
