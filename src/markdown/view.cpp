/*
 * Shows a Markdown text at the ImGui cursor and redoes the costly work only when something it
 * depends on has changed. show() measures the space, has prepare() bring the ViewCache up to date,
 * then draws the cached blocks that meet the clip rectangle, op by op. The cache is built in
 * stages: the text, the document parsed from it, then the laid blocks with their offsets. A new
 * text redoes them all, a new width or style generation only the layout. Ops are placed relative
 * to their block, so scrolling redoes neither.
 */
#include "markdown/view.h"

#include <imgui_internal.h>

#include <algorithm>

#include "markdown/parse.h"
#include "ui/text.h"

namespace markdown {
namespace {

}  // namespace

void View::prepare(ui::Context& ctx, ViewCache& cache, std::string_view text, float width) {
  // parsed_ is needed besides the comparison: a first text that is empty equals the empty text_
  // and would otherwise never be parsed.
  if (!cache.parsed_ || cache.text_ != text) {
    cache.text_.assign(text);
    cache.doc_ = parse(cache.text_);
    cache.parsed_ = true;
    // show() never passes a width below 1, so -1 matches none and forces the layout below even
    // when width and style are unchanged.
    cache.width_ = -1.0f;
  }
  if (cache.width_ == width && cache.style_generation_ == ctx.style_generation()) return;
  cache.width_ = width;
  cache.style_generation_ = ctx.style_generation();
  cache.arena_.clear();
  cache.tops_ = top_level_blocks(cache.doc_);
  cache.laid_.clear();
  cache.offsets_.clear();
  const LayoutStyle style = layout_style(ctx);
  float y = 0.0f;
  for (Index top : cache.tops_) {
    // The gap goes between blocks only. Heights 20 and 30 with a gap of 8 give offsets 0 and 28
    // and a total height of 58.
    if (!cache.laid_.empty()) y += block_gap(style);
    cache.offsets_.push_back(y);
    cache.laid_.push_back(lay_out_block(cache.doc_, top, width, style, cache.arena_));
    y += cache.laid_.back().height;
  }
  cache.height_ = y;
}

namespace {

// Half-open: the right and bottom edges are outside, so boxes that share an edge are not both hit.
bool contains(ImVec2 min, ImVec2 max, ImVec2 p) { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }

void draw_checkbox(const ui::Context& ctx, ImDrawList* dl, ImVec2 min, ImVec2 max, bool checked, bool hovered) {
  const ui::Visuals& v = ctx.style().visuals;
  const ui::WidgetVisuals& w = hovered ? v.widgets.hovered : v.widgets.inactive;
  dl->AddRectFilled(min, max, w.bg_fill.to_imgui(), w.rounding);
  if (w.bg_stroke.width > 0.0f) dl->AddRect(min, max, w.bg_stroke.color.to_imgui(), w.rounding, 0, w.bg_stroke.width);
  if (checked) {
    const float pad = (max.x - min.x) * 0.15f;
    ImGui::RenderCheckMark(dl, ImVec2(min.x + pad, min.y + pad), w.fg_stroke.color.to_imgui(), max.x - min.x - 2 * pad);
  }
}

}  // namespace

ViewCache::ViewCache() = default;
ViewCache::~ViewCache() = default;

LayoutStyle layout_style(const ui::Context& ctx) {
  const ui::Style& s = ctx.style();
  LayoutStyle l;
  l.regular = ctx.font({ui::FontFamily::proportional, false});
  l.italic = ctx.font({ui::FontFamily::proportional, true});
  l.monospace = ctx.font({ui::FontFamily::monospace});
  // Set before the monospace and small sizes, whose ids are built from it: a body of 14 passes
  // them 14 and 10.5.
  l.body_pt = s.font_of(ui::text_style::body, ui::FontId{14.0f}).size;
  l.heading_pt = s.font_of(ui::text_style::heading, ui::FontId{32.0f}).size;
  l.monospace_pt = s.font_of(ui::text_style::monospace, ui::FontId{l.body_pt, ui::FontFamily::monospace}).size;
  l.small_pt = s.font_of(ui::text_style::small, ui::FontId{l.body_pt * 0.75f}).size;
  const ui::Visuals& v = s.visuals;
  l.text = v.text_color();
  l.strong = v.strong_text_color();
  l.weak = v.weak_text_color();
  l.hyperlink = v.hyperlink_color;
  l.code_bg = v.code_bg_color;
  l.extreme_bg = v.extreme_bg_color;
  l.noninteractive_stroke = v.widgets.noninteractive.bg_stroke;
  l.noninteractive_rounding = v.widgets.noninteractive.rounding;
  l.faint_bg = v.faint_bg_color;
  l.error = v.error_fg_color;
  l.dark = v.dark_mode;
  return l;
}

void View::show(ui::Context& ctx, ViewCache& cache, std::string_view text) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  // At least 1, so the layout gets a positive width even when no space is left.
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  prepare(ctx, cache, text, width);

  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 clip_min = dl->GetClipRectMin();
  const ImVec2 clip_max = dl->GetClipRectMax();
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const bool window_hovered = ImGui::IsWindowHovered();

