#include "ui/fonts/emoji_font.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "support/headless.h"

namespace {

constexpr ImWchar moon = 0x1F319;           // 🌙
constexpr ImWchar light_bulb = 0x1F4A1;     // 💡
constexpr ImWchar black_droplet = 0x1F322;  // 🌢: in Symbola, not in the emoji font or DejaVu

// The file fontconfig matches for family; empty when it answers with
// another family, as it does for one that is not installed.
std::string font_file(const char* family) {
  FcPattern* pattern = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family, nullptr);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  std::string file;
  FcChar8* matched_family = nullptr;
  FcChar8* matched_file = nullptr;
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &matched_family) == FcResultMatch &&
      FcPatternGetString(match, FC_FILE, 0, &matched_file) == FcResultMatch &&
      std::string(reinterpret_cast<const char*>(matched_family)) == family)
    file = reinterpret_cast<const char*>(matched_file);
  if (match) FcPatternDestroy(match);
  return file;
}

// DejaVu Sans with the emoji font merged behind it through the loader, and
// Symbola behind both; null when one is not installed.
ImFont* add_text_font(float size) {
  const std::string dejavu = font_file("DejaVu Sans");
  const std::string emoji = font_file("Noto Color Emoji");
  const std::string symbola = font_file("Symbola");
  if (dejavu.empty() || emoji.empty() || symbola.empty()) {
    ADD_FAILURE() << "fonts-dejavu-core, fonts-noto-color-emoji and fonts-symbola are needed";
    return nullptr;
  }
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  ImFont* font = atlas->AddFontFromFileTTF(dejavu.c_str(), size);
  ImFontConfig merged;
  merged.MergeMode = true;
  merged.SizePixels = size;
  EXPECT_NE(ui::add_color_bitmap_font(*atlas, emoji, merged), nullptr);
  EXPECT_NE(atlas->AddFontFromFileTTF(symbola.c_str(), size, &merged), nullptr);
  return font;
}

struct Rgba {
  int r, g, b, a;
};

Rgba atlas_pixel(ImTextureData& tex, int x, int y) {
  const auto* p = static_cast<const unsigned char*>(tex.GetPixelsAt(x, y));
  return {p[0], p[1], p[2], p[3]};
}

struct GlyphPixels {
  int total = 0;
  int yellow = 0;   // opaque, red and green high, blue low
  int colored = 0;  // opaque and far from any grey
};

GlyphPixels count_pixels(const ImFontGlyph& glyph) {
  ImTextureData& tex = *ImGui::GetIO().Fonts->TexData;
  EXPECT_EQ(tex.Format, ImTextureFormat_RGBA32);
  GlyphPixels counts;
  const int x0 = static_cast<int>(IM_ROUND(glyph.U0 * static_cast<float>(tex.Width)));
  const int x1 = static_cast<int>(IM_ROUND(glyph.U1 * static_cast<float>(tex.Width)));
  const int y0 = static_cast<int>(IM_ROUND(glyph.V0 * static_cast<float>(tex.Height)));
  const int y1 = static_cast<int>(IM_ROUND(glyph.V1 * static_cast<float>(tex.Height)));
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const Rgba p = atlas_pixel(tex, x, y);
      ++counts.total;
      if (p.a < 200) continue;
      if (p.r >= 200 && p.g >= 150 && p.b <= 110) ++counts.yellow;
      if (std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) >= 80) ++counts.colored;
    }
  }
  return counts;
}

// The colour of the first vertex drawn with the glyph's top-left UV.
ImU32 vertex_colour_for(const ImFontGlyph& glyph) {
  for (const ImDrawList* list : ImGui::GetDrawData()->CmdLists)
    for (const ImDrawVert& v : list->VtxBuffer)
      if (v.uv.x == glyph.U0 && v.uv.y == glyph.V0) return v.col;
  ADD_FAILURE() << "glyph U+" << std::hex << glyph.Codepoint << " was not drawn";
  return 0;
}

