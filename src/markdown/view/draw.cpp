// Drawing a frame of the view: the units that meet the visible part, op by
// op, in layers (shapes, found text, selected text, text), with code
// blocks' copy buttons, images and the sign shown while a text is parsed.
#include "markdown/view/view.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <utility>

#include "markdown/model/shown_text.h"
#include "ui/exact_text.h"
#include "ui/fonts/fonts.h"

namespace markdown {
namespace {

// Opaque colours read back as they were given; the trace only sees these.
ui::Color32 color_of(ImU32 c) {
  // Takes the bytes from the lowest up, so 0xFF336699 gives 0x99, 0x66, 0x33, 0xFF in that order.
  return {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
          static_cast<std::uint8_t>((c >> 16) & 0xFF), static_cast<std::uint8_t>((c >> 24) & 0xFF)};
}

// The right and bottom edges are left out, so of two boxes that share an edge only one contains a
// point on it.
bool contains(ImVec2 min, ImVec2 max, ImVec2 p) { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }

void draw_checkbox(const ui::Context& ctx, ImDrawList* dl, ImVec2 min, ImVec2 max, bool checked, bool hovered) {
  const ui::Visuals& v = ctx.style().visuals;
  const ui::WidgetVisuals& w = hovered ? v.widgets.hovered : v.widgets.inactive;
  dl->AddRectFilled(min, max, w.bg_fill.to_imgui(), w.rounding);
  if (w.bg_stroke.width > 0.0f) dl->AddRect(min, max, w.bg_stroke.color.to_imgui(), w.rounding, 0, w.bg_stroke.width);
  if (checked) {
    // The mark keeps 15% of the box's width clear on each side: in a box 20 wide, pad is 3 and the
    // mark is 14.
    const float pad = (max.x - min.x) * 0.15f;
    ImGui::RenderCheckMark(dl, ImVec2(min.x + pad, min.y + pad), w.fg_stroke.color.to_imgui(), max.x - min.x - 2 * pad);
  }
}


// "✔" once it has copied, until the pointer leaves it.
std::string_view copy_glyph(bool copied) { return copied ? "\u2714" : "\U0001F5D0"; }

}  // namespace

// Used both to draw the button in code_block() and to ring it in focus_boxes(), so the two agree
// as long as both ask here. It measures the glyph shown at the moment, so the box may change width
// when copied_block_ changes.
View::Box View::copy_button_box(const LayoutStyle& style, const Op& op, ImVec2 min, ImVec2 max) const {
  // In a code block's op, size holds the block's padding, not a text size.
  const float padding = op.size;
  const ImVec2 size = ui::text_size(style.regular, style.body_pt, copy_glyph(copied_block_ == op.ref));
  const ImVec2 at(max.x - padding - size.x, min.y + padding * 0.5f);
  return {at, ImVec2(at.x + size.x, at.y + size.y)};
}

// Copies the selected part of the block when the selection overlaps it, else the whole block. Both
// the button and a key press, through serve_key_focus(), end up here.
void View::copy_code(Index block) {
  const Span code = shown_code(doc_, doc_.blocks[block]);
  const Span selected = selection();
  Span part = code;
  // Spans exclude their end, so a selection that only touches the code does not count. With code
  // 100 to 200, a selection of 150 to 300 copies 150 to 200, and one of 50 to 100 copies it all.
  if (selected.begin < code.end && selected.end > code.begin && !selected.empty())
    part = {std::max(selected.begin, code.begin), std::min(selected.end, code.end)};
  // The slice is a view into the document and need not end in a zero, which ImGui's clipboard call
  // requires; hence the std::string.
  ImGui::SetClipboardText(std::string(doc_.slice(part)).c_str());
  // Only one block is remembered, so copying a second one takes the "✔" off the first.
  copied_block_ = block;
}

void View::code_block(ui::Context& ctx, const LayoutStyle& style, const RoleColors& colors,
                      const Op& op, ImVec2 min, ImVec2 max) {
  // Every block's button has the same label, "copy"; the block's index keeps their ImGui IDs
  // apart.
  ImGui::PushID(static_cast<int>(op.ref));
  // Read before the click is handled, so glyph and box match within this frame. After a click the
  // "✔" shows from the next frame on.
  const bool copied = copied_block_ == op.ref;
  const std::string_view glyph = copy_glyph(copied);
  const Box button = copy_button_box(style, op, min, max);
  // This moves the layout cursor into the block; show() sets it back to the origin once everything
  // is drawn.
  ImGui::SetCursorScreenPos(button.min);
  const bool clicked =
      ImGui::InvisibleButton("copy", ImVec2(button.max.x - button.min.x, button.max.y - button.min.y));
  const bool hovered = ImGui::IsItemHovered();
  ui::draw_text(ImGui::GetWindowDrawList(), style.regular, style.body_pt, button.min, colors[ColorRole::text], glyph);
  ctx.trace().add("md_copy_button", glyph, button.min, button.max, style.body_pt, style.regular);
  // Pressed from the keyboard, it shows "✔" while it keeps the focus.
  const bool focused = key_focus_.stop.kind == Stop::copy_button && key_focus_.stop.ref == op.ref;
  // The sign is cleared only by the block that holds it. Without the test of copied, any other
  // block the pointer is not over would wipe it in the same frame.
  if (clicked)
    copy_code(op.ref);
  else if (copied && !hovered && !focused)
    copied_block_ = no_index;
  ImGui::PopID();
}

void View::draw_image(ui::Context& ctx, const LayoutStyle& style, const RoleColors& colors,
                      const Op& op, ImVec2 min, ImVec2 max) {
  const std::string_view destination = destination_of(op.ref);
  // The width is passed in framebuffer pixels: an image 300 wide at a display scale of 2 asks for
  // 600.
  const ImageEntry& image =
      images_->draw(op.ref, destination, (max.x - min.x) * ImGui::GetIO().DisplayFramebufferScale.x);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // An item of its own, so hovering it can show a tooltip after the delay.
  const ImGuiID id = ImGui::GetID(static_cast<const void*>(&op));
  // IsItemHovered() below speaks of the last item added, so nothing may come between the two.
  // ItemAdd() takes no layout room, and NoNav keeps ImGui's own keyboard navigation off the image.
  ImGui::ItemAdd(ImRect(min, max), id, nullptr, ImGuiItemFlags_NoNav);
  const bool tooltip = ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip);
  const char* kind = "md_image_loading";
  switch (image.status) {
    case ImageStatus::ready:
      kind = "md_image";
      dl->AddImage(image.texture, min, max);
      // The "%.*s" form carries the length, as the text need not end in a zero, and keeps a "%" in
      // it from being read as a format.
      if (tooltip && !op.text.empty()) ImGui::SetTooltip("%.*s", static_cast<int>(op.text.size()), op.text.data());
      break;
    case ImageStatus::loading:
    case ImageStatus::unloaded: {
      // A spinner; it needs frames until the image arrives.
      const ImVec2 centre((min.x + max.x) / 2, (min.y + max.y) / 2);
      // The radius follows the body text but shrinks for low images: with body text of 15 and an
      // image 100 high it is 6, with an image 10 high it is 4.
      const float radius = std::min(max.y - min.y, style.body_pt) * 0.4f;
      const float start = static_cast<float>(ImGui::GetTime()) * 6.0f;
      // Segments by size: a screen of a thousand small spinners drew 16
      // each, a third of its frame.
      const int segments = std::clamp(static_cast<int>(radius * 1.25f), 8, 16);
      // The arc spans 4.5 radians, about 258 degrees, and the gap left makes the turning visible.
      // At 6 radians a second it goes round in just over a second.
      dl->PathArcTo(centre, radius, start, start + 4.5f, segments);
      dl->PathStroke(colors[ColorRole::text], 0, 2.0f);
      ctx.request_frame();
      break;
    }
    case ImageStatus::failed:
      kind = "md_image_failed";
      ui::draw_text(dl, style.regular, style.body_pt, ImVec2(min.x, max.y - style.body_pt * text_ascent_ratio),
                    colors[ColorRole::error], image_warning_sign);
      if (tooltip)
        ImGui::SetTooltip("%.*s: %s", static_cast<int>(destination.size()), destination.data(), image.error.c_str());
      break;
  }
  ctx.trace().add(kind, destination, min, max);
  // Tests the trace first because the text has to be built by joining strings; the tooltip below
  // passes a view and needs no such test.
  if (tooltip && image.status == ImageStatus::failed && ctx.trace().enabled())
    ctx.trace().add("tooltip", std::string(destination) + ": " + image.error, min, max);
  if (tooltip && image.status == ImageStatus::ready && !op.text.empty())
    ctx.trace().add("tooltip", op.text, min, max);
}

