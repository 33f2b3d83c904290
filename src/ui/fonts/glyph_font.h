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
// with the em and the baseline Dear ImGui's FreeType loader gives the face
// at `body_path` at the same size.
ImFont* add_glyph_id_font(ImFontAtlas& atlas, const std::string& path, const std::string& body_path);

}  // namespace ui
