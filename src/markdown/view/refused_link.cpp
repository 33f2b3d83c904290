// A link the policy would not hand to the desktop says so where the reader
// followed it, in a few words: which scheme, or that it would have run a
// program. Never the destination itself, which no tooltip shows.
#include <string>

#include "markdown/view/view.h"
#include "ui/widgets.h"

namespace markdown {
namespace {

// How far the pointer may drift from where it stood before the note goes.
constexpr float stay_radius_pt = 6.0f;

std::string refusal_text(const ui::LinkRefusal& refused) {
  switch (refused.reason) {
    case ui::LinkRefusal::Reason::scheme:
      return "Liga\u00E7\u00E3o \u00AB" + refused.scheme + ":\u00BB n\u00E3o aberta";
    case ui::LinkRefusal::Reason::runs:
      return "Liga\u00E7\u00E3o n\u00E3o aberta: abriria um programa";
    case ui::LinkRefusal::Reason::malformed:
      break;
  }
  return "Liga\u00E7\u00E3o n\u00E3o aberta";
}

bool any_press() {
  for (int button = 0; button < ImGuiMouseButton_COUNT; ++button)
    if (ImGui::IsMouseClicked(button)) return true;
  for (int key = ImGuiKey_NamedKey_BEGIN; key < ImGuiKey_NamedKey_END; ++key)
    if (ImGui::IsKeyPressed(static_cast<ImGuiKey>(key), false)) return true;
  return false;
}

}  // namespace

void View::tell_refusal(const ui::LinkRefusal& refused, ImVec2 at) {
  refusal_ = Refusal{refusal_text(refused), at, ImGui::GetIO().MousePos, ImGui::GetFrameCount()};
}

void View::draw_refusal(ui::Context& ctx) {
  if (!refusal_) return;
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const float dx = mouse.x - refusal_->pointer.x, dy = mouse.y - refusal_->pointer.y;
  const bool moved = dx * dx + dy * dy > stay_radius_pt * stay_radius_pt;
  if (ImGui::GetFrameCount() > refusal_->frame && (moved || any_press())) {
    refusal_.reset();
    return;
  }
  // Just below and right of the point, as a pointer's tooltip stands.
  const float offset = stay_radius_pt;
  ui::tooltip_at(ctx, ImVec2(drawn_.origin.x + refusal_->at.x + offset, drawn_.origin.y + refusal_->at.y + offset),
                 refusal_->text);
}

}  // namespace markdown