// Static: nothing moves, so waiting for the document costs no frames.
void View::progress_sign(ui::Context& ctx, float width) {
  const LayoutStyle style = layout_style(ctx);
  const std::string_view sign = "A preparar o documento\u2026";
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImVec2 size = ui::text_size(style.regular, style.body_pt, sign);
  ui::draw_text(ImGui::GetWindowDrawList(), style.regular, style.body_pt, at,
                ctx.style().visuals.weak_text_color().to_imgui(), sign);
  ctx.trace().add("md_progress", sign, at, ImVec2(at.x + size.x, at.y + size.y), style.body_pt, style.regular);
  // Text put straight on the draw list takes no room in the window, so the Dummy claims it.
  ImGui::Dummy(ImVec2(width, size.y));
}

void View::show_waiting(ui::Context& ctx) { progress_sign(ctx, std::max(ImGui::GetContentRegionAvail().x, 1.0f)); }

void View::show(ui::Context& ctx, std::string_view text, std::uint64_t revision) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  // The second value is where the document starts within the window's scrolled content. Scrolled
  // by 500, with the window's inner top at 100 and the origin at -380, it is 20; the scroll
  // position less this gives the view's top in the document's own coordinates.
  const Placement placement{origin.y, ImGui::GetScrollY() + origin.y - ImGui::GetCurrentWindow()->InnerRect.Min.y};
  prepare(ctx, text, revision, width, placement);
  // Everything after this needs a document that is laid out, so until there is one the frame ends
  // with the sign.
  if (!revision_) return progress_sign(ctx, width);
  // These steps come before drawing so that what they change shows in this same frame. A copy
  // button pressed by key, for one, runs copy_code() in serve_key_focus() and is then drawn with
  // its "✔".
  navigate(ctx, text, revision, width, placement);
  select(ctx, origin);
  advance_find(ctx, placement);
  serve_key_focus(ctx, placement);
  serve_caret(ctx, placement);

  ImDrawList* dl = ImGui::GetWindowDrawList();
  DrawPass pass(ctx, dl, layout_style(ctx, zoom_percent_));
  // Only the units that meet the visible part are drawn, and the one whose
  // box reaches into it from above.
  const std::vector<float>& offsets = layout_.offsets();
  const std::size_t first = layout_.unit_at(pass.clip_min.y - origin.y);
  // The walk may start at an earlier unit and then jump straight to first. If box_holder() gives 3
  // and first is 10, it draws 3, 10, 11 and so on, skipping 4 to 9.
  for (std::size_t k = layout_.size() > 0 ? layout_.box_holder(first) : 0;
       k < layout_.size() && origin.y + offsets[k] <= pass.clip_max.y; k = std::max(k + 1, first)) {
    const LaidUnit& unit = layout_.laid_unit(k);
    const ImVec2 at(origin.x, origin.y + offsets[k]);
    if (unit.reach.empty() || at.y + unit.reach.back() < pass.clip_min.y) continue;
    // The first op that reaches into the visible band; the walk ends at the
    // first op that starts below it.
    const auto from = std::partition_point(unit.reach.begin(), unit.reach.end(),
                                           [&](float reach) { return at.y + reach < pass.clip_min.y; });
    for (auto i = static_cast<std::size_t>(from - unit.reach.begin()); i < unit.ops.size(); ++i) {
      const Op& op = unit.ops[i];
      // Stopping here relies on a unit's ops being in order of their tops.
      if (at.y + op.min.y > pass.clip_max.y) break;
      // The reach found by the search need not be this op's own bottom, so each op is still tested
      // by itself.
      if (at.y + op.max.y >= pass.clip_min.y) draw_op(pass, op, at);
    }
  }
  // Kept for after the frame: steer_caret() uses it to tell whether the selection is in view when
  // the caret is turned on.
  drawn_ = {origin, pass.clip_min.y, pass.clip_max.y};
  // Matches are drawn after the ops but must lie behind their text, so they go to their own
  // channel, and before the merge.
  pass.layers.SetCurrentChannel(dl, DrawPass::found_text);
  draw_matches(ctx, origin, pass.clip_min.y - origin.y, pass.clip_max.y - origin.y);
  // From here on drawing goes on top of all the layers, as the focus ring and the caret need.
  pass.layers.Merge(dl);
  ring_key_focus(ctx, origin, pass.clip_min, pass.clip_max);
  draw_caret(ctx, origin, pass.clip_min, pass.clip_max);
  handle_click(ctx, pass.hovered, placement);
  draw_refusal(ctx);
  settle(ctx, placement);
  // Drawn and settled: nothing holds a laid-out unit now.
  const float view_top = ImGui::GetScrollY() - placement.base;
  const float view_height = ImGui::GetCurrentWindow()->InnerRect.GetHeight();
  // Units within one view height above and below the view are the range given to keep. With the
  // view at 1000 and 800 high, that is 200 to 2600.
  layout_.trim(view_top - view_height, view_top + 2 * view_height, pacing_.laid_budget_bytes);
  ImGui::SetCursorScreenPos(origin);
  // Claims the height of the whole document, not just of the units drawn, so the window can scroll
  // through all of it.
  ImGui::Dummy(ImVec2(width, layout_.height()));
}

