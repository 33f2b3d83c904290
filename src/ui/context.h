// The GUI context: owns the Dear ImGui context and everything the program's
// widgets keep between frames. One per window; all calls on the GUI thread.
#pragma once

#include <imgui.h>

#include <vector>

namespace ui {

class Context {
 public:
  Context();
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  ImGuiContext* imgui() const { return imgui_; }

  // Records a key-down event as the system delivered it, auto-repeats
  // included. Dear ImGui folds repeats into a held key and repeats at its
  // own rate; the program wants the system's rate.
  void add_key_down(ImGuiKey key);
  // True when this frame's input held at least one key-down event for key.
  bool key_went_down(ImGuiKey key) const;

  // A frame: the input gathered since the previous one becomes this frame's.
  void begin_frame();
  void end_frame();

 private:
  ImGuiContext* imgui_;
  static bool key_went_down_in(const std::vector<ImGuiKey>& keys, ImGuiKey key);

  std::vector<ImGuiKey> pending_keys_;
  std::vector<ImGuiKey> frame_keys_;
};

}  // namespace ui
