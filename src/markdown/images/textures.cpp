#include "markdown/images/textures.h"

#include <imgui_internal.h>

#include <atomic>
#include <cstring>

namespace markdown {
namespace {

// Debug tools (and the test harness, which uses it as the texture id) tell
// textures apart by UniqueID; the font atlas numbers its own from 1.
constexpr int first_texture_unique_id = 1 << 20;
std::atomic<int> next_texture_unique_id{first_texture_unique_id};

void free_texture(ImTextureData* texture) {
  ImGui::UnregisterUserTexture(texture);
  IM_DELETE(texture);
}

// Textures handed back. The frame in progress may still draw them and the
// renderer may hold them, so they go the way the font atlas retires its
// own: destruction is requested at the next frame, and the memory is freed
// once the renderer reports them destroyed, or when the context shuts down
// (after the renderer's shutdown has destroyed them).
struct Retired {
  std::vector<ImTextureData*> textures;
  ImGuiID frame_hook = 0;
  ImGuiID shutdown_hook = 0;
};

void on_new_frame(ImGuiContext* imgui, ImGuiContextHook* hook) {
  auto* retired = static_cast<Retired*>(hook->UserData);
  std::erase_if(retired->textures, [](ImTextureData* texture) {
    if (texture->Status == ImTextureStatus_Destroyed) {
      free_texture(texture);
      return true;
    }
    texture->SetStatus(ImTextureStatus_WantDestroy);
    // The OpenGL backend destroys only textures unused for a frame or more,
    // and for user textures nobody else counts.
    ++texture->UnusedFrames;
    return false;
  });
  if (retired->textures.empty()) {
    ImGui::RemoveContextHook(imgui, retired->frame_hook);
    ImGui::RemoveContextHook(imgui, retired->shutdown_hook);
    IM_DELETE(retired);
  }
}

void on_shutdown(ImGuiContext*, ImGuiContextHook* hook) {
  auto* retired = static_cast<Retired*>(hook->UserData);
  for (ImTextureData* texture : retired->textures) free_texture(texture);
  IM_DELETE(retired);
}

}  // namespace

ImTextureData* make_texture(const io::RgbaImage& image) {
  const int width = static_cast<int>(image.width);
  const int height = static_cast<int>(image.height);
  auto* texture = IM_NEW(ImTextureData)();
  texture->Create(ImTextureFormat_RGBA32, width, height);
  std::memcpy(texture->GetPixels(), image.pixels.data(), image.pixels.size());
  texture->UsedRect = ImTextureRect{0, 0, static_cast<unsigned short>(width), static_cast<unsigned short>(height)};
  texture->UseColors = true;
  texture->UniqueID = next_texture_unique_id++;
  // Listed in the context's textures from the next end of frame on, so the
  // renderer creates it before drawing anything that uses it.
  ImGui::RegisterUserTexture(texture);
  return texture;
}

void retire_textures(ImGuiContext* imgui, std::vector<ImTextureData*> textures) {
  if (textures.empty()) return;
  // Through Dear ImGui's allocator, like the textures: it is theirs now.
  auto* retired = IM_NEW(Retired)();
  retired->textures = std::move(textures);
  ImGuiContextHook hook;
  hook.UserData = retired;
  hook.Type = ImGuiContextHookType_NewFramePre;
  hook.Callback = on_new_frame;
  retired->frame_hook = ImGui::AddContextHook(imgui, &hook);
  hook.Type = ImGuiContextHookType_Shutdown;
  hook.Callback = on_shutdown;
  retired->shutdown_hook = ImGui::AddContextHook(imgui, &hook);
}

}  // namespace markdown
