#include "ui/context.h"

#include <algorithm>

namespace ui {

Context::Context() : imgui_(ImGui::CreateContext()) {
  ImGuiIO& io = ImGui::GetIO();
  // Nothing is ever written to disk: no imgui.ini, no log.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
}

Context::~Context() { ImGui::DestroyContext(imgui_); }

void Context::add_key_down(ImGuiKey key) {
  if (!key_went_down_in(pending_keys_, key)) pending_keys_.push_back(key);
}

bool Context::key_went_down(ImGuiKey key) const { return key_went_down_in(frame_keys_, key); }

bool Context::key_went_down_in(const std::vector<ImGuiKey>& keys, ImGuiKey key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void Context::begin_frame() {
  ImGui::SetCurrentContext(imgui_);
  frame_keys_.swap(pending_keys_);
  pending_keys_.clear();
  ImGui::NewFrame();
}

void Context::end_frame() { ImGui::Render(); }

}  // namespace ui