TEST(EmojiFont, DrawsColouredUntintedEmojiSizedLikeTheTextAroundThem) {
  Headless h;
  const float size = 32.0f;
  ImFont* font = add_text_font(size);
  ASSERT_NE(font, nullptr);
  const ImU32 red = IM_COL32(255, 0, 0, 255);
  h.frame([&] {
    ImGui::GetForegroundDrawList()->AddText(font, size, ImVec2(10, 10), red,
                                            "A\U0001F319\U0001F4A1");
  });

  ImFontBaked* baked = font->GetFontBaked(size);
  for (ImWchar c : {moon, light_bulb}) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c));
    ASSERT_TRUE(baked->IsGlyphLoaded(c));  // by the AddText above
    const ImFontGlyph* glyph = baked->FindGlyphNoFallback(c);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->Codepoint, c);
    EXPECT_EQ(glyph->SourceIdx, 1u);
    EXPECT_TRUE(glyph->Visible);
    EXPECT_TRUE(glyph->Colored);
    EXPECT_EQ(vertex_colour_for(*glyph), IM_COL32_WHITE);
    EXPECT_GE(glyph->AdvanceX, 0.8f * size);
    EXPECT_LE(glyph->AdvanceX, 1.6f * size);
    // On the line: from about the top of the line, through the baseline,
    // to about its bottom.
    EXPECT_GE(glyph->Y0, -1.0f);
    EXPECT_LT(glyph->Y0, baked->Ascent - 0.5f * size);
    EXPECT_GT(glyph->Y1, baked->Ascent + 0.1f * size);
    EXPECT_LE(glyph->Y1, size + 1.0f);
    EXPECT_GE(glyph->X0, -1.0f);
    EXPECT_LE(glyph->X1, glyph->AdvanceX + 1.0f);
  }
  const ImFontGlyph* letter = baked->FindGlyphNoFallback('A');
  ASSERT_NE(letter, nullptr);
  EXPECT_FALSE(letter->Colored);
  EXPECT_EQ(vertex_colour_for(*letter), red);

  const GlyphPixels moon_pixels = count_pixels(*baked->FindGlyphNoFallback(moon));
  EXPECT_GE(moon_pixels.yellow, moon_pixels.total / 8);
  const GlyphPixels bulb_pixels = count_pixels(*baked->FindGlyphNoFallback(light_bulb));
  EXPECT_GE(bulb_pixels.colored, bulb_pixels.total / 8);
}

TEST(EmojiFont, LeavesWhatTheEmojiFontLacksToTheNextSource) {
  Headless h;
  const float size = 20.0f;
  ImFont* font = add_text_font(size);
  ASSERT_NE(font, nullptr);
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  ASSERT_EQ(font->Sources.Size, 3);
  ImFontConfig* emoji = font->Sources[1];
  ASSERT_EQ(emoji->FontLoader, ui::color_bitmap_font_loader());
  EXPECT_TRUE(emoji->FontLoader->FontSrcContainsGlyph(atlas, emoji, moon));
  EXPECT_TRUE(emoji->FontLoader->FontSrcContainsGlyph(atlas, emoji, 0x2603));  // ☃
  EXPECT_FALSE(emoji->FontLoader->FontSrcContainsGlyph(atlas, emoji, black_droplet));
  EXPECT_FALSE(emoji->FontLoader->FontSrcContainsGlyph(atlas, emoji, 'A'));

  h.frame([&] {
    ImGui::GetForegroundDrawList()->AddText(font, size, ImVec2(10, 10), IM_COL32_WHITE,
                                            "\U0001F322");
  });
  ImFontBaked* baked = font->GetFontBaked(size);
  ASSERT_TRUE(baked->IsGlyphLoaded(black_droplet));
  const ImFontGlyph* glyph = baked->FindGlyphNoFallback(black_droplet);
  ASSERT_NE(glyph, nullptr);
  EXPECT_EQ(glyph->Codepoint, black_droplet);
  EXPECT_EQ(glyph->SourceIdx, 2u);
  EXPECT_TRUE(glyph->Visible);
  EXPECT_FALSE(glyph->Colored);
}