  // Only the blocks that meet the visible part are drawn.
  const auto first = std::partition_point(cache.offsets_.begin(), cache.offsets_.end(), [&](float top) {
    // Offsets grow down the document, which the binary search relies on.
    return origin.y + top < clip_min.y;
  });
  std::size_t b = static_cast<std::size_t>(first - cache.offsets_.begin());
  // The block before may start above the visible part and still reach into it. With tops 0, 80 and
  // 130 and the clip starting at 100, the search gives 2 and drawing starts at 1.
  if (b > 0) --b;
  for (; b < cache.laid_.size() && origin.y + cache.offsets_[b] <= clip_max.y; ++b) {
    const LaidBlock& block = cache.laid_[b];
    const ImVec2 at(origin.x, origin.y + cache.offsets_[b]);
    if (at.y + block.height < clip_min.y) continue;
    for (const Op& op : block.ops) {
      const ImVec2 min(at.x + op.min.x, at.y + op.min.y);
      const ImVec2 max(at.x + op.max.x, at.y + op.max.y);
      // Circles skip this test: their min is the centre and op.size the radius, so min and max do
      // not bound what is drawn.
      if (op.kind != OpKind::circle_fill && op.kind != OpKind::circle_stroke &&
          (max.y < clip_min.y || min.y > clip_max.y))
        continue;
      // FLT_MAX means no cut; any other clip_right is measured from the block's left edge.
      const bool clipped = op.clip_right < FLT_MAX;
      if (clipped) dl->PushClipRect(clip_min, ImVec2(std::min(clip_max.x, at.x + op.clip_right), clip_max.y), true);
      switch (op.kind) {
        case OpKind::text:
          ui::draw_text(dl, op.font, op.size, min, op.color, op.text);
          ctx.trace().add({"md_text", std::string(op.text), min, max, op.size, op.font,
                           ui::Color32{static_cast<std::uint8_t>(op.color & 0xFF),
                                       static_cast<std::uint8_t>((op.color >> 8) & 0xFF),
                                       static_cast<std::uint8_t>((op.color >> 16) & 0xFF),
                                       static_cast<std::uint8_t>((op.color >> 24) & 0xFF)}});
          break;
        case OpKind::rect_fill:
          dl->AddRectFilled(min, max, op.color, op.rounding);
          break;
        case OpKind::rect_stroke:
          dl->AddRect(min, max, op.color, op.rounding, 0, op.thickness);
          break;
        case OpKind::line:
          dl->AddLine(min, max, op.color, op.thickness);
          break;
        case OpKind::circle_fill:
          dl->AddCircleFilled(min, op.size, op.color);
          ctx.trace().add({"md_bullet_filled", "", min, min, op.size, nullptr, {}});
          break;
        case OpKind::circle_stroke:
          dl->AddCircle(min, op.size, op.color, 0, op.thickness);
          ctx.trace().add({"md_bullet_hollow", "", min, min, op.size, nullptr, {}});
          break;
        case OpKind::checkbox:
          // Read-only: it shows the item's state and clicks change nothing.
          draw_checkbox(ctx, dl, min, max, op.flag, window_hovered && contains(min, max, mouse));
          ctx.trace().add({op.flag ? "md_checkbox_checked" : "md_checkbox", "", min, max, 0.0f, nullptr, {}});
          break;
        // The click test is true only in the frame the button goes down, so holding it opens the
        // link once.
        case OpKind::link_area:
          if (window_hovered && contains(min, max, mouse)) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            dl->AddLine(ImVec2(min.x, max.y - 1.0f), ImVec2(max.x, max.y - 1.0f), op.color, 1.0f);
            if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) || ImGui::IsMouseClicked(ImGuiMouseButton_Middle))
              ctx.open_link(cache.doc_.slice(cache.doc_.links[op.ref].destination));
          }
          break;
      }
      // Pairs with the push above, so the cases must leave the switch by break and not skip past
      // this.
      if (clipped) dl->PopClipRect();
    }
  }
  // The item claims the full height, undrawn blocks included, so the scroll range covers the whole
  // document.
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(ImVec2(width, cache.height_));
}

}  // namespace markdown
