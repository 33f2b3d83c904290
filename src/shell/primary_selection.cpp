#include "shell/primary_selection.h"

#include <string>

// GLFW 3.3's own declaration sits in glfw3native.h, which needs the Xrandr
// and Xlib development headers for nothing else; the function is exported
// by libglfw itself.
extern "C" void glfwSetX11SelectionString(const char* string);

namespace shell {

void set_primary_selection(std::string_view text) { glfwSetX11SelectionString(std::string(text).c_str()); }

}  // namespace shell
