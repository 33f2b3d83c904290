#include "ui/widgets.h"

#include <imgui_internal.h>

#include <string>

#include "ui/text.h"

namespace ui {
namespace {

void record(Context& ctx, const char* kind, std::string_view text, ImVec2 min, ImVec2 max, const TextLook& look) {
  ctx.trace().add(kind, text, min, max, look.size_pt, look.font, look.color);
}

}  // namespace

ImVec2 text_extent(const TextLook& look, std::string_view text) { return text_size(look.font, look.size_pt, text); }

Response label_at(Context& ctx, ImVec2 pos, const TextLook& look, std::string_view text) {
  const ImVec2 size = text_extent(look, text);
  const ImRect box(pos, ImVec2(pos.x + size.x, pos.y + size.y));
  ImGui::SetCursorScreenPos(pos);
  ImGui::ItemSize(box);
  Response response{box.Min, box.Max};
  if (!ImGui::ItemAdd(box, 0)) return response;
  response.hovered = ImGui::IsItemHovered();
  draw_text(ImGui::GetWindowDrawList(), look.font, look.size_pt, pos, look.color.to_imgui(), text);
  record(ctx, "label", text, box.Min, box.Max, look);
  return response;
}

Response text_button_at(Context& ctx, std::string_view id, ImVec2 pos, const TextLook& look, std::string_view text) {
  const ImVec2 size = text_extent(look, text);
  const ImRect box(pos, ImVec2(pos.x + size.x, pos.y + size.y));
  const ImGuiID widget_id = ImGui::GetID(id.data(), id.data() + id.size());
  ImGui::SetCursorScreenPos(pos);
  ImGui::ItemSize(box);
  Response response{box.Min, box.Max};
  if (!ImGui::ItemAdd(box, widget_id)) return response;
  bool held = false;
  response.clicked = ImGui::ButtonBehavior(box, widget_id, &response.hovered, &held);
  draw_text(ImGui::GetWindowDrawList(), look.font, look.size_pt, pos, look.color.to_imgui(), text);
  record(ctx, "button", text, box.Min, box.Max, look);
  return response;
}

void tooltip(Context& ctx, const Response& widget, std::string_view text) {
  if (!widget.hovered || !ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip)) return;
  const Margin& margin = ctx.style().spacing.menu_margin;
  // Dear ImGui pads windows symmetrically; the menu margin is symmetric too.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(margin.left, margin.top));
  if (ImGui::BeginTooltip()) {
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ctx.trace().add("tooltip", text, min, max, ImGui::GetFontSize(), ImGui::GetFont(),
                    ctx.style().visuals.text_color());
    ImGui::EndTooltip();
  }
  ImGui::PopStyleVar();
}

void vertical_separator_at(Context& ctx, float x, float top, float bottom) {
  const Stroke& stroke = ctx.style().visuals.widgets.noninteractive.bg_stroke;
  ImGui::GetWindowDrawList()->AddLine(ImVec2(x, top), ImVec2(x, bottom), stroke.color.to_imgui(), stroke.width);
  ctx.trace().add("separator", "", ImVec2(x, top), ImVec2(x, bottom), 0.0f, nullptr, stroke.color);
}

Row::Row(ImVec2 origin, float width, float height, float spacing)
    : origin_(origin), width_(width), height_(height), spacing_(spacing) {}

ImVec2 Row::place_left(ImVec2 size) {
  if (any_left_) left_ += spacing_;
  const ImVec2 pos(origin_.x + left_, origin_.y + (height_ - size.y) * 0.5f);
  left_ += size.x;
  any_left_ = true;
  return pos;
}

ImVec2 Row::place_right(ImVec2 size) {
  if (any_right_) right_ += spacing_;
  right_ += size.x;
  any_right_ = true;
  return ImVec2(origin_.x + width_ - right_, origin_.y + (height_ - size.y) * 0.5f);
}

void Row::finish() const {
  ImGui::SetCursorScreenPos(origin_);
  ImGui::ItemSize(ImRect(origin_, ImVec2(origin_.x + width_, origin_.y + height_)));
}

}  // namespace ui
