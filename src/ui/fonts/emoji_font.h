// Colour emoji for Dear ImGui from bitmap-only colour fonts (CBDT/CBLC, such
// as Noto Color Emoji), which its FreeType loader renders blank: the font's
// fixed bitmap strike is area-averaged down to whatever size is asked for.
#pragma once

#include <imgui.h>

#include <string>
#include <vector>

struct ImFontLoader;

namespace ui {

// Loader for one font source, alone or with MergeMode behind other fonts;
// add sources with add_color_bitmap_font, not directly. Codepoints the font's cmap lacks are
// left to the next source. Glyphs are coloured (not tinted by text colour)
// and sized as FreeType sizes an outline font: the strike's ascender to
// descender span becomes the requested size.
const ImFontLoader* color_bitmap_font_loader();

// Adds the colour bitmap font at `path` to the atlas with `config` (merge
// mode, destination font...). The source holds only the path: FreeType maps
// the file itself, so a 10 MB emoji font merged behind several fonts is
// neither read nor copied once per font, which costs a visible part of a
// second at start-up.
ImFont* add_color_bitmap_font(ImFontAtlas& atlas, const std::string& path, ImFontConfig config);

// In config.FontLoaderFlags: the source draws by glyph id (glyph_id_base +
// id), for emoji sequences a shaper has turned into one glyph.
inline constexpr unsigned by_glyph_id_flag = 1u;

// A source that holds only its file's path, for loaders that open the file
// themselves.
ImFont* add_font_by_path(ImFontAtlas& atlas, const std::string& path, ImFontConfig config);

// Straight-alpha RGBA pixels (IM_COL32 layout), rows packed top to bottom.
struct ColorBitmap {
  int x = 0;  // left column, pixels right of the pen
  int y = 0;  // top row, pixels below the baseline (negative above it)
  int width = 0;
  int height = 0;
  std::vector<ImU32> pixels;
};

// Scales a premultiplied BGRA bitmap whose top-left pixel sits at (x, y) on
// its own pixel grid by scale, onto the whole-pixel grid: every pixel is the
// average over its exact footprint, outside counting as transparent. Averaged
// premultiplied, so colour does not bleed darker into the antialiased edge.
ColorBitmap resample_premultiplied_bgra(const unsigned char* bgra, int width, int height, int pitch,
                                        int x, int y, float scale);

}  // namespace ui
