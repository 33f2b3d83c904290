// A record of what the widgets laid out in the last frame: kind, text, box,
// font and colour. Tests read it back; the running program leaves it off.
#pragma once

#include <imgui.h>

#include <string>
#include <string_view>
#include <vector>

#include "ui/color.h"

namespace ui {

struct TracedItem {
  std::string kind;  // "label", "button", "panel", "separator", ...
  std::string text;
  ImVec2 min;        // points, screen space
  ImVec2 max;
  float font_size_pt = 0.0f;
  ImFont* font = nullptr;
  Color32 color;
};

class Trace {
 public:
  void enable(bool on) { enabled_ = on; }
  bool enabled() const { return enabled_; }
  void clear() { items_.clear(); }
  // Takes views, so a frame with the trace off copies no text.
  void add(std::string_view kind, std::string_view text, ImVec2 min, ImVec2 max, float font_size_pt = 0.0f,
           ImFont* font = nullptr, Color32 color = {}) {
    if (enabled_) items_.push_back({std::string(kind), std::string(text), min, max, font_size_pt, font, color});
  }
  const std::vector<TracedItem>& items() const { return items_; }

 private:
  bool enabled_ = false;
  std::vector<TracedItem> items_;
};

}  // namespace ui
