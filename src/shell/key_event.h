// Keys as the display server names them, for those outside the window that
// listen to the keyboard before the window does (a screen reader).
#pragma once

#include "shell/app.h"

namespace shell {

// The event for a GLFW key callback's scancode, action and modifiers; the
// scancode is the X keycode, looked up in the keyboard map in force.
KeyEvent key_event_of(int scancode, int action, int glfw_mods);

}  // namespace shell
