#include "ui/fonts/fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <vector>

#include "text/utf8.h"
#include "ui/fonts/emoji_font.h"
#include "ui/fonts/face_metrics.h"
#include "ui/fonts/glyph_font.h"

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

std::optional<std::string> find_covering_font_file(const char* lang, const std::vector<char32_t>& chars) {
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  if (!pat) return std::nullopt;
  FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcFontSet* fonts = FcFontSort(nullptr, pat, FcFalse, nullptr, &result);
  FcPatternDestroy(pat);
  if (!fonts) return std::nullopt;
  std::optional<std::string> file;
  for (int i = 0; i < fonts->nfont && !file; ++i) {
    FcCharSet* charset = nullptr;
    FcChar8* path = nullptr;
    if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch ||
        FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &path) != FcResultMatch)
      continue;
    const bool covers = std::all_of(chars.begin(), chars.end(), [&](char32_t c) { return FcCharSetHasChar(charset, c); });
    if (covers) file = reinterpret_cast<const char*>(path);
  }
  FcFontSetDestroy(fonts);
  return file;
}

namespace {

// Symbola holds a few CJK ideographs; they must not mix with the CJK font's.
const ImWchar not_from_symbola[] = {0x2E80, 0x9FFF, 0xAC00, 0xD7AF, 0xF900, 0xFAFF, 0xFF00, 0xFFEF, 0};

// Where the symbols and pictographs that have a colour form live (the
// blocks from U+203C on, the enclosed ideographs, the emoji planes). Below
// U+203C lie the joiner and the variation selectors, which the regular face
// draws as nothing.
const ImWchar colour_forms[] = {0x00A9, 0x00A9, 0x00AE, 0x00AE, 0x203C, 0x2BFF, 0x3030, 0x303D,
                                0x3297, 0x3299, 0x1F000, 0x1FAFF, 0};

// Dear ImGui sizes a merged source relative to the main source's size,
// which plays no other part: any size serves as the reference.
constexpr float relative_size_reference_px = 100.0f;

}  // namespace

ImFont* Fonts::add_with_fallbacks(ImFontAtlas& atlas, const std::optional<std::string>& main_file) {
  if (!main_file) return nullptr;
  ImFont* font = files_.add(atlas, *main_file, relative_size_reference_px);
  if (!font) return nullptr;
  // Dear ImGui merges into the font added last, which `font` is.
  ImFontConfig fallback;
  fallback.MergeMode = true;
  if (emoji_file_) add_color_bitmap_font(atlas, *emoji_file_, fallback);
  if (cjk_file_) files_.add(atlas, *cjk_file_, 0.0f, fallback);
  // A script's face keeps to the body's em, as its shaped glyphs do.
  for (const FallbackFile& file : fallback_files_)
    files_.add(atlas, file.path, relative_size_reference_px * file.em_scale, fallback);
  fallback.GlyphExcludeRanges = not_from_symbola;
  if (symbol_file_) files_.add(atlas, *symbol_file_, 0.0f, fallback);
  return font;
}

// The regular face stays first, so its metrics place the line as in the
// other faces, but leaves the colour forms' blocks to the emoji font.
ImFont* Fonts::add_emoji_first(ImFontAtlas& atlas, const std::string& regular_file) {
  if (!emoji_file_) return regular_;
  ImFontConfig regular;
  regular.GlyphExcludeRanges = colour_forms;
  ImFont* font = files_.add(atlas, regular_file, 0.0f, regular);
  if (!font) return regular_;
  ImFontConfig fallback;
  fallback.MergeMode = true;
  add_color_bitmap_font(atlas, *emoji_file_, fallback);
  // What the emoji font lacks in those blocks still has a monochrome form.
  regular.MergeMode = true;
  regular.GlyphExcludeRanges = nullptr;
  files_.add(atlas, regular_file, 0.0f, regular);
  fallback.GlyphExcludeRanges = not_from_symbola;
  if (symbol_file_) files_.add(atlas, *symbol_file_, 0.0f, fallback);
  return font;
}

ImFont* Fonts::add_monochrome(ImFontAtlas& atlas, const std::string& regular_file) {
  ImFont* font = files_.add(atlas, regular_file, 0.0f);
  if (!font) return regular_;
  ImFontConfig fallback;
  fallback.MergeMode = true;
  fallback.GlyphExcludeRanges = not_from_symbola;
  if (symbol_file_) files_.add(atlas, *symbol_file_, 0.0f, fallback);
  return font;
}

void Fonts::load(ImFontAtlas& atlas) {
  emoji_file_ = find_font_file("Noto Color Emoji", "Noto Color Emoji");
  symbol_file_ = find_font_file("Symbola", "Symbola");
  load_faces(atlas);
}

