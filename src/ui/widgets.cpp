/*
 * Draws single widgets at exact screen positions on top of Dear ImGui. A caller can measure text
 * with text_extent, get a position from Row and pass it to label_at or text_button_at, which
 * reserve the box in the layout, register it as an item, draw the text and note it in the
 * context's trace. The Response they return carries the box and hover state on to tooltip, which
 * also asks Dear ImGui about the last item submitted and so belongs directly after its widget. The
 * text field instead wraps Dear ImGui's own input widget and edits the caller's string in place
 * through a callback.
 */
#include "ui/widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "text/utf8.h"
#include "ui/exact_text.h"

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
  // ItemAdd is false when the box is clipped away: the space stays reserved by ItemSize, but
  // nothing is drawn or traced and hovered stays false. The id 0 marks an item that takes no
  // input.
  if (!ImGui::ItemAdd(box, 0)) return response;
  response.hovered = ImGui::IsItemHovered();
  draw_text(ImGui::GetWindowDrawList(), look.font, look.size_pt, pos, look.color.to_imgui(), text);
  record(ctx, "label", text, box.Min, box.Max, look);
  return response;
}

std::string shortened_in_middle(const TextLook& look, std::string_view text, float max_width_pt) {
  if (text_extent(look, text).x <= max_width_pt) return std::string(text);
  constexpr std::string_view ellipsis = "\u2026";
  std::vector<std::size_t> starts;  // of each code point, then the end
  for (std::size_t pos = 0; pos < text.size();) {
    // Byte offsets of whole code points, so a cut never splits a UTF-8 sequence.
    starts.push_back(pos);
    text::utf8::decode(text, pos);
  }
  starts.push_back(text.size());
  const std::size_t count = starts.size() - 1;
  // `kept` code points around the ellipsis, the extra one at the start.
  const auto with = [&](std::size_t kept) {
    // With 8 code points and kept = 5, the head ends at starts[3] and the tail begins at
    // starts[6]: "abcdefgh" becomes "abc…gh".
    const std::size_t head = starts[(kept + 1) / 2];
    const std::size_t tail = starts[count - kept / 2];
    return std::string(text.substr(0, head)) + std::string(ellipsis) + std::string(text.substr(tail));
  };
  // Establishes that keeping 0 code points fits, which the bisection below takes as its lower
  // bound.
  if (text_extent(look, ellipsis).x > max_width_pt) return {};
  // Widths grow with what is kept: the most that fits, by bisection.
  std::size_t fits = 0, too_many = count;
  // `fits` is known to fit and `too_many` is taken not to. With count 8 and room for 5, mid runs
  // 4, 6, 5 and the loop ends at 5 and 6.
  while (too_many - fits > 1) {
    const std::size_t mid = fits + (too_many - fits) / 2;
    (text_extent(look, with(mid)).x <= max_width_pt ? fits : too_many) = mid;
  }
  return with(fits);
}

Response text_button_at(Context& ctx, std::string_view id, ImVec2 pos, const TextLook& look, std::string_view text) {
  const ImVec2 size = text_extent(look, text);
  const ImRect box(pos, ImVec2(pos.x + size.x, pos.y + size.y));
  // Hashes the view by its two ends, so it needs no terminating null. Two buttons in the same ID
  // scope need different ids.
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

Response toggle_button_at(Context& ctx, std::string_view id, ImVec2 pos, const TextLook& look, std::string_view text,
                          bool on) {
  // The fill goes into the draw list before text_button_at adds the text, since later shapes paint
  // over earlier ones.
  if (on) {
    const WidgetVisuals& active = ctx.style().visuals.widgets.active;
    const ImVec2 size = text_extent(look, text);
    ImGui::GetWindowDrawList()->AddRectFilled(pos, ImVec2(pos.x + size.x, pos.y + size.y), active.bg_fill.to_imgui(),
                                              active.rounding);
  }
  return text_button_at(ctx, id, pos, look, text);
}

namespace {

// Handed to field_callback through UserData; it points at the caller's string and lives only for
// one text_field_at call.
struct FieldEdit {
  std::string* text;
  bool caret_to_end;
};

int field_callback(ImGuiInputTextCallbackData* data) {
  auto* edit = static_cast<FieldEdit*>(data->UserData);
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    // Resizing can move the string's storage, so Buf must be pointed at the new data before Dear
    // ImGui goes on writing.
    edit->text->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = edit->text->data();
  } else if (edit->caret_to_end) {
    // Setting both selection ends to the caret also clears the selection that Enter made.
    data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
  }
  return 0;
}

}  // namespace

