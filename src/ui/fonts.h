// The system fonts the program draws with, found through fontconfig: a
// proportional family in four faces, a monospace one, and colour emoji and
// a symbol font behind each as fallbacks for what they lack.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/style.h"

namespace ui {

struct FontFace {
  FontFamily family = FontFamily::proportional;
  bool bold = false;
  bool italic = false;
};

class Fonts {
 public:
  // Adds the fonts to the atlas; missing faces fall back to the regular one,
  // and with no usable system font at all to Dear ImGui's built-in font.
  void load(ImFontAtlas& atlas);

  ImFont* get(FontFace face) const;

 private:
  ImFont* add_family_member(ImFontAtlas& atlas, const std::optional<std::string>& main_file);
  const std::vector<char>* file_data(const std::string& path);

  ImFont* regular_ = nullptr;
  ImFont* bold_ = nullptr;
  ImFont* italic_ = nullptr;
  ImFont* bold_italic_ = nullptr;
  ImFont* monospace_ = nullptr;
  std::optional<std::string> emoji_file_;
  std::optional<std::string> symbol_file_;
  // Font files read once and shared by every font that merges them.
  std::vector<std::pair<std::string, std::vector<char>>> files_;
};

// The file fontconfig matches for `pattern`, only when its family really is
// `family` (fontconfig always answers something, often a different font).
std::optional<std::string> find_font_file(const std::string& pattern, const std::string& family);

}  // namespace ui
