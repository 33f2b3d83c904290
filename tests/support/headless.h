// Runs real frames of the program in a GUI context with no window and no
// renderer: input goes in as the shell would feed it, and what was laid out
// can be read back after each frame.
#pragma once

#include <imgui.h>

#include <functional>

#include "shell/app.h"
#include "ui/context.h"

class Headless {
 public:
  explicit Headless(ImVec2 display_size_pt = ImVec2(1024.0f, 680.0f));

  ui::Context& gui() { return gui_; }
  const ui::Context& gui() const { return gui_; }
  shell::CreationContext& creation() { return creation_; }

  // One frame: the pending input is consumed, body builds the window.
  void frame(const std::function<void()>& body);
  void frame(shell::App& app);

  void resize(ImVec2 display_size_pt) { display_size_ = display_size_pt; }

  // Input as the shell delivers it; it takes effect in the next frame.
  void key_down(ImGuiKey key, ImGuiKeyChord mods = 0);
  void key_up(ImGuiKey key, ImGuiKeyChord mods = 0);
  // Characters typed, as the shell passes them on.
  void type(const char* utf8);
  void mouse_move(ImVec2 pos_pt);
  void mouse_button(int button, bool down);
  void wheel(float dy);

 private:
  void set_mods(ImGuiKeyChord mods);
  void settle_textures();

  ui::Context gui_;
  shell::CreationContext creation_{gui_};
  ImVec2 display_size_;
};