bool text_field_has_keyboard() {
  const ImGuiID active = ImGui::GetActiveID();
  // The active item may be a button or a scroll bar; an input state exists under its ID only if it
  // is a text field.
  return active != 0 && ImGui::GetInputTextState(active) != nullptr;
}

FieldResponse text_field_at(Context& ctx, std::string_view id, ImVec2 pos, float width_pt, const TextLook& look,
                            std::string& text, std::string_view hint, bool take_keyboard) {
  // "##" keeps the label off the screen but in the ID, so the same string must be hashed here for
  // widget_id to match the field's.
  const std::string label = "##" + std::string(id);
  const ImGuiID widget_id = ImGui::GetID(label.c_str());
  // Read before the field runs, as that call can change the active item.
  const bool had_keyboard = ImGui::GetActiveID() == widget_id;
  FieldResponse response;
  // The system's key-downs, not Dear ImGui's repeats, which a long frame
  // between a press and its release would make.
  if (had_keyboard)
    for (const ImGuiKeyChord chord : ctx.keys_went_down()) {
      // Strips the modifiers so Shift+Enter still compares equal to Enter. Only Shift is told
      // apart below: Ctrl+Enter counts in `entered`.
      const ImGuiKey key = static_cast<ImGuiKey>(chord & ~ImGuiMod_Mask_);
      if (key != ImGuiKey_Enter && key != ImGuiKey_KeypadEnter) continue;
      ++((chord & ImGuiMod_Shift) ? response.shift_entered : response.entered);
    }
  const bool entered = response.entered + response.shift_entered > 0;
  ImGui::SetCursorScreenPos(pos);
  ImGui::PushFont(look.font, look.size_pt);
  ImGui::PushStyleColor(ImGuiCol_Text, look.color.to_imgui());
  ImGui::SetNextItemWidth(width_pt);
  // The request goes to the next item submitted, so no other widget may come between this and the
  // field.
  if (take_keyboard) ImGui::SetKeyboardFocusHere();
  // Enter validates without leaving the field; the selection Dear ImGui
  // makes then would let the next key replace the whole query.
  ImGuiIO& io = ImGui::GetIO();
  // This setting is shared by all text fields, so it is put back after the call.
  const bool keep_active = io.ConfigInputTextEnterKeepActive;
  io.ConfigInputTextEnterKeepActive = true;
  FieldEdit edit{&text, entered};
  const std::string hint_text(hint);
  // Taking the keyboard selects the whole text, so typing replaces it.
  response.changed = ImGui::InputTextWithHint(
      label.c_str(), hint_text.c_str(), text.data(), text.capacity() + 1,
      ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_CallbackAlways | ImGuiInputTextFlags_AutoSelectAll,
      field_callback, &edit);
  io.ConfigInputTextEnterKeepActive = keep_active;
  // AutoSelectAll acts when a field becomes active; one that already was has to be selected by
  // hand.
  if (take_keyboard && had_keyboard)
    if (ImGuiInputTextState* state = ImGui::GetInputTextState(widget_id)) state->SelectAll();
  response.has_keyboard = ImGui::IsItemActive();
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  ImGui::PopStyleColor();
  ImGui::PopFont();
  record(ctx, "field", text.empty() ? hint : std::string_view(text), min, max, look);
  return response;
}

namespace {

void tooltip_window(Context& ctx, std::string_view text) {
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

}  // namespace

void tooltip(Context& ctx, const Response& widget, std::string_view text) {
  // ForTooltip applies the style's hover delay, which widget.hovered alone does not.
  if (!widget.hovered || !ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip)) return;
  tooltip_window(ctx, text);
}

