// What a program may ask of its main window before it opens. Every setting
// starts unset, and an unset one takes the shell's default.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace shell {

// Pixels row by row from the top, each red, green, blue, alpha (straight).
struct IconData {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Makes the icon, on a thread of its own while the window is being made;
// the shell sets it once the first frame is on the screen, for a large
// icon's upload to the display server is long and the window need not wait
// for it. Nothing: the desktop's default.
using IconSource = std::function<std::shared_ptr<const IconData>()>;

struct SizePt {
  float width;
  float height;
};

struct WindowOptions {
  std::optional<std::string> title;           // unset: the application name
  std::optional<SizePt> inner_size;           // content area at start
  std::optional<SizePt> min_inner_size;       // the user cannot shrink below it
  IconSource icon;                            // unset: the desktop's default

  WindowOptions& with_inner_size(SizePt size) { inner_size = size; return *this; }
  WindowOptions& with_min_inner_size(SizePt size) { min_inner_size = size; return *this; }
  WindowOptions& with_icon(IconSource source) { icon = std::move(source); return *this; }
};

}  // namespace shell
