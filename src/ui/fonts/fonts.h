// The system fonts the program draws with, found through fontconfig: a
// proportional family (regular and italic), a monospace one, and colour
// emoji and a symbol font behind each as fallbacks for what they lack; plus
// a face that puts colour emoji first and one that has no colour at all.
#pragma once

#include <imgui.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/presentation.h"
#include "text/scripts.h"
#include "ui/fonts/face_metrics.h"
#include "ui/fonts/family.h"
#include "ui/fonts/font_files.h"
#include "ui/fonts/shaping.h"

namespace ui {

struct FontFace {
  FontFamily family = FontFamily::proportional;
  bool italic = false;
  // Other than standard, this picks the proportional face that draws that
  // form; family and italic then play no part.
  text::Presentation presentation = text::Presentation::standard;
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

  // The same for the other scripts a text holds: for each, the face
  // fontconfig prefers among those that cover the text's letters of it,
  // merged behind the others unless the body face already serves.
  bool add_script_fallbacks(ImFontAtlas& atlas, const text::ScriptSamples& samples);

  // The file that draws a script, once add_script_fallbacks has seen it.
  const std::optional<std::string>& script_file(text::Script script) const {
    return script_files_[static_cast<std::size_t>(script)];
  }
  // What shapes a script's text, for the scripts that need it, once
  // add_script_fallbacks has seen it; null before and for the others.
  const ShapingFace* shaping_face(text::Script script) const { return script_shapers_[static_cast<std::size_t>(script)]; }

  // Emoji sequences shaped on the colour face, loaded on first need.
  void add_emoji_shaping(ImFontAtlas& atlas);
  const ShapingFace* emoji_shaping_face() const { return emoji_shaper_; }

 private:
  void rebuild_faces(ImFontAtlas& atlas);
  const ShapingFace* shaping_face_for(ImFontAtlas& atlas, const std::string& file);
  void load_faces(ImFontAtlas& atlas);
  ImFont* add_with_fallbacks(ImFontAtlas& atlas, const std::optional<std::string>& main_file);
  ImFont* add_emoji_first(ImFontAtlas& atlas, const std::string& regular_file);
  ImFont* add_monochrome(ImFontAtlas& atlas, const std::string& regular_file);

  // The faces' bytes. Declared first, so destroyed last; the atlas that
  // draws from them goes earlier, with the GUI context.
  FontFiles files_;
  ImFont* regular_ = nullptr;
  ImFont* italic_ = nullptr;
  ImFont* monospace_ = nullptr;
  ImFont* emoji_ = nullptr;       // colour emoji before the regular face
  ImFont* monochrome_ = nullptr;  // the regular face and symbols, no colour
  std::optional<std::string> emoji_file_;
  std::optional<std::string> symbol_file_;
  std::optional<std::string> cjk_file_;
  bool cjk_tried_ = false;
  struct FallbackFile {
    std::string path;
    float em_scale = 1.0f;  // drawn at the body face's em
  };
  std::vector<FallbackFile> fallback_files_;  // scripts' faces, in the order found
  std::array<std::optional<std::string>, text::script_count> script_files_;
  std::array<bool, text::script_count> script_tried_{};
  std::optional<std::string> regular_file_;
  std::optional<FaceMetrics> body_metrics_;
  std::vector<std::unique_ptr<ShapingFace>> shaping_faces_;  // one per file
  std::array<const ShapingFace*, text::script_count> script_shapers_{};
  const ShapingFace* emoji_shaper_ = nullptr;
  bool emoji_shaping_tried_ = false;
  bool built_in_ = false;  // no system font: Dear ImGui's own serves
};

// Whether the text holds Chinese, Japanese or Korean characters.
bool needs_cjk_fallback(std::string_view utf8);

// The file fontconfig matches for `pattern`, only when its family really is
// `family` (fontconfig always answers something, often a different font).
std::optional<std::string> find_font_file(const std::string& pattern, const std::string& family);

// The file of the first face in fontconfig's order of preference for
// sans-serif text in `lang` that has every one of `chars`.
std::optional<std::string> find_covering_font_file(const char* lang, const std::vector<char32_t>& chars);

}  // namespace ui
