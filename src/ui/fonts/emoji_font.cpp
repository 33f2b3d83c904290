#include "ui/fonts/emoji_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "ui/fonts/glyph_font.h"

namespace ui {
namespace {

// For each destination pixel along one axis: the run of source pixels under
// its footprint, with the share of the footprint each one covers.
struct AxisMap {
  int origin = 0;
  int size = 0;
  std::vector<int> first;  // per destination pixel
  std::vector<int> count;
  std::vector<int> weights_at;
  std::vector<float> weights;
};

AxisMap map_axis(int src_origin, int src_size, double scale) {
  AxisMap map;
  const double lo = src_origin * scale;
  const double hi = (src_origin + src_size) * scale;
  // Slivers thinner than this come from float rounding of the scale (3 ×
  // 2/3 is a hair over 2): a pixel for them would hold nothing visible.
  constexpr double sliver = 1e-4;
  map.origin = static_cast<int>(std::floor(lo + sliver));
  map.size = std::max(1, static_cast<int>(std::ceil(hi - sliver)) - map.origin);
  for (int d = 0; d < map.size; ++d) {
    // The destination pixel [origin + d, origin + d + 1) in source pixels.
    const double u0 = (map.origin + d) / scale - src_origin;
    const double u1 = (map.origin + d + 1) / scale - src_origin;
    const int i0 = std::max(0, static_cast<int>(std::floor(u0)));
    const int i1 = std::min(src_size, static_cast<int>(std::ceil(u1)));
    map.first.push_back(i0);
    map.count.push_back(std::max(0, i1 - i0));
    map.weights_at.push_back(static_cast<int>(map.weights.size()));
    for (int i = i0; i < i1; ++i) {
      const double covered = std::min(u1, i + 1.0) - std::max(u0, static_cast<double>(i));
      map.weights.push_back(static_cast<float>(covered * scale));
    }
  }
  return map;
}

ImU32 straight_rgba(const float premultiplied[4]) {
  const float alpha = premultiplied[3];
  if (alpha < 0.5f) return IM_COL32(0, 0, 0, 0);
  auto channel = [](float v) { return static_cast<ImU32>(std::clamp(std::lround(v), 0L, 255L)); };
  const float unpremultiply = 255.0f / alpha;
  return IM_COL32(channel(premultiplied[0] * unpremultiply),
                  channel(premultiplied[1] * unpremultiply),
                  channel(premultiplied[2] * unpremultiply), channel(alpha));
}

// Stored in ImFontConfig::FontLoaderData. Each source owns its FreeType
// library: Dear ImGui 1.92 refuses LoaderInit/LoaderShutdown on a loader set
// per source, so there is no atlas-wide place to keep one.
struct SourceData {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  float strike_height = 0.0f;  // ascender to descender, strike pixels
  float ascender = 0.0f;
  float descender = 0.0f;
  bool by_glyph_id = false;  // code points are glyph_id_base + glyph id

  FT_UInt index_of(ImWchar codepoint) const {
    if (!by_glyph_id) return FT_Get_Char_Index(face, codepoint);
    return codepoint >= glyph_id_base && codepoint - glyph_id_base < face->num_glyphs ? codepoint - glyph_id_base : 0;
  }

  ~SourceData() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

// One per (baked size, source), packed by Dear ImGui one after another in
// a single buffer: a size that is a multiple of 8 keeps the next source's
// data (FreeType's holds a pointer) aligned.
struct alignas(8) BakedData {
  float scale = 1.0f;    // device pixels per strike pixel
  float density = 1.0f;  // device pixels per point
};
static_assert(sizeof(BakedData) % 8 == 0);

SourceData* source_data(ImFontConfig* src) { return static_cast<SourceData*>(src->FontLoaderData); }

bool font_src_init(ImFontAtlas*, ImFontConfig* src) {
  IM_ASSERT(src->FontLoaderData == nullptr);
  auto data = std::make_unique<SourceData>();
  if (FT_Init_FreeType(&data->library) != 0) return false;
  // FontData holds the file's path (add_color_bitmap_font).
  const std::string path(static_cast<const char*>(src->FontData), static_cast<std::size_t>(src->FontDataSize));
  if (FT_New_Face(data->library, path.c_str(), static_cast<FT_Long>(src->FontNo), &data->face) != 0) return false;
  FT_Face face = data->face;
  if (!FT_HAS_FIXED_SIZES(face) || face->num_fixed_sizes < 1) return false;
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) return false;
  // The largest strike: every size is then reached by shrinking, where the
  // box filter loses least.
  int strike = 0;
  for (int i = 1; i < face->num_fixed_sizes; ++i)
    if (face->available_sizes[i].y_ppem > face->available_sizes[strike].y_ppem) strike = i;
  if (FT_Select_Size(face, strike) != 0) return false;

