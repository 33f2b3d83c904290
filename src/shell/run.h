// The window shell: opens the main window with an OpenGL context, runs the
// program's frames until the window is closed, and tears everything down.
#pragma once

#include <optional>
#include <string>

#include "shell/app.h"
#include "shell/window_options.h"

namespace shell {

struct RunError {
  std::string diagnostic;  // one line, for a human
};

// Returns once the window has been closed (nothing) or when the shell could
// not start (the error). Frames come only from input, resizing and frames
// asked for (request_frame); an idle window costs no CPU.
std::optional<RunError> run(const std::string& app_name, WindowOptions options, const AppCreator& create);

// Wakes the event loop from any thread so that one more frame is drawn.
void request_frame();
// Wakes the event loop from any thread to serve its hook (a library's
// main loop has something ready), without building a frame: a screen
// reader's question changes nothing on screen.
void wake_loop();

}  // namespace shell
