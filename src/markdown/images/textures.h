// Decoded images as Dear ImGui textures that the renderer creates, and their
// release, which must wait until the renderer has let go of them.
#pragma once

#include <vector>

#include "io/png.h"

struct ImGuiContext;
struct ImTextureData;

namespace markdown {

// A texture of the pixels, registered with the current context: the
// renderer creates it at the end of the frame. Owned by the caller.
ImTextureData* make_texture(const io::RgbaImage& image);

// Hands the textures back to the context: they are destroyed by the
// renderer and then freed, or freed when the context shuts down. Frames
// already built may still draw them; no later one may.
void retire_textures(ImGuiContext* imgui, std::vector<ImTextureData*> textures);

}  // namespace markdown
