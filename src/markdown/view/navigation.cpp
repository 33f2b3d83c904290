// How the view moves the scroll area it sits in: keys, jumps to anchors and
// footnotes, the history of jumps, and zoom that keeps the same text at the
// top.
#include <imgui_internal.h>

#include <algorithm>

#include "markdown/model/anchors.h"
#include "markdown/view/view.h"

namespace markdown {
namespace {

// An arrow key moves this many lines of body text: one line at a time is
// slow going in a long document.
constexpr float lines_per_arrow = 3.0f;

// The mouse's back and forward buttons (X11 buttons 8 and 9).
constexpr ImGuiMouseButton back_button = 3;
constexpr ImGuiMouseButton forward_button = 4;

}  // namespace

void View::scroll_to(ui::Context& ctx, const Placement& at, float document_y) {
  ImGui::SetScrollY(std::max(at.base + document_y, 0.0f));
  // The scroll area takes the new offset when it opens: build the frame
  // again so this one already shows it.
  ctx.note_layout_changed();
}

void View::jump_to(ui::Context& ctx, Index block, const Placement& at) {
  back_.push_back(layout_.place_at(ImGui::GetScrollY() - at.base));
  forward_.clear();
  scroll_to(ctx, at, layout_.block_y(block));
}

Index View::follow(ui::Context& ctx, std::string_view destination, const Placement& at) {
  if (destination.starts_with('#')) {
    const Index block = find_anchor(doc_, destination.substr(1));
    if (block != no_index) jump_to(ctx, block, at);
    return block;
  }
  ctx.open_link(destination);
  return no_index;
}

void View::zoom_to(ui::Context& ctx, std::string_view text, std::uint64_t revision, float width,
                   const Placement& at,
                   int percent) {
  percent = std::clamp(percent, min_zoom_percent, max_zoom_percent);
  if (percent == zoom_percent_) return;
  // The new layout keeps the same text at the top of the area.
  zoom_percent_ = percent;
  prepare(ctx, text, revision, width, at);
  ctx.note_layout_changed();
}

// Each chord stands with the modifiers held at its own key-down: a burst
// of events ("Ctrl down, = down, = up, Ctrl up" in one frame) still reads
// right.
void View::navigate(ui::Context& ctx, std::string_view text, std::uint64_t revision, float width,
                    const Placement& at) {
  const ImGuiIO& io = ImGui::GetIO();
  // A text field that has the keyboard keeps its keys.
  const bool keys = keys_free();
  // A slow frame may gather several presses or repeats of a key: each counts.
  const auto presses = [&](std::initializer_list<ImGuiKeyChord> chords) {
    int n = 0;
    if (keys)
      for (const ImGuiKeyChord c : chords) n += ctx.times_went_down(c);
    return n;
  };
  const auto pressed = [&](std::initializer_list<ImGuiKeyChord> chords) { return presses(chords) > 0; };
  constexpr ImGuiKeyChord ctrl = ImGuiMod_Ctrl, shift = ImGuiMod_Shift, alt = ImGuiMod_Alt;

  // Ctrl++ is Ctrl+Shift+= on most keyboards.
  int zoom_steps = presses({ctrl | ImGuiKey_Equal, ctrl | shift | ImGuiKey_Equal, ctrl | ImGuiKey_KeypadAdd}) -
                   presses({ctrl | ImGuiKey_Minus, ctrl | ImGuiKey_KeypadSubtract});
  if (io.KeyCtrl && io.MouseWheel != 0.0f && ImGui::IsWindowHovered()) zoom_steps += io.MouseWheel > 0.0f ? 1 : -1;
  if (pressed({ctrl | ImGuiKey_0, ctrl | ImGuiKey_Keypad0}))
    zoom_to(ctx, text, revision, width, at, 100);
  else if (zoom_steps != 0)
    zoom_to(ctx, text, revision, width, at, zoom_percent_ + zoom_steps * zoom_step_percent);

  const Place here = layout_.place_at(ImGui::GetScrollY() - at.base);
  const bool back = pressed({alt | ImGuiKey_LeftArrow, ImGuiKey_Backspace}) || ImGui::IsMouseClicked(back_button);
  const bool forward = pressed({alt | ImGuiKey_RightArrow}) || ImGui::IsMouseClicked(forward_button);
  if (back && !back_.empty()) {
    forward_.push_back(here);
    scroll_to(ctx, at, layout_.y_of(back_.back()));
    back_.pop_back();
    return;
  }
  if (forward && !forward_.empty()) {
    back_.push_back(here);
    scroll_to(ctx, at, layout_.y_of(forward_.back()));
    forward_.pop_back();
    return;
  }

  const float line = layout_style(ctx, zoom_percent_).body_pt * text_line_height_ratio;
  const float page = std::max(ImGui::GetCurrentWindow()->InnerRect.GetHeight() - line, line);
  const float scroll = ImGui::GetScrollY();
  float target = scroll;
  target += line * lines_per_arrow * static_cast<float>(presses({ImGuiKey_DownArrow}) - presses({ImGuiKey_UpArrow}));
  target += page * static_cast<float>(presses({ImGuiKey_PageDown, ImGuiKey_Space}) -
                                      presses({ImGuiKey_PageUp, shift | ImGuiKey_Space}));
  if (pressed({ImGuiKey_Home, ctrl | ImGuiKey_Home})) target = 0.0f;
  if (pressed({ImGuiKey_End, ctrl | ImGuiKey_End})) target = ImGui::GetScrollMaxY();
  target = std::clamp(target, 0.0f, ImGui::GetScrollMaxY());
  if (target != scroll) scroll_to(ctx, at, target - at.base);
}

}  // namespace markdown
