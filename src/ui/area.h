// A rectangle of the window in points, screen space.
#pragma once

#include <imgui.h>

namespace ui {

struct Area {
  ImVec2 min, max;

  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
};

}  // namespace ui
