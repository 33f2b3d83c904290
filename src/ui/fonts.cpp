/*
 * Finds the system's font files through fontconfig and puts them into Dear ImGui's atlas as three
 * faces, with emoji and symbols merged behind each. load() must run before get(), which hands out
 * the pointers it stored; a face that is missing shares another's pointer.
 */
#include "ui/fonts.h"

#include <fontconfig/fontconfig.h>


#include "ui/emoji_font.h"

namespace ui {

std::optional<std::string> find_font_file(const std::string& pattern, const std::string& family) {
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (!pat) return std::nullopt;
  // FcFontMatch expects a pattern that the configuration and the defaults have already filled in.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  if (!match) return std::nullopt;
  std::optional<std::string> file;
  FcChar8* matched_family = nullptr;
  FcChar8* matched_file = nullptr;
  // Both strings belong to match, so the path is copied into file before match is destroyed.
  if (FcPatternGetString(match, FC_FAMILY, 0, &matched_family) == FcResultMatch &&
      FcPatternGetString(match, FC_FILE, 0, &matched_file) == FcResultMatch &&
      family == reinterpret_cast<const char*>(matched_family))
    file = reinterpret_cast<const char*>(matched_file);
  FcPatternDestroy(match);
  return file;
}

ImFont* Fonts::add_with_fallbacks(ImFontAtlas& atlas, const std::optional<std::string>& main_file) const {
  if (!main_file) return nullptr;
  ImFont* font = atlas.AddFontFromFileTTF(main_file->c_str(), 0.0f);
  if (!font) return nullptr;
  ImFontConfig fallback;
  fallback.MergeMode = true;
  fallback.DstFont = font;
  // Emoji are merged before symbols, so a character both fonts hold comes from the emoji font.
  if (emoji_file_) add_color_bitmap_font(atlas, *emoji_file_, fallback);
  if (symbol_file_) atlas.AddFontFromFileTTF(symbol_file_->c_str(), 0.0f, &fallback);
  return font;
}

void Fonts::load(ImFontAtlas& atlas) {
  // These come first because add_with_fallbacks reads both for each face.
  emoji_file_ = find_font_file("Noto Color Emoji", "Noto Color Emoji");
  symbol_file_ = find_font_file("Symbola", "Symbola");
  regular_ = add_with_fallbacks(atlas, find_font_file("DejaVu Sans:style=Book", "DejaVu Sans"));
  if (!regular_) {
    regular_ = italic_ = monospace_ = atlas.AddFontDefault();
    return;
  }
  italic_ = add_with_fallbacks(atlas, find_font_file("DejaVu Sans:style=Oblique", "DejaVu Sans"));
  if (!italic_) italic_ = regular_;
  monospace_ = add_with_fallbacks(atlas, find_font_file("DejaVu Sans Mono:style=Book", "DejaVu Sans Mono"));
  if (!monospace_) monospace_ = regular_;
}

ImFont* Fonts::get(FontFace face) const {
  // Monospace has no italic face, so the flag is ignored.
  if (face.family == FontFamily::monospace) return monospace_;
  return face.italic ? italic_ : regular_;
}

}  // namespace ui
