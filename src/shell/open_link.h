// Hands link destinations to the desktop's opener (xdg-open).
#pragma once

#include <string_view>

namespace shell {

// Whether a destination may be handed to the opener. Refused: what would
// read as an option ("-..."), NUL bytes, and local files the desktop would
// run rather than show: executables, .desktop launchers, and files that
// common desktop associations hand to a program loader (.exe, .msi, .bat,
// .com through Wine; .jar through Java). Web addresses, other schemes and
// ordinary local files pass as written.
bool may_open(std::string_view destination);

// Starts `xdg-open <destination>` without a shell and without waiting, so a
// destination is only ever an argument, never a command; a thread of its
// own collects the opener when it ends, so no finished opener lingers as a
// zombie while the window is idle. Returns whether the opener was started.
bool open_link(std::string_view destination);

}  // namespace shell