View::DrawPass::DrawPass(ui::Context& ctx_, ImDrawList* dl_, LayoutStyle style_)
    : ctx(ctx_),
      dl(dl_),
      style(std::move(style_)),
      colors(ctx_.style().visuals),
      clip_min(dl_->GetClipRectMin()),
      clip_max(dl_->GetClipRectMax()),
      mouse(ImGui::GetIO().MousePos),
      // The selection holds the active item while the button is down;
      // links and boxes still show the pointer over them.
      window_hovered(ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) {
  // The list stays split until show() merges it, so ops can be drawn in document order and still
  // end up layer by layer.
  layers.Split(dl, layer_count);
}

// Op coordinates are relative to their unit, whose top left corner on screen is at. A case must
// end in break, not return, or a pushed clip rectangle would stay on the list.
void View::draw_op(DrawPass& pass, const Op& op, ImVec2 at) {
  ui::Context& ctx = pass.ctx;
  ImDrawList* dl = pass.dl;
  const ImVec2 min(at.x + op.min.x, at.y + op.min.y);
  const ImVec2 max(at.x + op.max.x, at.y + op.max.y);
  const ImU32 color = pass.colors[op.role];
  // FLT_MAX in clip_right means the op is not cut off.
  const bool clipped = op.clip_right < FLT_MAX;
  if (clipped)
    dl->PushClipRect(pass.clip_min, ImVec2(std::min(pass.clip_max.x, at.x + op.clip_right), pass.clip_max.y), true);
  switch (op.kind) {
    case OpKind::text:
      pass.layers.SetCurrentChannel(dl, DrawPass::selected_text);
      paint_selection(ctx, op, min);
      pass.layers.SetCurrentChannel(dl, DrawPass::text);
      // Glyphs already worked out are drawn as they are; without them the text itself is drawn.
      if (op.glyphs) ui::draw_glyphs(dl, op.font, op.size, min, color, *op.glyphs);
      else ui::draw_text(dl, op.font, op.size, min, color, op.text);
      // The other kinds draw into whatever channel is current, so a text op must switch back or
      // later fills would cover text.
      pass.layers.SetCurrentChannel(dl, DrawPass::shapes);
      ctx.trace().add("md_text", op.text, min, max, op.size, op.font, color_of(color));
      break;
    case OpKind::rect_fill:
      dl->AddRectFilled(min, max, color, op.rounding);
      ctx.trace().add("md_fill", "", min, max, 0.0f, nullptr, color_of(color));
      break;
    case OpKind::rect_stroke:
      dl->AddRect(min, max, color, op.rounding, 0, op.thickness);
      break;
    case OpKind::line:
      dl->AddLine(min, max, color, op.thickness);
      break;
    case OpKind::circle_fill: {
      const ImVec2 centre((min.x + max.x) / 2, (min.y + max.y) / 2);
      // For circles op.size is the radius; the box gives only the centre.
      dl->AddCircleFilled(centre, op.size, color);
      ctx.trace().add("md_bullet_filled", "", centre, centre, op.size);
      break;
    }
    case OpKind::circle_stroke: {
      const ImVec2 centre((min.x + max.x) / 2, (min.y + max.y) / 2);
      dl->AddCircle(centre, op.size, color, 0, op.thickness);
      ctx.trace().add("md_bullet_hollow", "", centre, centre, op.size);
      break;
    }
    case OpKind::checkbox:
      // Read-only: it shows the item's state and clicks change nothing.
      draw_checkbox(ctx, dl, min, max, op.flag, pass.window_hovered && contains(min, max, pass.mouse));
      ctx.trace().add(op.flag ? "md_checkbox_checked" : "md_checkbox", "", min, max);
      break;
    case OpKind::image:
      draw_image(ctx, pass.style, pass.colors, op, min, max);
      break;
    case OpKind::code_block:
      code_block(ctx, pass.style, pass.colors, op, min, max);
      break;
    case OpKind::link_area:
      // Only the part that is drawn can be hit: a link cut off at a
      // table's right edge is not there in the margin beyond it.
      if (pass.window_hovered && contains(min, ImVec2(std::min(max.x, at.x + op.clip_right), max.y), pass.mouse) &&
          contains(pass.clip_min, pass.clip_max, pass.mouse)) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        dl->AddLine(ImVec2(min.x, max.y - 1.0f), ImVec2(max.x, max.y - 1.0f), color, 1.0f);
        // A later area under the pointer replaces an earlier one, and handle_click() gets the one
        // left after all ops are drawn.
        pass.hovered = {ClickTarget::link, op.ref};
      }
      break;
    case OpKind::jump_area:
      // The op's box may reach past the visible part, so the pointer has to be inside both.
      if (pass.window_hovered && contains(min, max, pass.mouse) && contains(pass.clip_min, pass.clip_max, pass.mouse)) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        dl->AddLine(ImVec2(min.x, max.y - 1.0f), ImVec2(max.x, max.y - 1.0f), color, 1.0f);
        pass.hovered = {ClickTarget::jump, op.ref};
      }
      ctx.trace().add("md_jump", op.text, min, max);
      break;
  }
  if (clipped) dl->PopClipRect();
}

}  // namespace markdown
