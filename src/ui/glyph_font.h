// Outline glyphs by glyph id for Dear ImGui, which draws by code point: a
// font source whose "code points" are glyph_id_base + glyph id, so text a
// shaper has turned into glyphs shares the atlas and the draw calls of all
// other text.
#pragma once

#include <imgui.h>

#include <string>

namespace ui {

// Above the Basic Multilingual Plane, so none of the characters Dear ImGui
// looks up on its own (the fallback, the ellipsis) ever reaches the face.
inline constexpr ImWchar glyph_id_base = 0x10000;

// A font of its own (not merged) drawing the face at `path` by glyph id,
// sized as Dear ImGui's FreeType loader sizes the same face.
ImFont* add_glyph_id_font(ImFontAtlas& atlas, const std::string& path);

}  // namespace ui
