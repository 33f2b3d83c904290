/*
 * Runs Dear ImGui frames with fixed size, scale and time step, doing the renderer's part for
 * textures. The input methods queue events that the next frame() consumes. Key presses, pointer
 * moves and buttons go both to ImGui and to the ui::Context, while key releases, text and wheel go
 * to ImGui alone.
 */
#include "support/headless.h"

Headless::Headless(ImVec2 display_size_pt) : display_size_(display_size_pt) {
  ImGuiIO& io = ImGui::GetIO();
  // Dear ImGui 1.92 builds its font atlas incrementally and asks the
  // renderer for textures; without a renderer the tests play its part.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
  // As the OpenGL renderer: draw lists may hold more than 64k vertices.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  io.BackendPlatformName = "headless";
  io.BackendRendererName = "headless";
}

void Headless::frame(const std::function<void()>& body) {
  // GetIO() reads the current context, so this one has to be selected before the IO is touched,
  // here and in the input methods.
  ImGui::SetCurrentContext(gui_.imgui());
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = display_size_;
  io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
  // A constant step keeps delays repeatable: 40 frames are always about 0.67 seconds of GUI time.
  io.DeltaTime = 1.0f / 60.0f;
  gui_.frame(body, [this] { settle_textures(); });
}

void Headless::frame(shell::App& app) {
  frame([&] { app.update(gui_); });
  app.frame_shown();
}

void Headless::settle_textures() {
  for (ImTextureData* texture : ImGui::GetPlatformIO().Textures) {
    switch (texture->Status) {
      case ImTextureStatus_WantCreate:
        // No pixels are uploaded; the texture's own number serves as its id.
        texture->SetTexID(static_cast<ImTextureID>(texture->UniqueID));
        texture->SetStatus(ImTextureStatus_OK);
        break;
      case ImTextureStatus_WantUpdates:
        texture->SetStatus(ImTextureStatus_OK);
        break;
      case ImTextureStatus_WantDestroy:
        texture->SetTexID(ImTextureID_Invalid);
        texture->SetStatus(ImTextureStatus_Destroyed);
        break;
      default:
        break;
    }
  }
}

void Headless::set_mods(ImGuiKeyChord mods) {
  ImGuiIO& io = ImGui::GetIO();
  // All three modifiers are sent each time, so one absent from mods is released: key_up(key) after
  // key_down(key, ImGuiMod_Ctrl) also lets go of Ctrl.
  io.AddKeyEvent(ImGuiMod_Ctrl, (mods & ImGuiMod_Ctrl) != 0);
  io.AddKeyEvent(ImGuiMod_Shift, (mods & ImGuiMod_Shift) != 0);
  io.AddKeyEvent(ImGuiMod_Alt, (mods & ImGuiMod_Alt) != 0);
}

void Headless::key_down(ImGuiKey key, ImGuiKeyChord mods) {
  ImGui::SetCurrentContext(gui_.imgui());
  // Modifiers are queued ahead of the key, so the press arrives with them held.
  set_mods(mods);
  ImGui::GetIO().AddKeyEvent(key, true);
  gui_.add_key_down(key, mods);
}

void Headless::key_up(ImGuiKey key, ImGuiKeyChord mods) {
  ImGui::SetCurrentContext(gui_.imgui());
  set_mods(mods);
  ImGui::GetIO().AddKeyEvent(key, false);
}

void Headless::type(const char* utf8) {
  ImGui::SetCurrentContext(gui_.imgui());
  ImGui::GetIO().AddInputCharactersUTF8(utf8);
}

void Headless::mouse_move(ImVec2 pos_pt) {
  ImGui::SetCurrentContext(gui_.imgui());
  gui_.add_pointer_move(pos_pt);
  ImGui::GetIO().AddMousePosEvent(pos_pt.x, pos_pt.y);
}

void Headless::mouse_button(int button, bool down) {
  ImGui::SetCurrentContext(gui_.imgui());
  gui_.add_pointer_button(button, down);
  ImGui::GetIO().AddMouseButtonEvent(button, down);
}

void Headless::wheel(float dy) {
  ImGui::SetCurrentContext(gui_.imgui());
  ImGui::GetIO().AddMouseWheelEvent(0.0f, dy);
}
