// Text measured and drawn at an exact size in points. Dear ImGui rounds font
// sizes to whole pixels (11.5 becomes 12); these take the nearest baked size
// and rasterise it at a density that gives the exact size, so 11.5-point
// text is 11.5 points tall, laid out and drawn pixel for pixel.
#pragma once

#include <imgui.h>

#include <string_view>

#include "ui/fonts/shaping.h"

namespace ui {

ImVec2 text_size(ImFont* font, float size_pt, std::string_view text, float wrap_width_pt = 0.0f);

void draw_text(ImDrawList* draw_list, ImFont* font, float size_pt, ImVec2 pos, ImU32 color,
               std::string_view text, float wrap_width_pt = 0.0f, const ImVec4* clip_rect = nullptr);

// Shaped glyphs of a glyph-id font at their positions from `pos`, the top
// left of the run.
void draw_glyphs(ImDrawList* draw_list, ImFont* font, float size_pt, ImVec2 pos, ImU32 color,
                 const ShapedText& shaped);

}  // namespace ui
