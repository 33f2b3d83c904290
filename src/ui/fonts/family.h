// The two families the program draws text in.
#pragma once

namespace ui {

enum class FontFamily { proportional, monospace };

}  // namespace ui
