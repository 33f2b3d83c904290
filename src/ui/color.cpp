/*
 * Scales opaque colours down to premultiplied ones and turns premultiplied colours back into the
 * straight alpha Dear ImGui takes.
 */
#include "ui/color.h"

#include <cmath>

namespace ui {
namespace {

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::lround(v < 0 ? 0 : v > 255 ? 255 : v)); }

// Callers must keep alpha above 0, since it divides; 64 at alpha 128 gives 127.5, rounded to 128.
std::uint8_t unmultiply(std::uint8_t channel, std::uint8_t alpha) {
  return to_byte(static_cast<float>(channel) * 255.0f / static_cast<float>(alpha));
}

}  // namespace

Color32 Color32::at_opacity(Color32 c, float opacity) {
  return {to_byte(c.r * opacity), to_byte(c.g * opacity), to_byte(c.b * opacity), to_byte(c.a * opacity)};
}

ImU32 Color32::to_imgui() const {
  if (a == 0) return IM_COL32(0, 0, 0, 0);
  if (a == 255) return IM_COL32(r, g, b, 255);
  return IM_COL32(unmultiply(r, a), unmultiply(g, a), unmultiply(b, a), a);
}

ImVec4 Color32::to_imgui_vec4() const { return ImGui::ColorConvertU32ToFloat4(to_imgui()); }

}  // namespace ui
