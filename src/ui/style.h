// A complete look: visuals, spacing, and the font of each named text style.
#pragma once

#include <map>
#include <string>

#include "ui/fonts/family.h"
#include "ui/visuals.h"

namespace ui {

// A pair of lengths in points: horizontal, vertical.
struct Vec2 {
  float x = 0.0f, y = 0.0f;

  bool operator==(const Vec2&) const = default;
};

// Left, right, top, bottom, in points.
struct Margin {
  float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;

  static constexpr Margin same(float v) { return {v, v, v, v}; }
  static constexpr Margin symmetric(float x, float y) { return {x, x, y, y}; }
  bool operator==(const Margin&) const = default;
};

struct Spacing {
  Vec2 item_spacing{8.0f, 3.0f};    // gap between neighbouring widgets
  Vec2 button_padding{4.0f, 1.0f};  // between a button's frame and content
  Vec2 interact_size{40.0f, 18.0f}; // minimum size of interactive widgets
  Margin window_margin = Margin::same(6.0f);
  Margin menu_margin = Margin::same(6.0f);  // menus, pop-ups, tooltips
  float indent = 18.0f;
  float scroll_bar_width_pt = 10.0f;

  bool operator==(const Spacing&) const = default;
};

struct FontId {
  float size = 12.0f;  // points
  FontFamily family = FontFamily::proportional;

  bool operator==(const FontId&) const = default;
};

// The standard text styles; programs may add their own names.
namespace text_style {
inline const std::string small = "Small";
inline const std::string body = "Body";
inline const std::string monospace = "Monospace";
inline const std::string button = "Button";
inline const std::string heading = "Heading";
}  // namespace text_style

struct Style {
  Visuals visuals = Visuals::dark();
  Spacing spacing;
  std::map<std::string, FontId> text_styles = default_text_styles();

  static std::map<std::string, FontId> default_text_styles();
  // The font of a text style, or `fallback` when the style has none.
  FontId font_of(const std::string& name, FontId fallback) const;

  bool operator==(const Style&) const = default;
};

}  // namespace ui