TEST(EmojiFont, LargeSizesMeasureAsTheyDrawAndDensityAddsOnlyPixels) {
  // Past 128 px Dear ImGui first asks only for advances, and loads glyphs
  // when drawn; both answers must agree.
  Headless h;
  const float size = 150.0f;  // 136 strike pixels become 159.375
  ImFont* font = add_text_font(size);
  ASSERT_NE(font, nullptr);
  float measured = 0.0f;
  h.frame([&] {
    measured = font->CalcTextSizeA(size, FLT_MAX, 0.0f, "\U0001F319").x;
    ImGui::GetForegroundDrawList()->AddText(font, size, ImVec2(0, 0), IM_COL32_WHITE, "\U0001F319");
  });
  const ImFontGlyph* big = font->GetFontBaked(size)->FindGlyphNoFallback(moon);
  ASSERT_NE(big, nullptr);
  EXPECT_GT(measured, 0.8f * size);
  EXPECT_EQ(measured, big->AdvanceX);

  // On a display with two device pixels a point: twice the pixels in the
  // atlas, the same layout in points.
  const float small = size / 2.0f;
  const ImFontGlyph* sharp = font->GetFontBaked(small, 2.0f)->FindGlyphNoFallback(moon);
  const ImFontGlyph* plain = font->GetFontBaked(small, 1.0f)->FindGlyphNoFallback(moon);
  ASSERT_NE(sharp, nullptr);
  ASSERT_NE(plain, nullptr);
  const ImTextureData& tex = *ImGui::GetIO().Fonts->TexData;
  const float sharp_px = (sharp->U1 - sharp->U0) * static_cast<float>(tex.Width);
  const float plain_px = (plain->U1 - plain->U0) * static_cast<float>(tex.Width);
  EXPECT_NEAR(sharp_px, 2.0f * plain_px, 2.0f);
  EXPECT_NEAR(sharp->AdvanceX, plain->AdvanceX, 0.5f);
  EXPECT_NEAR(sharp->X1 - sharp->X0, plain->X1 - plain->X0, 1.0f);
  EXPECT_NEAR(sharp->Y1 - sharp->Y0, plain->Y1 - plain->Y0, 1.0f);
}

// Premultiplied BGRA, as FreeType hands colour glyphs over.
struct Bgra {
  unsigned char b, g, r, a;
};

TEST(EmojiFont, ResamplingAveragesEachPixelsExactFootprint) {
  // Opaque red, opaque green, transparent; shrunk by 2/3, each destination
  // pixel covers one and a half source pixels across and down.
  const Bgra row[3] = {{0, 0, 255, 255}, {0, 255, 0, 255}, {0, 0, 0, 0}};
  const ui::ColorBitmap out =
      ui::resample_premultiplied_bgra(&row[0].b, 3, 1, sizeof row, 0, 0, 2.0f / 3.0f);
  ASSERT_EQ(out.width, 2);
  ASSERT_EQ(out.height, 1);
  EXPECT_EQ(out.x, 0);
  EXPECT_EQ(out.y, 0);
  // Two thirds red and one third green, two thirds covered; straight alpha.
  EXPECT_EQ(out.pixels[0], IM_COL32(170, 85, 0, 170));
  // One third green over a third of the height: faint, still pure green.
  EXPECT_EQ(out.pixels[1], IM_COL32(0, 255, 0, 57));

  // A white pixel at (3, -2) halved covers a quarter of the pixel at (1, -1).
  const Bgra white = {255, 255, 255, 255};
  const ui::ColorBitmap placed = ui::resample_premultiplied_bgra(&white.b, 1, 1, 4, 3, -2, 0.5f);
  EXPECT_EQ(placed.x, 1);
  EXPECT_EQ(placed.y, -1);
  ASSERT_EQ(placed.pixels.size(), 1u);
  EXPECT_EQ(placed.pixels[0], IM_COL32(255, 255, 255, 64));
}

}  // namespace
