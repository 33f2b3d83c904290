// One selection over the whole document: made with the pointer (drag,
// double and triple click, Shift+click) or Ctrl+A, copied with Ctrl+C or
// the right button's menu, drawn behind the text it covers.
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "markdown/model/plain_text.h"
#include "markdown/view/view.h"
#include "ui/widgets.h"

namespace markdown {
namespace {

// A drag this close to the area's top or bottom edge, or beyond it,
// scrolls; the farther past the edge's inner line, the faster.
constexpr float autoscroll_edge_pt = 24.0f;
constexpr float autoscroll_pt_per_s_per_pt = 20.0f;
constexpr float autoscroll_max_pt_per_s = 3000.0f;

constexpr const char* menu_id = "##md_selection_menu";

bool empty(Span s) { return s.begin >= s.end; }

}  // namespace

bool View::keys_free() { return !ui::text_field_has_keyboard(); }

void View::select_all() {
  anchor_ = 0;
  focus_ = static_cast<Index>(doc_.text.size());
}

void View::copy_selection(ui::Context& ctx) {
  const Span selected = selection();
  if (!empty(selected)) copy(ctx, selected, CopyTarget::clipboard);
}

namespace {

void give(ui::Context& ctx, CopyTarget target, const std::string& text) {
  if (target == CopyTarget::clipboard)
    ImGui::SetClipboardText(text.c_str());
  else
    ctx.set_primary_selection(text);
}

}  // namespace

void View::copy(ui::Context& ctx, Span range, CopyTarget target) {
  // Copies go out in the order they were asked for.
  deliver_copy(ctx, true);
  if (range.end - range.begin < background_copy_min_bytes) return give(ctx, target, copy_text(doc_, range));
  copying_ = std::make_unique<BackgroundCopy>(doc_, range, target, [&ctx] { ctx.request_frame(); });
}

void View::deliver_copy(ui::Context& ctx, bool wait) {
  if (!copying_ || !(wait || copying_->done())) return;
  const CopyTarget target = copying_->target();
  const std::string text = copying_->take();
  copying_.reset();
  give(ctx, target, text);
}

void View::keep_selection(std::string_view selected) {
  const Span s = selection();
  if (s.end > doc_.text.size() || doc_.slice(s) != selected) anchor_ = focus_ = 0;
  selecting_ = false;
}

// A press on text: where the selection starts, or the word or block it
// takes at once.
void View::select_at(const Hit& hit, ImVec2 point) {
  const int clicks = ImGui::GetIO().MouseClickedCount[ImGuiMouseButton_Left];
  selecting_by_character_ = clicks < 2;
  if (clicks == 2 && hit.op) {
    const Span word = word_span_at(doc_, op_character_at(*hit.op, point.x - hit.op->min.x));
    anchor_ = word.begin;
    focus_ = word.end;
    return;
  }
  if (clicks >= 3) {
    const Span block = block_span_at(doc_, hit.position);
    anchor_ = block.begin;
    focus_ = block.end;
    return;
  }
  anchor_ = focus_ = hit.position;
}

void View::select(ui::Context& ctx, ImVec2 origin) {
  deliver_copy(ctx, false);
  const ImGuiIO& io = ImGui::GetIO();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiID id = ImGui::GetID("##md_selection");
  const ImVec2 point(io.MousePos.x - origin.x, io.MousePos.y - origin.y);
  const LaidDocument laid = laid_document();
  const bool hovered = ImGui::IsWindowHovered() && window->InnerRect.Contains(io.MousePos);

  // A press on a widget of the view (a copy button) is the widget's; it
  // was under the pointer in the last frame.
  const bool on_widget = GImGui->HoveredIdPreviousFrame != 0 && GImGui->HoveredIdPreviousFrame != id;
  if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && hovered && !on_widget) {
    const Hit hit = position_at(laid, point);
    if (io.KeyShift && hit.position != no_index) {
      focus_ = hit.position;
      selecting_ = true;
      selecting_by_character_ = true;
    } else if (hit.on_text) {
      select_at(hit, point);
      selecting_ = true;
    } else {
      anchor_ = focus_ = 0;
    }
    // The drag is the selection's, not the scroll area's.
    if (selecting_) ImGui::SetActiveID(id, window);
  }
  if (selecting_) {
    if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
      ImGui::KeepAliveID(id);
      if (selecting_by_character_ && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0.0f)) {
        const Hit hit = position_at(laid, point);
        if (hit.position != no_index) focus_ = hit.position;
        autoscroll(ctx);
      }
    } else {
      selecting_ = false;
      if (ImGui::GetActiveID() == id) ImGui::ClearActiveID();
      const Span selected = selection();
      if (!empty(selected)) copy(ctx, selected, CopyTarget::primary);
    }
  }

  if (keys_free() && ctx.chord_went_down(ImGuiMod_Ctrl | ImGuiKey_A)) select_all();
  if (keys_free() && ctx.chord_went_down(ImGuiMod_Ctrl | ImGuiKey_C)) copy_selection(ctx);
  if (ImGui::IsMouseClicked(ImGuiMouseButton_Right) && hovered) ImGui::OpenPopup(menu_id);
  selection_menu(ctx);
}

