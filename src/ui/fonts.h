// The system fonts the program draws with, found through fontconfig: a
// proportional family (regular and italic), a monospace one, and colour
// emoji and a symbol font behind each as fallbacks for what they lack.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>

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

  // Chinese, Japanese and Korean glyphs come from a large font that is
  // merged in only when a text needs it, so other documents do not pay for
  // it at start-up. The faces are made anew, so earlier ImFont pointers
  // are gone. Returns whether anything changed; call between frames.
  bool add_cjk_fallback(ImFontAtlas& atlas);

 private:
  void load_faces(ImFontAtlas& atlas);
  ImFont* add_with_fallbacks(ImFontAtlas& atlas, const std::optional<std::string>& main_file) const;

  ImFont* regular_ = nullptr;
  ImFont* italic_ = nullptr;
  ImFont* monospace_ = nullptr;
  std::optional<std::string> emoji_file_;
  std::optional<std::string> symbol_file_;
  std::optional<std::string> cjk_file_;
  bool cjk_tried_ = false;
  bool built_in_ = false;  // no system font: Dear ImGui's own serves
};

// Whether the text holds Chinese, Japanese or Korean characters.
bool needs_cjk_fallback(std::string_view utf8);

// The file fontconfig matches for `pattern`, only when its family really is
// `family` (fontconfig always answers something, often a different font).
std::optional<std::string> find_font_file(const std::string& pattern, const std::string& family);

}  // namespace ui