void tooltip_at(Context& ctx, ImVec2 pos, std::string_view text) {
  // The position is kept for the next window begun, which is the tooltip's.
  ImGui::SetNextWindowPos(pos);
  tooltip_window(ctx, text);
}

void focus_ring(Context& ctx, ImVec2 min, ImVec2 max) {
  // Clear of the box by a point, so it covers none of the text and a
  // narrow glyph's ring still reads as a box round it.
  const Stroke& stroke = ctx.style().visuals.focus_stroke;
  // A 2-point stroke gives out = 3, so a 10 by 12 box gets a 16 by 18 rectangle, which is also
  // what the trace records.
  const float out = stroke.width + 1.0f;
  const ImVec2 a(min.x - out, min.y - out), b(max.x + out, max.y + out);
  ImGui::GetWindowDrawList()->AddRect(a, b, stroke.color.to_imgui(), 2.0f * stroke.width, 0, stroke.width);
  ctx.trace().add("focus_ring", "", a, b, 0.0f, nullptr, stroke.color);
}

void text_caret(Context& ctx, ImVec2 top, float height) {
  // As thick as the focus ring's stroke, so it reads at any zoom.
  const float width = std::max(ctx.style().visuals.focus_stroke.width, 1.0f);
  const Color32 color = ctx.style().visuals.text_color();
  // Centred on top.x: 2 points wide at x = 100 covers 99 to 101.
  const ImVec2 min(top.x - width / 2, top.y), max(top.x + width / 2, top.y + height);
  ImGui::GetWindowDrawList()->AddRectFilled(min, max, color.to_imgui());
  ctx.trace().add("caret", "", min, max, 0.0f, nullptr, color);
}

void vertical_separator_at(Context& ctx, float x, float top, float bottom) {
  const Stroke& stroke = ctx.style().visuals.widgets.noninteractive.bg_stroke;
  ImGui::GetWindowDrawList()->AddLine(ImVec2(x, top), ImVec2(x, bottom), stroke.color.to_imgui(), stroke.width);
  ctx.trace().add("separator", "", ImVec2(x, top), ImVec2(x, bottom), 0.0f, nullptr, stroke.color);
}

Row::Row(ImVec2 origin, float width, float height, float spacing)
    : origin_(origin), width_(width), height_(height), spacing_(spacing) {}

ImVec2 Row::place_left(ImVec2 size) {
  // The gap goes before each item but the first. With spacing 10, widths 50 and 30 land at 0 and
  // 60, leaving left_ at 90.
  if (any_left_) left_ += spacing_;
  const ImVec2 pos(origin_.x + left_, origin_.y + (height_ - size.y) * 0.5f);
  left_ += size.x;
  any_left_ = true;
  return pos;
}

float Row::free_width() const {
  // Width 400 with 90 used on the left, 70 on the right and spacing 10 leaves 220. The result is
  // negative when the items overrun the row; shortened_in_middle then returns an empty string.
  return width_ - left_ - right_ - (any_left_ ? spacing_ : 0.0f) - (any_right_ ? spacing_ : 0.0f);
}

ImVec2 Row::place_right(ImVec2 size) {
  if (any_right_) right_ += spacing_;
  // Added before the position is computed, because the result is the item's left edge. In a row
  // 400 wide with spacing 10, widths 20 and 30 land at 380 and 340: the first item placed is the
  // outermost.
  right_ += size.x;
  any_right_ = true;
  return ImVec2(origin_.x + width_ - right_, origin_.y + (height_ - size.y) * 0.5f);
}

void Row::finish() const {
  // Placed widgets leave the cursor at their own boxes, so it returns to the origin to reserve the
  // row as one item. Call this after placing them, so that what follows is laid out below the row.
  ImGui::SetCursorScreenPos(origin_);
  ImGui::ItemSize(ImRect(origin_, ImVec2(origin_.x + width_, origin_.y + height_)));
}

}  // namespace ui
