// How the view moves the scroll area it sits in: keys, jumps to anchors and
// footnotes, the history of jumps, and zoom that keeps the same text at the
// top.
#include <imgui_internal.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "markdown/model/anchors.h"
#include "markdown/model/caret_steps.h"
#include "markdown/model/landmarks.h"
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

void View::bring_into_view(ui::Context& ctx, const Placement& at, float top, float bottom) {
  // Room for a ring and a little of what surrounds it.
  const float margin = layout_style(ctx, zoom_percent_).body_pt;
  const float view_top = ImGui::GetScrollY() - at.base;
  const float view_height = ImGui::GetCurrentWindow()->InnerRect.GetHeight();
  if (top < view_top)
    scroll_to(ctx, at, top - margin);
  else if (bottom > view_top + view_height)
    scroll_to(ctx, at, std::min(top - margin, bottom + margin - view_height));
}

void View::jump_to(ui::Context& ctx, Index block, const Placement& at) {
  back_.push_back(layout_.place_at(ImGui::GetScrollY() - at.base));
  forward_.clear();
  scroll_to(ctx, at, layout_.block_y(block));
}

Index View::follow(ui::Context& ctx, std::string_view destination, const Placement& at, ImVec2 tell_at) {
  if (destination.starts_with('#')) {
    const Index block = find_anchor(doc_, destination.substr(1));
    if (block != no_index) jump_to(ctx, block, at);
    return block;
  }
  if (const std::optional<ui::LinkRefusal> refused = ctx.open_link(destination)) tell_refusal(*refused, tell_at);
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

  // H, L and T go to the next heading, list and table, with Shift to the
  // one before, from where the reader is (else from the top of the area),
  // as a screen reader's keys do in a web page. The view's history keeps
  // where each left from.
  for (const auto& [key, kind] : {std::pair{ImGuiKey_H, BlockKind::heading}, std::pair{ImGuiKey_L, BlockKind::list},
                                  std::pair{ImGuiKey_T, BlockKind::table}}) {
    const int steps = presses({key}) - presses({shift | key});
    for (int n = layout_.size() > 0 ? std::abs(steps) : 0; n > 0; --n) {
      const Index from = reading_block_ != no_index ? reading_block_ : layout_.unit(here.unit).top;
      const Index to = next_block_of(doc_, from, kind, steps < 0);
      if (to == no_index) break;
      jump_to(ctx, to, at);
      reading_block_ = to;
      key_focus_ = {Stop{.block = to}};
      if (caret_on_) {
        const Index text_block = text_block_after(to - 1, true);
        if (text_block != no_index) caret_to(text_block, BlockText(doc_, text_block).position_of(0), false);
        reveal_caret_ = false;
        reading_block_ = to;
      }
    }
  }

  // The arrows, Home and End are the caret's while it is on.
  const bool caret = steer_caret(ctx);
  const float line = layout_style(ctx, zoom_percent_).body_pt * text_line_height_ratio;
  const float page = std::max(ImGui::GetCurrentWindow()->InnerRect.GetHeight() - line, line);
  const float scroll = ImGui::GetScrollY();
  float target = scroll;
  if (!caret)
    target += line * lines_per_arrow * static_cast<float>(presses({ImGuiKey_DownArrow}) - presses({ImGuiKey_UpArrow}));
  target += page * static_cast<float>(presses({ImGuiKey_PageDown, ImGuiKey_Space}) -
                                      presses({ImGuiKey_PageUp, shift | ImGuiKey_Space}));
  if (!caret && pressed({ImGuiKey_Home, ctrl | ImGuiKey_Home})) target = 0.0f;
  if (!caret && pressed({ImGuiKey_End, ctrl | ImGuiKey_End})) target = ImGui::GetScrollMaxY();
  target = std::clamp(target, 0.0f, ImGui::GetScrollMaxY());
  if (target != scroll) scroll_to(ctx, at, target - at.base);
}

}  // namespace markdown
