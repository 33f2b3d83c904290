// Hands link destinations to the desktop's opener (xdg-open).
#pragma once

#include <string_view>

namespace shell {

// Starts `xdg-open <destination>` when link_policy lets the destination
// through, handing it over cleaned, without a shell and without waiting,
// so a destination is only ever an argument, never a command; a thread of
// its own collects the opener when it ends, so no finished opener lingers
// as a zombie while the window is idle. Returns whether the opener was
// started.
bool open_link(std::string_view destination);

}  // namespace shell
