// Hands link destinations to the desktop's browser through xdg-open.
#pragma once

#include <string_view>

namespace shell {

// Starts `xdg-open <destination>` without a shell and without waiting, so a
// destination is only ever an argument, never a command. Destinations that
// would read as an option ("-...") or hold NUL bytes are refused. Returns
// whether the opener was started.
bool open_link(std::string_view destination);

// Collects openers that have finished; called once per frame.
void reap_link_openers();

}  // namespace shell