void Fonts::load_faces(ImFontAtlas& atlas) {
  const auto regular_file = regular_file_ = find_font_file("DejaVu Sans:style=Book", "DejaVu Sans");
  if (regular_file && !body_metrics_) body_metrics_ = read_face_metrics(*regular_file);
  regular_ = add_with_fallbacks(atlas, regular_file);
  if (!regular_) {
    regular_ = italic_ = monospace_ = emoji_ = monochrome_ = atlas.AddFontDefault();
    built_in_ = true;
    return;
  }
  italic_ = add_with_fallbacks(atlas, find_font_file("DejaVu Sans:style=Oblique", "DejaVu Sans"));
  if (!italic_) italic_ = regular_;
  monospace_ = add_with_fallbacks(atlas, find_font_file("DejaVu Sans Mono:style=Book", "DejaVu Sans Mono"));
  if (!monospace_) monospace_ = regular_;
  emoji_ = add_emoji_first(atlas, *regular_file);
  monochrome_ = add_monochrome(atlas, *regular_file);
}

bool Fonts::add_cjk_fallback(ImFontAtlas& atlas) {
  if (cjk_tried_ || built_in_) return false;
  cjk_tried_ = true;
  cjk_file_ = find_font_file("WenQuanYi Micro Hei", "WenQuanYi Micro Hei");
  if (!cjk_file_) return false;
  rebuild_faces(atlas);
  return true;
}

bool Fonts::add_script_fallbacks(ImFontAtlas& atlas, const text::ScriptSamples& samples) {
  if (built_in_) return false;
  bool added = false;
  for (std::size_t s = 0; s < text::script_count; ++s) {
    if (samples[s].empty() || script_tried_[s]) continue;
    script_tried_[s] = true;
    const auto file = find_covering_font_file(text::script_info(static_cast<text::Script>(s)).lang, samples[s]);
    script_files_[s] = file;
    if (file && text::script_info(static_cast<text::Script>(s)).shaped) script_shapers_[s] = shaping_face_for(atlas, *file);
    if (!file || file == regular_file_) continue;
    if (std::any_of(fallback_files_.begin(), fallback_files_.end(), [&](const FallbackFile& f) { return f.path == *file; }))
      continue;
    const auto metrics = read_face_metrics(*file);
    fallback_files_.push_back({*file, metrics && body_metrics_ ? em_match_scale(*metrics, *body_metrics_) : 1.0f});
    added = true;
  }
  if (added) rebuild_faces(atlas);
  return added;
}

const ShapingFace* Fonts::shaping_face_for(ImFontAtlas& atlas, const std::string& file) {
  for (const auto& face : shaping_faces_)
    if (face->path() == file) return face.get();
  ImFont* glyphs = add_glyph_id_font(atlas, file, body_metrics_ ? *regular_file_ : std::string());
  if (!glyphs) return nullptr;
  auto face = ShapingFace::open(file, glyphs, body_metrics_);
  if (!face) return nullptr;
  shaping_faces_.push_back(std::move(face));
  return shaping_faces_.back().get();
}

void Fonts::add_emoji_shaping(ImFontAtlas& atlas) {
  if (emoji_shaping_tried_ || built_in_ || !emoji_file_) return;
  emoji_shaping_tried_ = true;
  ImFontConfig config;
  config.FontLoaderFlags = by_glyph_id_flag;
  ImFont* glyphs = add_color_bitmap_font(atlas, *emoji_file_, config);
  if (!glyphs) return;
  auto face = ShapingFace::open(*emoji_file_, glyphs);
  if (!face) return;
  shaping_faces_.push_back(std::move(face));
  emoji_shaper_ = shaping_faces_.back().get();
}

// A source can only be merged into the font added last, so the faces are
// made again with a new one.
void Fonts::rebuild_faces(ImFontAtlas& atlas) {
  std::vector<ImFont*> faces;
  for (ImFont* font : {regular_, italic_, monospace_, emoji_, monochrome_})
    if (std::find(faces.begin(), faces.end(), font) == faces.end()) faces.push_back(font);
  for (ImFont* font : faces) atlas.RemoveFont(font);
  load_faces(atlas);
}

bool needs_cjk_fallback(std::string_view utf8) {
  // The same blocks as Symbola leaves out, plus the supplementary
  // ideographs: every one of them three or four bytes long.
  return text::utf8::any_from_lead(utf8, 0xE1, [](char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FA1F);
  });
}

ImFont* Fonts::get(FontFace face) const {
  if (face.presentation == text::Presentation::emoji) return emoji_;
  if (face.presentation == text::Presentation::text) return monochrome_;
  if (face.family == FontFamily::monospace) return monospace_;
  return face.italic ? italic_ : regular_;
}

}  // namespace ui
