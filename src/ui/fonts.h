// The system fonts the program draws with, found through fontconfig: a
// proportional family (regular and italic), a monospace one, and colour
// emoji and a symbol font behind each as fallbacks for what they lack.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>

#include "ui/style.h"

namespace ui {

struct FontFace {
  FontFamily family = FontFamily::proportional;
  bool italic = false;
};

class Fonts {
 public:
  // Adds the fonts to the atlas; a missing italic falls back to the regular
  // face, and with no usable system font at all Dear ImGui's built-in font
  // serves.
  void load(ImFontAtlas& atlas);

  ImFont* get(FontFace face) const;

 private:
  ImFont* add_with_fallbacks(ImFontAtlas& atlas, const std::optional<std::string>& main_file) const;

  ImFont* regular_ = nullptr;
  ImFont* italic_ = nullptr;
  ImFont* monospace_ = nullptr;
  std::optional<std::string> emoji_file_;
  std::optional<std::string> symbol_file_;
};

// The file fontconfig matches for `pattern`, only when its family really is
// `family` (fontconfig always answers something, often a different font).
std::optional<std::string> find_font_file(const std::string& pattern, const std::string& family);

}  // namespace ui
