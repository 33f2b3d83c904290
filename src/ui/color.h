// Colours as the program states them: 8-bit sRGB with premultiplied alpha.
// Dear ImGui blends with straight alpha, so conversion happens at the edge.
#pragma once

#include <imgui.h>

#include <cstdint>

namespace ui {

struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;

  static constexpr Color32 rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }
  static constexpr Color32 gray(std::uint8_t l) { return {l, l, l, 255}; }
  // Premultiplied form of an opaque colour at `opacity`, each channel
  // (alpha included) rounded to the nearest integer.
  static Color32 at_opacity(Color32 opaque, float opacity);

  // Straight-alpha packed colour for Dear ImGui's draw lists.
  ImU32 to_imgui() const;
  ImVec4 to_imgui_vec4() const;

  bool operator==(const Color32&) const = default;
};

inline constexpr Color32 transparent{0, 0, 0, 0};

}  // namespace ui
