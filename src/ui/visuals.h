// Colours and strokes by role, the toolkit's standard dark and light sets,
// and the text colours derived from them.
#pragma once

#include <optional>

#include "ui/color.h"

namespace ui {

struct Stroke {
  float width = 0.0f;
  Color32 color;

  bool operator==(const Stroke&) const = default;
};

// How a widget looks in one state of interaction.
struct WidgetVisuals {
  Color32 bg_fill;       // widgets that always have a background (check box)
  Color32 weak_bg_fill;  // widgets whose background is optional (button)
  Stroke bg_stroke;      // outline; for non-interactive widgets also separators
  float rounding = 0.0f;
  Stroke fg_stroke;      // text and icons
  float expansion = 0.0f;

  bool operator==(const WidgetVisuals&) const = default;
};

struct Widgets {
  WidgetVisuals noninteractive;
  WidgetVisuals inactive;
  WidgetVisuals hovered;
  WidgetVisuals active;  // pressed or holding keyboard focus

  bool operator==(const Widgets&) const = default;
};

struct Selection {
  Color32 bg_fill;
  Stroke stroke;

  bool operator==(const Selection&) const = default;
};

struct Visuals {
  bool dark_mode = true;
  std::optional<Color32> override_text_color;
  Widgets widgets;
  Selection selection;
  Color32 hyperlink_color;
  Color32 faint_bg_color;    // subtle accent background: stripes, bars
  Color32 extreme_bg_color;  // darkest (dark) or lightest (light) background
  Color32 code_bg_color;
  Color32 warn_fg_color;
  Color32 error_fg_color;
  Color32 window_fill;
  Stroke window_stroke;
  Color32 panel_fill;
  float scroll_bar_track_opacity = 0.0f;
  // Behind found text: every match, and the one find is at. Text of the
  // palette stays readable on both.
  Color32 match_fill;
  Color32 current_match_fill;
  // The ring around what has the keyboard's focus: it must stand out on the
  // panel, on a code block's box and on selected text alike.
  Stroke focus_stroke;

  static Visuals dark();
  static Visuals light();

  Color32 text_color() const;
  // Halfway from the text colour to the non-interactive background.
  Color32 weak_text_color() const;
  Color32 strong_text_color() const;

  bool operator==(const Visuals&) const = default;
};

}  // namespace ui
