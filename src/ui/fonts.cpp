#include "ui/fonts.h"

#include <fontconfig/fontconfig.h>

#include <fstream>

#include "ui/emoji_font.h"

namespace ui {

std::optional<std::string> find_font_file(const std::string& pattern, const std::string& family) {
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (!pat) return std::nullopt;
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  if (!match) return std::nullopt;
  std::optional<std::string> file;
  FcChar8* matched_family = nullptr;
  FcChar8* matched_file = nullptr;
  if (FcPatternGetString(match, FC_FAMILY, 0, &matched_family) == FcResultMatch &&
      FcPatternGetString(match, FC_FILE, 0, &matched_file) == FcResultMatch &&
      family == reinterpret_cast<const char*>(matched_family))
    file = reinterpret_cast<const char*>(matched_file);
  FcPatternDestroy(match);
  return file;
}

const std::vector<char>* Fonts::file_data(const std::string& path) {
  for (const auto& [name, bytes] : files_)
    if (name == path) return &bytes;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamsize size = in.tellg();
  if (!in || size <= 0) return nullptr;
  std::vector<char> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(bytes.data(), size)) return nullptr;
  files_.emplace_back(path, std::move(bytes));
  return &files_.back().second;
}

ImFont* Fonts::add_family_member(ImFontAtlas& atlas, const std::optional<std::string>& main_file) {
  const std::vector<char>* main = main_file ? file_data(*main_file) : nullptr;
  if (!main) return nullptr;
  ImFontConfig cfg;
  // The atlas must not free bytes it shares with other fonts.
  cfg.FontDataOwnedByAtlas = false;
  ImFont* font = atlas.AddFontFromMemoryTTF(const_cast<char*>(main->data()), static_cast<int>(main->size()),
                                            0.0f, &cfg);
  if (!font) return nullptr;
  auto merge = [&](const std::optional<std::string>& file, const ImFontLoader* loader) {
    const std::vector<char>* bytes = file ? file_data(*file) : nullptr;
    if (!bytes) return;
    ImFontConfig fallback;
    fallback.MergeMode = true;
    fallback.DstFont = font;
    fallback.FontDataOwnedByAtlas = false;
    fallback.FontLoader = loader;
    atlas.AddFontFromMemoryTTF(const_cast<char*>(bytes->data()), static_cast<int>(bytes->size()), 0.0f,
                               &fallback);
  };
  merge(emoji_file_, color_bitmap_font_loader());
  merge(symbol_file_, nullptr);
  return font;
}

void Fonts::load(ImFontAtlas& atlas) {
  emoji_file_ = find_font_file("Noto Color Emoji", "Noto Color Emoji");
  symbol_file_ = find_font_file("Symbola", "Symbola");
  regular_ = add_family_member(atlas, find_font_file("DejaVu Sans:style=Book", "DejaVu Sans"));
  if (!regular_) {
    regular_ = atlas.AddFontDefault();
    bold_ = italic_ = bold_italic_ = monospace_ = regular_;
    return;
  }
  auto or_regular = [&](ImFont* f) { return f ? f : regular_; };
  bold_ = or_regular(add_family_member(atlas, find_font_file("DejaVu Sans:style=Bold", "DejaVu Sans")));
  italic_ = or_regular(add_family_member(atlas, find_font_file("DejaVu Sans:style=Oblique", "DejaVu Sans")));
  bold_italic_ =
      or_regular(add_family_member(atlas, find_font_file("DejaVu Sans:style=Bold Oblique", "DejaVu Sans")));
  monospace_ = or_regular(add_family_member(atlas, find_font_file("DejaVu Sans Mono:style=Book", "DejaVu Sans Mono")));
}

ImFont* Fonts::get(FontFace face) const {
  if (face.family == FontFamily::monospace) return monospace_;
  if (face.bold) return face.italic ? bold_italic_ : bold_;
  return face.italic ? italic_ : regular_;
}

}  // namespace ui
