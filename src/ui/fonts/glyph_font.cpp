/*
 * Implements a Dear ImGui font loader that reads code points from glyph_id_base up as glyph ids of
 * one face and rasterises them with FreeType. add_glyph_id_font packs two paths into the font
 * data; source init opens the faces, baked init sizes them, and glyph loading renders into the
 * atlas. The baked sizes of a source share its faces but hold their own FT_Size, which must be
 * active before use. Baked data has to be destroyed before its source, whose faces own those
 * sizes.
 */
#include "ui/fonts/glyph_font.h"

#include "ui/fonts/emoji_font.h"
#include "ui/fonts/face_metrics.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include <imgui_internal.h>

#include <memory>
#include <new>
#include <vector>

namespace ui {
namespace {

// Each source owns its FreeType library, as the colour emoji loader does:
// a loader set per source gets no atlas-wide init.
struct SourceData {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  FT_Face body = nullptr;  // the face whose em and baseline this one keeps to
  float em_scale = 1.0f;

  // Faces go before the library: FT_Done_FreeType frees faces still open, so these handles would
  // dangle if it ran first. The null checks let a half-finished init clean up the same way.
  ~SourceData() {
    if (face) FT_Done_Face(face);
    if (body) FT_Done_Face(body);
    if (library) FT_Done_FreeType(library);
  }
};

// One per baked size, packed one after another: 8-byte multiple.
struct alignas(8) BakedData {
  FT_Size size = nullptr;
  FT_Size body_size = nullptr;
  float density = 1.0f;
};
static_assert(sizeof(BakedData) % 8 == 0);

SourceData* source_data(ImFontConfig* src) { return static_cast<SourceData*>(src->FontLoaderData); }

bool font_src_init(ImFontAtlas*, ImFontConfig* src) {
  auto data = std::make_unique<SourceData>();
  if (FT_Init_FreeType(&data->library) != 0) return false;
  // The font data is the face's path, a NUL, and the body face's path.
  const std::string paths(static_cast<const char*>(src->FontData), static_cast<std::size_t>(src->FontDataSize));
  const std::string path = paths.substr(0, paths.find('\0'));
  const std::string body_path = path.size() < paths.size() ? paths.substr(path.size() + 1) : std::string();
  if (FT_New_Face(data->library, path.c_str(), 0, &data->face) != 0) return false;
  if (!FT_IS_SCALABLE(data->face)) return false;
  // A body face that fails to open is not an error: em_scale stays 1 and the face's own metrics
  // set the baseline.
  if (!body_path.empty() && FT_New_Face(data->library, body_path.c_str(), 0, &data->body) == 0) {
    const auto metrics = metrics_of(*data->face), body_metrics = metrics_of(*data->body);
    if (metrics && body_metrics) data->em_scale = em_match_scale(*metrics, *body_metrics);
  }
  src->FontLoaderData = data.release();
  return true;
}

void font_src_destroy(ImFontAtlas*, ImFontConfig* src) {
  delete source_data(src);
  src->FontLoaderData = nullptr;
}

bool font_src_contains_glyph(ImFontAtlas*, ImFontConfig* src, ImWchar codepoint) {
  // Testing the lower bound first keeps the unsigned subtraction from wrapping. With 500 glyphs,
  // 0x10000 to 0x101F3 are accepted.
  return codepoint >= glyph_id_base && codepoint - glyph_id_base < source_data(src)->face->num_glyphs;
}

// The ascender-to-descender span is the size, as Dear ImGui's loader has it.
bool request_size(FT_Face face, FT_Size* size, float height_px) {
  if (FT_New_Size(face, size) != 0) return false;
  // FT_Request_Size changes the face's active size, so the new one is activated first.
  FT_Activate_Size(*size);
  FT_Size_RequestRec request{};
  request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
  // FreeType takes 26.6 fixed point: 18 px becomes 1152.
  request.height = static_cast<FT_Long>(height_px * 64.0f);
  return FT_Request_Size(face, &request) == 0;
}

bool font_baked_init(ImFontAtlas*, ImFontConfig* src, ImFontBaked* baked, void* loader_data) {
  const SourceData& source = *source_data(src);
  // Dear ImGui supplies the memory, sized by FontBakedSrcLoaderDataSize, hence placement new here
  // and destroy_at without delete in font_baked_destroy.
  auto* data = new (loader_data) BakedData;
  data->density = src->RasterizerDensity * baked->RasterizerDensity;
  const float height_px = baked->Size * data->density;
  if (!request_size(source.face, &data->size, height_px * source.em_scale)) return false;
  // The baseline stands where the body face's loader puts it at this size,
  // so these glyphs line up with the text around them.
  FT_Size metrics_size = data->size;
  if (source.body && request_size(source.body, &data->body_size, height_px)) metrics_size = data->body_size;
  const FT_Size_Metrics& metrics = metrics_size->metrics;
  // Adding 63 before the shift rounds up to whole pixels: an ascender of 1000 gives 16 px, or 8
  // points at density 2, and a descender of -300 gives -4 px.
  baked->Ascent = static_cast<float>((metrics.ascender + 63) >> 6) / data->density;
  baked->Descent = static_cast<float>((metrics.descender + 63) >> 6) / data->density;
  return true;
}

void font_baked_destroy(ImFontAtlas*, ImFontConfig*, ImFontBaked*, void* loader_data) {
  auto* data = static_cast<BakedData*>(loader_data);
  if (data->size) FT_Done_Size(data->size);
  if (data->body_size) FT_Done_Size(data->body_size);
  std::destroy_at(data);
}

bool font_baked_load_glyph(ImFontAtlas* atlas, ImFontConfig* src, ImFontBaked* baked, void* loader_data,
                           ImWchar codepoint, ImFontGlyph* out_glyph, float* out_advance_x) {
  if (!font_src_contains_glyph(atlas, src, codepoint)) return false;
  FT_Face face = source_data(src)->face;
  const BakedData& data = *static_cast<const BakedData*>(loader_data);
  FT_Activate_Size(data.size);
  if (FT_Load_Glyph(face, codepoint - glyph_id_base, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  const float advance_x = static_cast<float>(slot->advance.x) / 64.0f / data.density;
  // A non-null out_advance_x asks for the advance alone: nothing is rendered or packed, and
  // out_glyph is not touched.
  if (out_advance_x) {
    *out_advance_x = advance_x;
    return true;
  }
  out_glyph->AdvanceX = advance_x;
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bitmap = slot->bitmap;
  const int w = static_cast<int>(bitmap.width);
  const int h = static_cast<int>(bitmap.rows);
  // A glyph without ink, such as a space, succeeds with just its advance and takes no room in the
  // atlas.
  if (w == 0 || h == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return true;
  const ImFontAtlasRectId pack_id = ImFontAtlasPackAddRect(atlas, w, h);
  if (pack_id == ImFontAtlasRectId_Invalid) return false;
  ImTextureRect* rect = ImFontAtlasPackGetRect(atlas, pack_id);
  // White pixels with the coverage as alpha take on the text colour when drawn. Source rows are
  // pitch bytes apart, which may exceed w, while the copy is tightly packed.
  std::vector<ImU32> pixels(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels[static_cast<std::size_t>(y) * w + x] = IM_COL32(255, 255, 255, bitmap.buffer[y * bitmap.pitch + x]);
  const float to_points = 1.0f / data.density;
  out_glyph->X0 = static_cast<float>(slot->bitmap_left) * to_points;
  // bitmap_top counts up from the baseline but y grows downwards, hence the sign. At density 2, a
  // bitmap_top of 20 with an Ascent of 12 puts the top edge at 2.
  out_glyph->Y0 = static_cast<float>(-slot->bitmap_top) * to_points + baked->Ascent;
  out_glyph->X1 = out_glyph->X0 + static_cast<float>(w) * to_points;
  out_glyph->Y1 = out_glyph->Y0 + static_cast<float>(h) * to_points;
  out_glyph->Visible = true;
  out_glyph->PackId = pack_id;
  ImFontAtlasBakedSetFontGlyphBitmap(atlas, baked, src, out_glyph, rect,
                                     reinterpret_cast<const unsigned char*>(pixels.data()), ImTextureFormat_RGBA32,
                                     w * 4);
  return true;
}

const ImFontLoader* glyph_id_loader() {
  static const ImFontLoader loader = [] {
    ImFontLoader l;
    l.Name = "glyph id";
    l.FontSrcInit = font_src_init;
    l.FontSrcDestroy = font_src_destroy;
    l.FontSrcContainsGlyph = font_src_contains_glyph;
    l.FontBakedInit = font_baked_init;
    l.FontBakedDestroy = font_baked_destroy;
    l.FontBakedLoadGlyph = font_baked_load_glyph;
    l.FontBakedSrcLoaderDataSize = sizeof(BakedData);
    return l;
  }();
  return &loader;
}

}  // namespace

ImFont* add_glyph_id_font(ImFontAtlas& atlas, const std::string& path, const std::string& body_path) {
  ImFontConfig config;
  config.FontLoader = glyph_id_loader();
  // Appending '\0' as a char keeps the NUL that font_src_init splits on; an empty string literal
  // would add nothing.
  return add_font_by_path(atlas, path + '\0' + body_path, config);
}

}  // namespace ui
