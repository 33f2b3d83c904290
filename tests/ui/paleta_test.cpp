/*
 * Checks the app's colours, spacing and text styles at two levels. The fixture tests open a
 * document, press the theme button and read the colours of the items the frame traced, so they
 * cover the way from the click to the painted panel. The plain tests call paleta, aplicar_paleta
 * and ajustar_estilo directly, on a bare style or a Headless without the app, and compare whole
 * structures. The two themes keep separate styles in the context, so applying one palette must
 * leave the other's alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/paleta.h"
#include "support/app_fixture.h"

namespace {

using ui::Color32;

// Takes a colour as 0xRRGGBB. Each cast keeps only the low byte of the shifted value, so 0x20242B
// gives 0x20, 0x24 and 0x2B, and bits above the 24th are dropped.
constexpr Color32 rgb(std::uint32_t v) {
  return Color32::rgb(static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                      static_cast<std::uint8_t>(v));
}

class Paleta : public AppFixture {};

TEST_F(Paleta, StartsDarkWithTheViewerColours) {
  open("texto");
  EXPECT_TRUE(app->tema_escuro);
  EXPECT_EQ(h.gui().theme_preference(), ui::ThemePreference::dark);
  EXPECT_EQ(item("panel", "central").color, rgb(0x20242B));
  EXPECT_EQ(item("panel", "barra_inferior").color, rgb(0x262B33));
  EXPECT_EQ(item("label", "README.md").color, (Color32{83, 83, 83, 255}));
}

TEST_F(Paleta, DesktopThemeDoesNotMatter) {
  // Set before the app's first frame, so a start that followed the desktop would already show
  // light.
  h.gui().set_system_theme(ui::Theme::light);
  open("texto");
  EXPECT_EQ(item("panel", "central").color, rgb(0x20242B));
  // Going to dark and back makes a real change while the app runs, and it ends on light, the theme
  // that differs from the app's own.
  h.gui().set_system_theme(ui::Theme::dark);
  h.gui().set_system_theme(ui::Theme::light);
  frame();
  EXPECT_EQ(item("panel", "central").color, rgb(0x20242B));
}

TEST_F(Paleta, ThemeButtonSwitchesToLightAndBack) {
  open("texto");
  // The button shows the theme it leads to: the sun while dark, the moon while light. Looking it
  // up by its glyph therefore also checks the current state.
  click(item("button", "\u2600"));
  EXPECT_FALSE(app->tema_escuro);
  EXPECT_EQ(h.gui().theme_preference(), ui::ThemePreference::light);
  frame();
  EXPECT_NE(find("button", "\U0001F319"), nullptr);
  EXPECT_EQ(item("panel", "central").color, rgb(0xF7F8FA));
  EXPECT_EQ(item("panel", "barra_inferior").color, rgb(0xECEFF4));
  EXPECT_EQ(item("label", "README.md").color, (Color32{164, 164, 164, 255}));

  click(item("button", "\U0001F319"));
  frame();
  EXPECT_TRUE(app->tema_escuro);
  EXPECT_NE(find("button", "\u2600"), nullptr);
  EXPECT_EQ(item("panel", "central").color, rgb(0x20242B));
}

TEST_F(Paleta, TheFrameShownAfterAClickIsWhollyInTheNewPalette) {
  open("texto");
  click(item("button", "\u2600"));  // the click lands in the last of these frames
  EXPECT_FALSE(app->tema_escuro);
  // That frame is built again before it is shown: no part of it keeps the
  // old palette or the old glyph.
  EXPECT_NE(find("button", "\U0001F319"), nullptr);
  EXPECT_EQ(item("panel", "central").color, rgb(0xF7F8FA));
  EXPECT_EQ(item("panel", "barra_inferior").color, rgb(0xECEFF4));
  EXPECT_EQ(item("label", "1 palavras \u00B7 5 caracteres \u00B7 1 linhas").color, (Color32{164, 164, 164, 255}));
}

TEST(AplicarPaleta, PutsExactlyTheTableIntoTheStandardVisuals) {
  // Starting from the standard visuals and comparing the whole structure means that a field
  // changed by paleta() but not listed here fails the test, as does a listed one it leaves out. A
  // new palette entry has to be added in both places.
  ui::Visuals escura = ui::Visuals::dark();
  escura.panel_fill = rgb(0x20242B);
  escura.faint_bg_color = rgb(0x262B33);
  escura.extreme_bg_color = rgb(0x181C23);
  escura.code_bg_color = rgb(0x242933);
  escura.hyperlink_color = rgb(0x7FB5FF);
  escura.widgets.noninteractive.bg_stroke = {1.5f, rgb(0x343B47)};
  escura.widgets.hovered.bg_fill = {0x19, 0x2C, 0x45, 71};
  escura.widgets.hovered.weak_bg_fill = rgb(0x2E3540);
  escura.widgets.active.bg_fill = {0x32, 0x56, 0x87, 140};
  escura.widgets.active.weak_bg_fill = rgb(0x384250);
  escura.selection = {{0x20, 0x37, 0x56, 89}, {1.0f, rgb(0x5B9CF5)}};
  escura.focus_stroke = {2.0f, rgb(0x5B9CF5)};
  EXPECT_EQ(paleta(true), escura);

  ui::Visuals clara = ui::Visuals::light();
  clara.panel_fill = rgb(0xF7F8FA);
  clara.faint_bg_color = rgb(0xECEFF4);
  clara.extreme_bg_color = rgb(0xFFFFFF);
  clara.code_bg_color = rgb(0xF0F2F6);
  clara.hyperlink_color = rgb(0x1B5EC9);
  clara.widgets.noninteractive.bg_stroke = {1.5f, rgb(0xD0D7DE)};
  clara.widgets.hovered.bg_fill = {0x19, 0x2C, 0x45, 71};
  clara.widgets.active.bg_fill = {0x32, 0x56, 0x87, 140};
  clara.selection = {{0x20, 0x37, 0x56, 89}, {1.0f, rgb(0x5B9CF5)}};
  clara.focus_stroke = {2.0f, rgb(0x1A56B8)};
  EXPECT_EQ(paleta(false), clara);
}

// WCAG's contrast ratio of two opaque colours.
double contraste(Color32 a, Color32 b) {
  const auto luminancia = [](Color32 c) {
    const auto linear = [](std::uint8_t v) {
      const double s = v / 255.0;
      // The sRGB curve is a straight line near black and a power above it; both branches take a
      // channel scaled to 0..1.
      return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
  };
  const double la = luminancia(a), lb = luminancia(b);
  // Taking the larger luminance over the smaller makes the order of the arguments irrelevant and
  // the result at least 1. Black and white give 1.05 / 0.05 = 21. Alpha plays no part, hence
  // opaque colours only.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A focus ring must be found at a glance (3:1 for what is not text) on
// everything it goes round: the panel, a code block's box, the bar.
TEST(AplicarPaleta, TheFocusRingStandsOutOnEveryBackgroundOfBothPalettes) {
  for (const bool escuro : {true, false}) {
    const ui::Visuals v = paleta(escuro);
    for (const Color32 fundo : {v.panel_fill, v.extreme_bg_color, v.faint_bg_color})
      EXPECT_GE(contraste(v.focus_stroke.color, fundo), 3.0) << (escuro ? "escura" : "clara");
    EXPECT_GE(v.focus_stroke.width, 2.0f);
  }
}

TEST(AplicarPaleta, LeavesTheOtherThemesStyleUntouched) {
  Headless h;
  // A copy, not a reference: a reference would follow the context's style and compare it with
  // itself.
  const ui::Style light_before = h.gui().style_of(ui::Theme::light);
  aplicar_paleta(h.gui(), true);
  EXPECT_EQ(h.gui().style_of(ui::Theme::light), light_before);
  EXPECT_EQ(h.gui().style_of(ui::Theme::dark).visuals, paleta(true));
}

TEST(AplicarPaleta, IsIdempotentAndDarkAfterLightEqualsStartUp) {
  Headless h;
  aplicar_paleta(h.gui(), true);
  // The sequence dark, dark, light, light, dark compares after every repeat and on the return, so
  // a setting that added to the previous value or leaked from one palette into the other would
  // show.
  const ui::Style inicio = h.gui().style();
  aplicar_paleta(h.gui(), true);
  EXPECT_EQ(h.gui().style(), inicio);
  aplicar_paleta(h.gui(), false);
  const ui::Style clara = h.gui().style();
  aplicar_paleta(h.gui(), false);
  EXPECT_EQ(h.gui().style(), clara);
  aplicar_paleta(h.gui(), true);
  EXPECT_EQ(h.gui().style(), inicio);
  // Dark was applied last, yet the light theme's style must still be what it was when light was
  // active.
  EXPECT_EQ(h.gui().style_of(ui::Theme::light), clara);
}

TEST(AjustarEstilo, SetsSpacingAndTextStylesTheSameInBothPalettes) {
  Headless h;
  // Both palettes are applied first because the loop reads each theme's own style, whichever is
  // active.
  aplicar_paleta(h.gui(), true);
  aplicar_paleta(h.gui(), false);
  // Only the height of the interaction size is set, to 32; its width must stay at the library's
  // default.
  const float default_min_width = ui::Spacing{}.interact_size.x;
  for (ui::Theme tema : {ui::Theme::dark, ui::Theme::light}) {
    const ui::Style& s = h.gui().style_of(tema);
    EXPECT_EQ(s.spacing.item_spacing, (ui::Vec2{10.0f, 12.0f}));
    EXPECT_EQ(s.spacing.button_padding, (ui::Vec2{12.0f, 8.0f}));
    EXPECT_EQ(s.spacing.interact_size, (ui::Vec2{default_min_width, 32.0f}));
    EXPECT_EQ(s.spacing.window_margin, ui::Margin::same(14.0f));
    EXPECT_EQ(s.spacing.menu_margin, (ui::Margin{14.0f, 14.0f, 12.0f, 12.0f}));
    EXPECT_EQ(s.spacing.indent, ui::Spacing{}.indent);
    using F = ui::FontFamily;
    const std::map<std::string, ui::FontId> esperado{{"Small", {12.0f, F::proportional}},
                                                     {"Body", {15.0f, F::proportional}},
                                                     {"Monospace", {14.0f, F::monospace}},
                                                     {"Button", {14.0f, F::proportional}},
                                                     {"Heading", {22.0f, F::proportional}}};
    EXPECT_EQ(s.text_styles, esperado);
  }
}

TEST(AjustarEstilo, KeepsNamedTextStylesItDoesNotSet) {
  ui::Style s;
  s.text_styles["Citacao"] = {17.0f, ui::FontFamily::monospace};
  ajustar_estilo(s);
  EXPECT_EQ(s.text_styles.at("Citacao"), (ui::FontId{17.0f, ui::FontFamily::monospace}));
  // Five styles from ajustar_estilo() plus the one added here.
  EXPECT_EQ(s.text_styles.size(), 6u);
}

}  // namespace
