/*
 * Fills the two built-in palettes and derives text colours from whichever palette is in use. Both
 * builders start from a default Visuals, so override_text_color stays empty until a caller sets
 * it. Normal text honours that override, weak text is computed from normal text and so follows it,
 * and strong text does not look at it.
 */
#include "ui/visuals.h"

namespace ui {

Visuals Visuals::dark() {
  Visuals v;
  v.dark_mode = true;
  // The braces are positional, in WidgetVisuals' field order: both fills, outline, rounding, text
  // stroke, expansion. Swapping the two fills in the struct would still compile.
  v.widgets.noninteractive = {Color32::gray(27), Color32::gray(27), {1.0f, Color32::gray(60)}, 2.0f,
                              {1.0f, Color32::gray(140)}, 0.0f};
  v.widgets.inactive = {Color32::gray(60), Color32::gray(60), {0.0f, transparent}, 2.0f,
                        {1.0f, Color32::gray(180)}, 0.0f};
  v.widgets.hovered = {Color32::gray(70), Color32::gray(70), {1.0f, Color32::gray(150)}, 3.0f,
                       {1.5f, Color32::gray(240)}, 1.0f};
  v.widgets.active = {Color32::gray(55), Color32::gray(55), {1.0f, Color32::gray(255)}, 2.0f,
                      {2.0f, Color32::gray(255)}, 1.0f};
  v.selection = {Color32::rgb(0, 92, 128), {1.0f, Color32::rgb(192, 222, 255)}};
  v.hyperlink_color = Color32::rgb(90, 170, 255);
  v.faint_bg_color = Color32::gray(32);
  v.extreme_bg_color = Color32::gray(10);
  v.code_bg_color = Color32::gray(64);
  v.warn_fg_color = Color32::rgb(255, 143, 0);
  v.error_fg_color = Color32::rgb(255, 0, 0);
  v.window_fill = Color32::gray(27);
  v.window_stroke = {1.0f, Color32::gray(60)};
  v.panel_fill = Color32::gray(27);
  v.scroll_bar_track_opacity = 0.6f;
  v.match_fill = Color32::rgb(74, 64, 24);
  v.current_match_fill = Color32::rgb(127, 66, 0);
  v.focus_stroke = {2.0f, Color32::rgb(120, 180, 255)};
  return v;
}

// Sets the same fields as dark(); a field added to one needs a value in the other, or it keeps its
// default.
Visuals Visuals::light() {
  Visuals v;
  v.dark_mode = false;
  v.widgets.noninteractive = {Color32::gray(248), Color32::gray(248), {1.0f, Color32::gray(190)}, 2.0f,
                              {1.0f, Color32::gray(80)}, 0.0f};
  v.widgets.inactive = {Color32::gray(230), Color32::gray(230), {0.0f, transparent}, 2.0f,
                        {1.0f, Color32::gray(60)}, 0.0f};
  v.widgets.hovered = {Color32::gray(220), Color32::gray(220), {1.0f, Color32::gray(105)}, 3.0f,
                       {1.5f, Color32::gray(0)}, 1.0f};
  v.widgets.active = {Color32::gray(165), Color32::gray(165), {1.0f, Color32::gray(0)}, 2.0f,
                      {2.0f, Color32::gray(0)}, 1.0f};
  v.selection = {Color32::rgb(144, 209, 255), {1.0f, Color32::rgb(0, 83, 125)}};
  v.hyperlink_color = Color32::rgb(0, 155, 255);
  v.faint_bg_color = Color32::gray(242);
  v.extreme_bg_color = Color32::gray(255);
  v.code_bg_color = Color32::gray(230);
  v.warn_fg_color = Color32::rgb(255, 100, 0);
  v.error_fg_color = Color32::rgb(255, 0, 0);
  v.window_fill = Color32::gray(248);
  v.window_stroke = {1.0f, Color32::gray(190)};
  v.panel_fill = Color32::gray(248);
  v.scroll_bar_track_opacity = 0.6f;
  v.match_fill = Color32::rgb(255, 230, 128);
  v.current_match_fill = Color32::rgb(255, 165, 61);
  v.focus_stroke = {2.0f, Color32::rgb(0, 84, 190)};
  return v;
}

Color32 Visuals::text_color() const {
  return override_text_color.value_or(widgets.noninteractive.fg_stroke.color);
}

// Mixes by integer halves: dark() gives 140 / 2 + 27 / 2 = 70 + 13 = 83, light() 80 / 2 + 248 / 2
// = 164.
Color32 Visuals::weak_text_color() const {
  const Color32 t = text_color();
  const Color32 w = widgets.noninteractive.weak_bg_fill;
  auto half = [](std::uint8_t c) { return static_cast<std::uint8_t>(c / 2); };
  // Each half is at most 127, so the sums reach 254 at most and the casts lose nothing. Alpha is
  // kept here, whereas the branches below reduce it.
  if (t.a >= 170) {
    return {static_cast<std::uint8_t>(t.r / 2 + w.r / 2), static_cast<std::uint8_t>(t.g / 2 + w.g / 2),
            static_cast<std::uint8_t>(t.b / 2 + w.b / 2), t.a};
  }
  // Handled apart because the division below would be by zero.
  if (t.a == 0) return {half(t.r), half(t.g), half(t.b), 0};
  // A translucent text colour keeps the background's share proportional to
  // its opacity, so faint text does not turn into a solid smear.
  const int d = 510 / t.a;
  // Alpha 100 gives d = 5: half the text colour plus a fifth of the background, at alpha 50. Here
  // d is at least 3, so no sum overflows a byte.
  return {static_cast<std::uint8_t>(t.r / 2 + w.r / d), static_cast<std::uint8_t>(t.g / 2 + w.g / d),
          static_cast<std::uint8_t>(t.b / 2 + w.b / d), half(t.a)};
}

// Ignores override_text_color, unlike the other two text colours.
Color32 Visuals::strong_text_color() const { return widgets.active.fg_stroke.color; }

}  // namespace ui
