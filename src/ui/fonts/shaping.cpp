#include "ui/fonts/shaping.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "ui/fonts/face_metrics.h"
#include "ui/fonts/glyph_font.h"

namespace ui {
namespace {

// A bitmap-only face (colour emoji) has no em for FreeType: the span the
// colour bitmap loader sizes it by is that of its largest strike, in the
// units of the em HarfBuzz reads from the head table.
float bitmap_span_units(const std::string& path, unsigned units_per_em) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return 0.0f;
  FT_Face face = nullptr;
  float span = 0.0f;
  if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
    int strike = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i)
      if (face->available_sizes[i].y_ppem > face->available_sizes[strike].y_ppem) strike = i;
    if (face->num_fixed_sizes > 0 && FT_Select_Size(face, strike) == 0 && face->size->metrics.y_ppem > 0) {
      const FT_Size_Metrics& m = face->size->metrics;
      span = static_cast<float>(m.ascender - m.descender) / 64.0f * static_cast<float>(units_per_em) /
             static_cast<float>(m.y_ppem);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return span;
}

}  // namespace

std::unique_ptr<ShapingFace> ShapingFace::open(const std::string& path, ImFont* glyph_font,
                                               const std::optional<FaceMetrics>& body) {
  hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
  hb_face_t* face = hb_face_create(blob, 0);
  hb_blob_destroy(blob);
  const std::optional<FaceMetrics> metrics = read_face_metrics(path);
  float span = 0.0f;
  // Kept to the body's em, one point of size spans what it spans there;
  // else, as Dear ImGui's loader sizes a face, its own span.
  if (metrics) span = body ? metrics->units_per_em * body->span_per_em() : metrics->span();
  else span = bitmap_span_units(path, hb_face_get_upem(face));
  if (hb_face_get_glyph_count(face) == 0 || span <= 0.0f) {
    hb_face_destroy(face);
    return nullptr;
  }
  std::unique_ptr<ShapingFace> shaping(new ShapingFace);
  shaping->path_ = path;
  shaping->font_ = hb_font_create(face);
  hb_face_destroy(face);
  shaping->buffer_ = hb_buffer_create();
  shaping->glyph_font_ = glyph_font;
  shaping->span_units_ = span;
  if (metrics) {
    shaping->ascender_units_ = metrics->ascender;
    shaping->descender_units_ = -metrics->descender;
  }
  return shaping;
}

ShapingFace::~ShapingFace() {
  hb_buffer_destroy(buffer_);
  hb_font_destroy(font_);
}

// The font keeps its default scale, the em in font units, so positions come
// out exact and are scaled to points afterwards.
void ShapingFace::run(std::string_view utf8, bool rtl, text::Script script) const {
  hb_buffer_clear_contents(buffer_);
  hb_buffer_add_utf8(buffer_, utf8.data(), static_cast<int>(utf8.size()), 0, static_cast<int>(utf8.size()));
  hb_buffer_set_direction(buffer_, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer_, hb_script_from_string(text::script_info(script).tag, -1));
  hb_buffer_set_language(buffer_, hb_language_from_string(text::script_info(script).lang, -1));
  hb_shape(font_, buffer_, nullptr, 0);
}

// HarfBuzz's own cmap cache makes the look-up cheap enough to ask per
// character at layout time.
bool ShapingFace::draws(char32_t c) const {
  const bool space_or_format = c == 0x00A0 || (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
                               (c >= 0x205F && c <= 0x206F);
  hb_codepoint_t glyph = 0;
  return space_or_format || hb_font_get_nominal_glyph(font_, c, &glyph);
}

ShapedText ShapingFace::shape(std::string_view utf8, float size_pt, bool rtl, text::Script script) const {
  run(utf8, rtl, script);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer_, &count);
  const float scale = points_per_unit(size_pt);
  ShapedText out;
  out.glyphs.reserve(count);
  hb_position_t pen = 0;
  for (unsigned i = 0; i < count; ++i) {
    ShapedGlyph g;
    g.code = static_cast<ImWchar>(glyph_id_base + info[i].codepoint);
    g.x = static_cast<float>(pen + pos[i].x_offset) * scale;
    g.y = static_cast<float>(-pos[i].y_offset) * scale;
    g.cluster = info[i].cluster;
    out.glyphs.push_back(g);
    pen += pos[i].x_advance;
  }
  out.width = static_cast<float>(pen) * scale;
  return out;
}

float ShapingFace::width(std::string_view utf8, float size_pt, bool rtl, text::Script script) const {
  return widths(utf8, 0, size_pt, rtl, script).whole;
}

ShapingFace::Widths ShapingFace::widths(std::string_view utf8, std::size_t prefix_bytes, float size_pt, bool rtl,
                                        text::Script script) const {
  run(utf8, rtl, script);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer_, &count);
  hb_position_t prefix = 0, whole = 0;
  for (unsigned i = 0; i < count; ++i) {
    whole += pos[i].x_advance;
    if (info[i].cluster < prefix_bytes) prefix += pos[i].x_advance;
  }
  const float scale = points_per_unit(size_pt);
  return {static_cast<float>(prefix) * scale, static_cast<float>(whole) * scale};
}

}  // namespace ui
