/*
 * Measures and draws text at fractional sizes by setting the font's rasteriser density around each
 * Dear ImGui call. Measuring and drawing use the same density, so measured widths match what is
 * drawn.
 */
#include "ui/exact_text.h"

#include <cmath>

namespace ui {
namespace {

// Sets the font's density for the duration of one call, then restores the
// one Dear ImGui keeps for its own widgets.
class ExactSize {
 public:
  ExactSize(ImFont* font, float size_pt) : font_(font), saved_(font->CurrentRasterizerDensity) {
    // At 11.5 points and a framebuffer scale of 2, baked is 12 and the density 2 × 11.5 / 12 ≈
    // 1.917, so the text comes out at 23 pixels, as 11.5 points need.
    const float baked = std::round(size_pt);
    const float framebuffer_scale = ImGui::GetIO().DisplayFramebufferScale.x;
    // A size under half a point rounds to 0; the density is then left alone rather than divided by
    // it.
    if (baked > 0.0f) font_->CurrentRasterizerDensity = framebuffer_scale * size_pt / baked;
  }
  ~ExactSize() { font_->CurrentRasterizerDensity = saved_; }
  ExactSize(const ExactSize&) = delete;
  ExactSize& operator=(const ExactSize&) = delete;

 private:
  ImFont* font_;
  float saved_;
};

}  // namespace

ImVec2 text_size(ImFont* font, float size_pt, std::string_view text, float wrap_width_pt) {
  ExactSize exact(font, size_pt);
  return font->CalcTextSizeA(size_pt, FLT_MAX, wrap_width_pt, text.data(), text.data() + text.size());
}

void draw_text(ImDrawList* draw_list, ImFont* font, float size_pt, ImVec2 pos, ImU32 color,
               std::string_view text, float wrap_width_pt, const ImVec4* clip_rect) {
  ExactSize exact(font, size_pt);
  draw_list->AddText(font, size_pt, pos, color, text.data(), text.data() + text.size(), wrap_width_pt,
                     clip_rect);
}

void draw_glyphs(ImDrawList* draw_list, ImFont* font, float size_pt, ImVec2 pos, ImU32 color,
                 const ShapedText& shaped) {
  if ((color & IM_COL32_A_MASK) == 0) return;
  ExactSize exact(font, size_pt);
  for (const ShapedGlyph& g : shaped.glyphs)
    font->RenderChar(draw_list, size_pt, ImVec2(pos.x + g.x, pos.y + g.y), color, g.code);
}

}  // namespace ui
