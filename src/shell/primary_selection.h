// The X11 PRIMARY selection: what a middle click pastes in other programs.
#pragma once

#include <string_view>

namespace shell {

// Makes this program the owner of PRIMARY, offering `text` (GLFW 3.3 runs
// on X11 only, Wayland through XWayland).
void set_primary_selection(std::string_view text);

}  // namespace shell
