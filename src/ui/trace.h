// A record of what the widgets laid out in the last frame: kind, text, box,
// font and colour. Tests read it back; the running program leaves it off.
#pragma once

#include <imgui.h>

#include <string>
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
  void add(TracedItem item) {
    if (enabled_) items_.push_back(std::move(item));
  }
  const std::vector<TracedItem>& items() const { return items_; }

 private:
  bool enabled_ = false;
  std::vector<TracedItem> items_;
};

}  // namespace ui
