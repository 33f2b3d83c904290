#include "ui/panels.h"

#include <imgui_internal.h>

#include <algorithm>
#include <string>

namespace ui {
namespace {

constexpr ImGuiWindowFlags panel_flags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollWithMouse |
    ImGuiWindowFlags_NoFocusOnAppearing;

// Opens a borderless window over `area`, padded by the margin so that the
// content region is the inside of the frame, and paints its fill.
void begin_panel_window(std::string_view id, const Area& area, const FrameLook& frame,
                        ImGuiWindowFlags flags = panel_flags) {
  const Margin& m = frame.inner_margin;
  // Dear ImGui pads windows symmetrically on each axis.
  IM_ASSERT(m.left == m.right && m.top == m.bottom);
  ImGui::SetNextWindowPos(area.min);
  ImGui::SetNextWindowSize(ImVec2(area.width(), area.height()));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(m.left, m.top));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(0.0f, 0.0f));
  const std::string name(id);
  ImGui::Begin(name.c_str(), nullptr, flags);
  ImGui::PopStyleVar(4);
  if (frame.fill.a != 0) ImGui::GetWindowDrawList()->AddRectFilled(area.min, area.max, frame.fill.to_imgui());
}

Area inside(const Area& area, const Margin& m) {
  return Area{ImVec2(area.min.x + m.left, area.min.y + m.top), ImVec2(area.max.x - m.right, area.max.y - m.bottom)};
}

}  // namespace

void bottom_panel(Context& ctx, const BottomPanel& panel, const std::function<void(const Area&)>& contents) {
  const Margin& m = panel.frame.inner_margin;
  const ImGuiID id = ImHashStr(panel.id.data(), panel.id.size());
  float& height = ctx.memory(id, panel.min_inner_height_pt + m.top + m.bottom);
  Area& free = ctx.free_area();
  const Area area{ImVec2(free.min.x, free.max.y - height), free.max};
  free.max.y = area.min.y;

  begin_panel_window(panel.id, area, panel.frame);
  const Area inner = inside(area, m);
  ImGui::SetCursorScreenPos(inner.min);
  contents(inner);
  const float used = ImGui::GetCurrentWindow()->DC.CursorMaxPos.y - inner.min.y;
  const float needed = std::max(panel.min_inner_height_pt, used) + m.top + m.bottom;
  if (needed != height) ctx.note_layout_changed();
  height = needed;
  if (panel.separator) {
    const Stroke& stroke = ctx.style().visuals.widgets.noninteractive.bg_stroke;
    ImGui::GetWindowDrawList()->AddLine(area.min, ImVec2(area.max.x, area.min.y), stroke.color.to_imgui(),
                                        stroke.width);
  }
  ctx.trace().add("panel", panel.id, area.min, area.max, 0.0f, nullptr, panel.frame.fill);
  ImGui::End();
}

void central_panel(Context& ctx, const std::function<void(const Area&)>& contents) {
  central_panel(ctx, FrameLook{Margin::same(8.0f), ctx.style().visuals.panel_fill}, contents);
}

void central_panel(Context& ctx, const FrameLook& frame, const std::function<void(const Area&)>& contents) {
  const Area area = ctx.free_area();
  begin_panel_window("##central_panel", area, frame);
  const Area inner = inside(area, frame.inner_margin);
  ImGui::SetCursorScreenPos(inner.min);
  contents(inner);
  ctx.trace().add("panel", "central", area.min, area.max, 0.0f, nullptr, frame.fill);
  ImGui::End();
}

