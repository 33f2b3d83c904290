/*
 * Turns a GLFW key callback's arguments into a KeyEvent in X terms: modifier bits are mapped one
 * by one, and the scancode is looked up in the X keyboard map for its keysym and name.
 */
#include "shell/key_event.h"

#include <GLFW/glfw3.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cmath>

// Exported by libglfw; its header glfw3native.h needs the Xrandr headers
// for nothing else.
extern "C" Display* glfwGetX11Display(void);

namespace shell {
namespace {

std::uint32_t x_modifiers_of(int glfw_mods) {
  std::uint32_t mask = 0;
  if (glfw_mods & GLFW_MOD_SHIFT) mask |= ShiftMask;
  if (glfw_mods & GLFW_MOD_CAPS_LOCK) mask |= LockMask;
  if (glfw_mods & GLFW_MOD_CONTROL) mask |= ControlMask;
  if (glfw_mods & GLFW_MOD_ALT) mask |= Mod1Mask;
  if (glfw_mods & GLFW_MOD_SUPER) mask |= Mod4Mask;
  return mask;
}

}  // namespace

KeyEvent key_event_of(int scancode, int action, int glfw_mods) {
  KeyEvent key;
  key.pressed = action != GLFW_RELEASE;
  key.keycode = static_cast<std::uint32_t>(scancode);
  key.modifiers = x_modifiers_of(glfw_mods);
  // Wraps at 2^32 ms, about 49.7 days, because converting a larger double to 32 bits is undefined.
  key.time_ms = static_cast<std::uint32_t>(std::fmod(glfwGetTime() * 1000.0, 4294967296.0));
  Display* display = glfwGetX11Display();
  // A KeyCode has 8 bits, so 256 would be cut to 0. The event returned here still carries its
  // code, modifiers and time.
  if (!display || scancode <= 0 || scancode > 255) return key;
  const unsigned level = (glfw_mods & GLFW_MOD_SHIFT) ? 1 : 0;
  const KeySym keysym = XkbKeycodeToKeysym(display, static_cast<KeyCode>(scancode), 0, level);
  key.keysym = static_cast<std::uint32_t>(keysym);
  if (const char* name = keysym != NoSymbol ? XKeysymToString(keysym) : nullptr) key.name = name;
  return key;
}

}  // namespace shell