// While a selecting drag is near or past the area's top or bottom edge, the
// document scrolls under it, and keeps scrolling while the pointer rests.
void View::autoscroll(ui::Context& ctx) {
  const ImRect inner = ImGui::GetCurrentWindow()->InnerRect;
  const float y = ImGui::GetIO().MousePos.y;
  float past = 0.0f;
  if (y < inner.Min.y + autoscroll_edge_pt) past = y - (inner.Min.y + autoscroll_edge_pt);
  if (y > inner.Max.y - autoscroll_edge_pt) past = y - (inner.Max.y - autoscroll_edge_pt);
  if (past == 0.0f) return;
  const float speed = std::clamp(past * autoscroll_pt_per_s_per_pt, -autoscroll_max_pt_per_s, autoscroll_max_pt_per_s);
  const float target = std::clamp(ImGui::GetScrollY() + speed * ImGui::GetIO().DeltaTime, 0.0f, ImGui::GetScrollMaxY());
  if (target != ImGui::GetScrollY()) ImGui::SetScrollY(target);
  ctx.request_frame();
}

void View::selection_menu(ui::Context& ctx) {
  if (!ImGui::BeginPopup(menu_id)) return;
  const auto item = [&](const char* label, bool enabled) {
    const bool chosen = ImGui::MenuItem(label, nullptr, false, enabled);
    ctx.trace().add(enabled ? "menu_item" : "menu_item_disabled", label, ImGui::GetItemRectMin(),
                    ImGui::GetItemRectMax());
    return chosen;
  };
  if (item("Copiar", !empty(selection()))) copy_selection(ctx);
  if (item("Selecionar tudo", true)) select_all();
  ImGui::EndPopup();
}

void View::paint_selection(ui::Context& ctx, const Op& op, ImVec2 min) const {
  const Span selected = selection();
  if (empty(selected)) return;
  const std::optional<Extent> part = range_extent(op, selected);
  if (!part) return;
  // The whole line box, as browsers fill it, not the text's own height.
  const float block_top = min.y - op.min.y;
  const ImVec2 a(min.x + part->left, block_top + op.line_top), b(min.x + part->right, block_top + op.line_bottom);
  // The palette's selection fill (the toolkit's text selection colour).
  const ui::Color32 fill = ctx.style().visuals.selection.bg_fill;
  ImGui::GetWindowDrawList()->AddRectFilled(a, b, fill.to_imgui());
  ctx.trace().add("md_selection", op.text, a, b, 0.0f, nullptr, fill);
}

}  // namespace markdown