void vertical_scroll_area(Context& ctx, std::string_view id, const std::function<void(const Area&)>& contents) {
  const ImVec2 size = ImGui::GetContentRegionAvail();
  const std::string name(id);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  const bool visible = ImGui::BeginChild(name.c_str(), size, ImGuiChildFlags_None, ImGuiWindowFlags_NoBackground);
  ImGui::PopStyleVar();
  if (visible) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    contents(Area{origin, ImVec2(origin.x + avail.x, origin.y + avail.y)});

    // Dragging the content itself scrolls, as on a touch screen; a drag that
    // began on a widget (the scroll bar, a selection) belongs to the widget.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImGuiIO& io = ImGui::GetIO();
    // A press on empty space makes the window's own move handle active;
    // that one does not count as a widget.
    const ImGuiID active = ImGui::GetActiveID();
    const bool widget_active = active != 0 && active != window->MoveId && active != window->RootWindow->MoveId;
    if (ImGui::IsMouseDragging(ImGuiMouseButton_Left) && !widget_active &&
        window->InnerRect.Contains(io.MouseClickedPos[ImGuiMouseButton_Left]) &&
        ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem))
      ImGui::SetScrollY(ImGui::GetScrollY() - io.MouseDelta.y);
    ctx.trace().add("scroll_area", name, window->InnerRect.Min, window->InnerRect.Max);
    // Dear ImGui shows the bar, or takes it away, in the frame after the
    // contents outgrow the area or fit it again (its own test, below, on
    // what this pass laid out), and that frame lays them out again at the
    // new width: this frame is built again instead, so a document's first
    // frame on screen is already its last.
    const float content_height = ImTrunc64(window->DC.CursorMaxPos.y - window->DC.CursorStartPos.y);
    if ((content_height > window->InnerRect.GetHeight()) != window->ScrollbarY) ctx.note_layout_changed();
  }
  ImGui::EndChild();
}

void floating_box(Context& ctx, std::string_view id, ImVec2 top_right, ImVec2 size_pt, const FrameLook& look,
                  const std::function<void(const Area&)>& contents) {
  const Area area{ImVec2(top_right.x - size_pt.x, top_right.y), ImVec2(top_right.x, top_right.y + size_pt.y)};
  // Dear ImGui puts a window that never comes to the front behind all the
  // others from the start: this one must stay above the panels.
  begin_panel_window(id, area, FrameLook{look.inner_margin, transparent},
                     panel_flags & ~ImGuiWindowFlags_NoBringToFrontOnFocus);
  const WidgetVisuals& frame = ctx.style().visuals.widgets.noninteractive;
  ImDrawList* draw_list = ImGui::GetWindowDrawList();
  draw_list->AddRectFilled(area.min, area.max, look.fill.to_imgui(), frame.rounding);
  draw_list->AddRect(area.min, area.max, frame.bg_stroke.color.to_imgui(), frame.rounding, 0, frame.bg_stroke.width);
  const Area inner = inside(area, look.inner_margin);
  contents(inner);
  ctx.trace().add("floating_box", id, area.min, area.max, 0.0f, nullptr, look.fill);
  ImGui::End();
}

void set_min_width(float width_pt) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  window->DC.CursorMaxPos.x = std::max(window->DC.CursorMaxPos.x, window->DC.CursorPos.x + width_pt);
}

void frame(Context& ctx, const FrameLook& look, const std::function<void(const Area&)>& contents) {
  const Margin& m = look.inner_margin;
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  ImDrawList* draw_list = ImGui::GetWindowDrawList();
  // The fill goes under the contents but its height is known only after
  // them: draw the contents on a channel above it.
  ImDrawListSplitter splitter;
  splitter.Split(draw_list, 2);
  splitter.SetCurrentChannel(draw_list, 1);
  const Area inner{ImVec2(start.x + m.left, start.y + m.top), ImVec2(start.x + width - m.right, start.y + m.top)};
  ImGui::SetCursorScreenPos(inner.min);
  // The right margin narrows what the contents see as available.
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const float content_max = window->ContentRegionRect.Max.x, work_max = window->WorkRect.Max.x;
  window->ContentRegionRect.Max.x = inner.max.x;
  window->WorkRect.Max.x = inner.max.x;
  ImGui::BeginGroup();
  ImGui::PushItemWidth(inner.width());
  contents(inner);
  ImGui::PopItemWidth();
  ImGui::EndGroup();
  window->ContentRegionRect.Max.x = content_max;
  window->WorkRect.Max.x = work_max;
  const float contents_bottom = std::max(ImGui::GetItemRectMax().y, inner.min.y);
  const ImVec2 end(start.x + width, contents_bottom + m.bottom);
  splitter.SetCurrentChannel(draw_list, 0);
  if (look.fill.a != 0) draw_list->AddRectFilled(start, end, look.fill.to_imgui());
  splitter.Merge(draw_list);
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy(ImVec2(width, end.y - start.y));
  ctx.trace().add("frame", "", start, end, 0.0f, nullptr, look.fill);
}

}  // namespace ui
