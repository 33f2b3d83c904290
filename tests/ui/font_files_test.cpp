#include "ui/fonts/font_files.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/headless.h"
#include "support/temp_dir.h"
#include "ui/fonts/fonts.h"

namespace {

// What a glyph looks like in the atlas: its metrics and its pixels.
struct Picture {
  float advance = 0.0f;
  ImVec2 min, max;
  std::vector<unsigned char> alpha;
};

Picture picture_of(ImFont* font, float size, ImWchar c) {
  Picture p;
  const ImFontGlyph* glyph = font->GetFontBaked(size)->FindGlyphNoFallback(c);
  if (!glyph) return p;
  p.advance = glyph->AdvanceX;
  p.min = ImVec2(glyph->X0, glyph->Y0);
  p.max = ImVec2(glyph->X1, glyph->Y1);
  ImTextureData& tex = *ImGui::GetIO().Fonts->TexData;
  const int x0 = static_cast<int>(IM_ROUND(glyph->U0 * static_cast<float>(tex.Width)));
  const int x1 = static_cast<int>(IM_ROUND(glyph->U1 * static_cast<float>(tex.Width)));
  const int y0 = static_cast<int>(IM_ROUND(glyph->V0 * static_cast<float>(tex.Height)));
  const int y1 = static_cast<int>(IM_ROUND(glyph->V1 * static_cast<float>(tex.Height)));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      p.alpha.push_back(static_cast<const unsigned char*>(tex.GetPixelsAt(x, y))[tex.BytesPerPixel - 1]);
  return p;
}

void expect_same_picture(const Picture& got, const Picture& expected) {
  ASSERT_GT(expected.advance, 0.0f);
  ASSERT_FALSE(expected.alpha.empty());
  EXPECT_EQ(got.advance, expected.advance);
  EXPECT_EQ(got.min.x, expected.min.x);
  EXPECT_EQ(got.min.y, expected.min.y);
  EXPECT_EQ(got.max.x, expected.max.x);
  EXPECT_EQ(got.max.y, expected.max.y);
  EXPECT_EQ(got.alpha, expected.alpha);
}

std::string installed(const char* pattern, const char* family) {
  const auto file = ui::find_font_file(pattern, family);
  if (!file) ADD_FAILURE() << family << " is needed (fonts-dejavu-core, fonts-symbola)";
  return file.value_or("");
}

constexpr float size_px = 27.0f;

struct GlyphCase {
  const char* pattern;  // fontconfig pattern of the file
  const char* family;
  ImWchar glyph;
};

// A face whose file is mapped draws every glyph exactly as the same file
// read whole does.
TEST(FontFiles, AMappedFileDrawsAsTheFileReadWhole) {
  const GlyphCase cases[] = {
      {"DejaVu Sans:style=Book", "DejaVu Sans", 'g'},
      {"DejaVu Sans:style=Oblique", "DejaVu Sans", 0x00E7},  // ç
      {"DejaVu Sans Mono:style=Book", "DejaVu Sans Mono", '{'},
      {"Symbola", "Symbola", 0x1F322},  // 🌢
  };
  for (const GlyphCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    const std::string file = installed(c.pattern, c.family);
    ASSERT_FALSE(file.empty());
    ui::FontFiles files;  // outlives the atlas that draws from it
    Headless h;
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    ImFont* read_whole = atlas.AddFontFromFileTTF(file.c_str(), size_px);
    ImFont* mapped = files.add(atlas, file, size_px);
    ImFont* mapped_again = files.add(atlas, file, size_px);
    ASSERT_NE(read_whole, nullptr);
    ASSERT_NE(mapped, nullptr);
    ASSERT_NE(mapped_again, nullptr);
    h.frame([] {});
    const Picture expected = picture_of(read_whole, size_px, c.glyph);
    expect_same_picture(picture_of(mapped, size_px, c.glyph), expected);
    expect_same_picture(picture_of(mapped_again, size_px, c.glyph), expected);
  }
}

// Merged behind a body face, a mapped file fills the body's gaps as the
// file read whole does, on the body's line.
TEST(FontFiles, AMappedFileMergedBehindABodyFaceDrawsWhatTheBodyLacks) {
  const std::string body = installed("DejaVu Sans:style=Book", "DejaVu Sans");
  const std::string symbols = installed("Symbola", "Symbola");
  ASSERT_FALSE(body.empty() || symbols.empty());
  constexpr ImWchar black_droplet = 0x1F322;  // 🌢: in Symbola, not in DejaVu Sans
  ui::FontFiles files;  // outlives the atlas that draws from it
  Headless h;
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  ImFontConfig merged;
  merged.MergeMode = true;
  ImFont* read_whole = atlas.AddFontFromFileTTF(body.c_str(), size_px);
  atlas.AddFontFromFileTTF(symbols.c_str(), size_px, &merged);
  ImFont* mapped = files.add(atlas, body, size_px);
  files.add(atlas, symbols, size_px, merged);
  ASSERT_NE(read_whole, nullptr);
  ASSERT_NE(mapped, nullptr);
  h.frame([] {});
  const ImFontGlyph* glyph = mapped->GetFontBaked(size_px)->FindGlyphNoFallback(black_droplet);
  ASSERT_NE(glyph, nullptr);
  EXPECT_EQ(glyph->SourceIdx, 1u);
  expect_same_picture(picture_of(mapped, size_px, black_droplet), picture_of(read_whole, size_px, black_droplet));
}

// Whatever the path names, a file that is not a font adds nothing and
// leaves the atlas as it was; asking again gives the same answer.
TEST(FontFiles, WhatIsNotAFontFileAddsNoFace) {
  TempDir dir;
  std::ofstream(dir.path() / "empty.ttf").close();
  std::ofstream(dir.path() / "text.ttf") << std::string(4096, 'x');
  const std::string cases[] = {
      (dir.path() / "missing.ttf").string(),
      dir.path().string(),  // a folder
      (dir.path() / "empty.ttf").string(),
      (dir.path() / "text.ttf").string(),
      "/dev/zero",
  };
  ui::FontFiles files;  // outlives the atlas that draws from it
  Headless h;
  ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    const int fonts_before = atlas.Fonts.Size;
    const int sources_before = atlas.Sources.Size;
    ImFontConfig quiet;
    quiet.Flags |= ImFontFlags_NoLoadError;
    EXPECT_EQ(files.add(atlas, path, 20.0f, quiet), nullptr);
    EXPECT_EQ(files.add(atlas, path, 20.0f, quiet), nullptr);
    EXPECT_EQ(atlas.Fonts.Size, fonts_before);
    EXPECT_EQ(atlas.Sources.Size, sources_before);
  }
}

}  // namespace