  const FT_Size_Metrics& metrics = face->size->metrics;
  data->ascender = static_cast<float>(metrics.ascender) / 64.0f;
  data->descender = static_cast<float>(metrics.descender) / 64.0f;
  data->strike_height = data->ascender - data->descender;
  if (data->strike_height <= 0.0f) data->strike_height = static_cast<float>(metrics.y_ppem);
  if (data->strike_height <= 0.0f) return false;
  data->by_glyph_id = (src->FontLoaderFlags & by_glyph_id_flag) != 0;
  src->FontLoaderData = data.release();
  return true;
}

void font_src_destroy(ImFontAtlas*, ImFontConfig* src) {
  delete source_data(src);
  src->FontLoaderData = nullptr;
}

bool font_src_contains_glyph(ImFontAtlas*, ImFontConfig* src, ImWchar codepoint) {
  return source_data(src)->index_of(codepoint) != 0;
}

bool font_baked_init(ImFontAtlas*, ImFontConfig* src, ImFontBaked* baked, void* loader_data) {
  const SourceData* data = source_data(src);
  // Sized as imgui_freetype sizes a merged source, so the emoji scale with
  // the surrounding font and honour a SizePixels set relative to it.
  float size = baked->Size;
  const float main_size = baked->ContainerFont->Sources[0]->SizePixels;
  if (src->MergeMode && src->SizePixels != 0.0f && main_size != 0.0f)
    size *= src->SizePixels / main_size;
  auto* baked_data = new (loader_data) BakedData;
  baked_data->density = src->RasterizerDensity * baked->RasterizerDensity;
  baked_data->scale = size * baked_data->density / data->strike_height;
  if (!src->MergeMode) {
    baked->Ascent = std::ceil(data->ascender * baked_data->scale) / baked_data->density;
    baked->Descent = std::ceil(data->descender * baked_data->scale) / baked_data->density;
  }
  return true;
}

void font_baked_destroy(ImFontAtlas*, ImFontConfig*, ImFontBaked*, void* loader_data) {
  std::destroy_at(static_cast<BakedData*>(loader_data));
}

// Grey and mono strikes are white coverage, premultiplied like colour ones.
std::vector<unsigned char> coverage_as_bgra(const FT_Bitmap& bitmap) {
  const int w = static_cast<int>(bitmap.width);
  const int h = static_cast<int>(bitmap.rows);
  std::vector<unsigned char> bgra(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
    for (int x = 0; x < w; ++x) {
      const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
      const bool set = ((row[x >> 3] >> (7 - (x & 7))) & 1) != 0;
      const unsigned char a = mono ? (set ? 255 : 0) : row[x];
      std::fill_n(&bgra[(static_cast<size_t>(y) * w + x) * 4], 4, a);
    }
  }
  return bgra;
}

bool font_baked_load_glyph(ImFontAtlas* atlas, ImFontConfig* src, ImFontBaked* baked,
                           void* loader_data, ImWchar codepoint, ImFontGlyph* out_glyph,
                           float* out_advance_x) {
  FT_Face face = source_data(src)->face;
  const BakedData& baked_data = *static_cast<const BakedData*>(loader_data);
  const FT_UInt index = source_data(src)->index_of(codepoint);
  if (index == 0) return false;
  // Large sizes are first only measured; decoding the PNG can wait.
  const auto flags =
      static_cast<FT_Int32>(FT_LOAD_COLOR | (out_advance_x ? FT_LOAD_BITMAP_METRICS_ONLY : 0));
  if (FT_Load_Glyph(face, index, flags) != 0) return false;
  const FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_BITMAP) return false;

  // Whole device pixels, as the hinted text around it advances: a fraction
  // here would leave every later glyph of the line between pixels.
  const float advance_px = static_cast<float>(slot->advance.x) / 64.0f * baked_data.scale;
  const float advance_x = std::round(advance_px) / baked_data.density;
  if (out_advance_x) {
    IM_ASSERT(out_glyph == nullptr);
    *out_advance_x = advance_x;
    return true;
  }

  // Codepoint is left to the core: it writes the one asked for, before any
  // remapping.
  out_glyph->AdvanceX = advance_x;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.width == 0 || bitmap.rows == 0) return true;
  const bool colored = bitmap.pixel_mode == FT_PIXEL_MODE_BGRA;
  if (!colored && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY &&
      bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
    return false;

  std::vector<unsigned char> coverage;
  const unsigned char* bgra = bitmap.buffer;
  int pitch = bitmap.pitch;
  if (!colored) {
    coverage = coverage_as_bgra(bitmap);
    bgra = coverage.data();
    pitch = static_cast<int>(bitmap.width) * 4;
  }
  const ColorBitmap scaled = resample_premultiplied_bgra(
      bgra, static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows), pitch, slot->bitmap_left,
      -slot->bitmap_top, baked_data.scale);

