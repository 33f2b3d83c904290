// Panels that share out the window (a bottom bar, then a central panel that
// takes the rest), frames with margins and fills, and a vertical scroll area.
#pragma once

#include <imgui.h>

#include <functional>
#include <string_view>

#include "ui/area.h"
#include "ui/context.h"

namespace ui {

struct FrameLook {
  Margin inner_margin;
  Color32 fill = transparent;
};

struct BottomPanel {
  std::string_view id;     // fixed: the panel's height is remembered under it
  FrameLook frame;
  float min_inner_height_pt = 20.0f;
  bool separator = true;   // a line along the edge that faces the rest
};

// A full-width panel along the bottom edge whose height follows its
// contents (as measured in the previous frame). `contents` gets the area
// inside the frame's margins.
void bottom_panel(Context& ctx, const BottomPanel& panel, const std::function<void(const Area&)>& contents);

// The part of the window the edge panels left, with the toolkit's default
// panel frame (margin 8, panel fill) unless told otherwise.
void central_panel(Context& ctx, const std::function<void(const Area&)>& contents);
void central_panel(Context& ctx, const FrameLook& frame, const std::function<void(const Area&)>& contents);

// Scrolls its contents vertically only (wheel, scroll bar, dragging the
// content); wider contents are cut off at the right edge. The offset is
// kept under `id` and clamped when the content gets shorter.
void vertical_scroll_area(Context& ctx, std::string_view id, const std::function<void(const Area&)>& contents);

// A box that floats over what was laid out before it: `size_pt` large, its
// top-right corner at `top_right`, with the frame's fill, the
// non-interactive outline and rounding. `contents` gets the area inside the
// margins.
void floating_box(Context& ctx, std::string_view id, ImVec2 top_right, ImVec2 size_pt, const FrameLook& look,
                  const std::function<void(const Area&)>& contents);

// Makes the current layout at least `width_pt` wide from the cursor, so a
// narrow content still spans the space it was given.
void set_min_width(float width_pt);

// A frame in the current layout, as wide as the space available: inner
// margins around the contents and the fill behind them.
void frame(Context& ctx, const FrameLook& look, const std::function<void(const Area&)>& contents);

}  // namespace ui