  const ImFontAtlasRectId pack_id = ImFontAtlasPackAddRect(atlas, scaled.width, scaled.height);
  if (pack_id == ImFontAtlasRectId_Invalid) {
    IM_ASSERT(pack_id != ImFontAtlasRectId_Invalid && "Out of texture memory.");
    return false;
  }
  ImTextureRect* rect = ImFontAtlasPackGetRect(atlas, pack_id);

  // Placed the way imgui_freetype places glyphs: from the baked font's
  // ascent, with the source's GlyphOffset scaled to this size.
  const float main_size = baked->ContainerFont->Sources[0]->SizePixels;
  const float offsets_scale = main_size != 0.0f ? baked->Size / main_size : 1.0f;
  float font_off_x = src->GlyphOffset.x * offsets_scale;
  float font_off_y = src->GlyphOffset.y * offsets_scale + baked->Ascent;
  if (src->PixelSnapH) font_off_x = IM_ROUND(font_off_x);
  if (src->PixelSnapV) font_off_y = IM_ROUND(font_off_y);
  const float to_points = 1.0f / baked_data.density;
  out_glyph->X0 = static_cast<float>(scaled.x) * to_points + font_off_x;
  out_glyph->Y0 = static_cast<float>(scaled.y) * to_points + font_off_y;
  out_glyph->X1 = static_cast<float>(scaled.x + scaled.width) * to_points + font_off_x;
  out_glyph->Y1 = static_cast<float>(scaled.y + scaled.height) * to_points + font_off_y;
  out_glyph->Visible = true;
  out_glyph->Colored = colored;
  out_glyph->PackId = pack_id;
  ImFontAtlasBakedSetFontGlyphBitmap(atlas, baked, src, out_glyph, rect,
                                     reinterpret_cast<const unsigned char*>(scaled.pixels.data()),
                                     ImTextureFormat_RGBA32, scaled.width * 4);
  return true;
}

}  // namespace

ColorBitmap resample_premultiplied_bgra(const unsigned char* bgra, int width, int height, int pitch,
                                        int x, int y, float scale) {
  const AxisMap columns = map_axis(x, width, scale);
  const AxisMap rows = map_axis(y, height, scale);
  ColorBitmap out;
  out.x = columns.origin;
  out.y = rows.origin;
  out.width = columns.size;
  out.height = rows.size;

  // Horizontal pass: every source row onto the destination columns, RGBA.
  std::vector<float> across(static_cast<size_t>(height) * out.width * 4, 0.0f);
  for (int sy = 0; sy < height; ++sy) {
    const unsigned char* row = bgra + static_cast<ptrdiff_t>(sy) * pitch;
    for (int dx = 0; dx < out.width; ++dx) {
      float* acc = &across[(static_cast<size_t>(sy) * out.width + dx) * 4];
      for (int k = 0; k < columns.count[dx]; ++k) {
        const float w = columns.weights[columns.weights_at[dx] + k];
        const unsigned char* p = row + (columns.first[dx] + k) * 4;
        acc[0] += w * p[2];
        acc[1] += w * p[1];
        acc[2] += w * p[0];
        acc[3] += w * p[3];
      }
    }
  }

  // Vertical pass, then back to straight alpha as the atlas stores it.
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  for (int dy = 0; dy < out.height; ++dy) {
    for (int dx = 0; dx < out.width; ++dx) {
      float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      for (int k = 0; k < rows.count[dy]; ++k) {
        const float w = rows.weights[rows.weights_at[dy] + k];
        const float* p = &across[(static_cast<size_t>(rows.first[dy] + k) * out.width + dx) * 4];
        for (int c = 0; c < 4; ++c) acc[c] += w * p[c];
      }
      out.pixels[static_cast<size_t>(dy) * out.width + dx] = straight_rgba(acc);
    }
  }
  return out;
}

const ImFontLoader* color_bitmap_font_loader() {
  static const ImFontLoader loader = [] {
    ImFontLoader l;
    l.Name = "colour bitmap";
    // LoaderInit and LoaderShutdown stay null: Dear ImGui asserts that a
    // loader given per source has neither.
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

ImFont* add_color_bitmap_font(ImFontAtlas& atlas, const std::string& path, ImFontConfig config) {
  config.FontLoader = color_bitmap_font_loader();
  return add_font_by_path(atlas, path, config);
}

ImFont* add_font_by_path(ImFontAtlas& atlas, const std::string& path, ImFontConfig config) {
  config.FontDataSize = static_cast<int>(path.size());
  config.FontData = IM_ALLOC(path.size());
  std::memcpy(config.FontData, path.data(), path.size());
  config.FontDataOwnedByAtlas = true;
  return atlas.AddFont(&config);
}

}  // namespace ui
